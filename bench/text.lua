-- Text building: pieces made with a formatter and appended to a text.
local function main()
  local t, total = "", 0
  for i = 0, 1499999 do
    local s = string.format("%d:%x;", i, i * 7)
    t = t .. s
    t = t .. string.char(65 + i % 26)
    if #t > 200 then
      total = total + #t
      t = ""
    end
  end
  return string.format("%d|%s", total, t)
end
print(main())
