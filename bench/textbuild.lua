-- Text building by appending: 100,000 pieces of 10 bytes onto one text.
-- The idiomatic way collects the pieces and joins them once; `lua5.4
-- textbuild.lua loop` appends with `..` instead, which copies the whole
-- text each time.
local function main(loop)
  local piece = {}
  for i = 0, 9 do piece[i] = string.format("%d-%07d;", i, i * 1234567 % 10000000) end
  local t
  if loop then
    t = ""
    for i = 0, 99999 do t = t .. piece[i % 10] end
  else
    local parts = {}
    for i = 0, 99999 do parts[i + 1] = piece[i % 10] end
    t = table.concat(parts)
  end
  return string.format("%d|%s%s|%s", #t, t:sub(1, 1), t:sub(1000000, 1000000), piece[7])
end
print(main(arg[1] == "loop"))
