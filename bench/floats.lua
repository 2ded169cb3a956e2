-- Float arithmetic: escape-time iterations over a grid of the plane.
local function main()
  local total = 0.0
  for py = 0, 299 do
    local ci = -1.2 + py * 0.008
    for px = 0, 374 do
      local cr = -2.1 + px * 0.008
      local zr, zi, k = 0.0, 0.0, 0
      while zr * zr + zi * zi <= 4.0 and k < 150 do
        local t = zr * zr - zi * zi + cr
        zi = 2.0 * zr * zi + ci
        zr = t
        k = k + 1
      end
      total = total + zr * zr + zi * zi + k
    end
  end
  return total
end
print(string.format("%.17g", main()))
