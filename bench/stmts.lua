-- Many simple statements in one loop: the cost of one statement.
local function main()
  local s, i = 0, 0
  local a, b, c, d, e, f, g, h
  while i < 4000000 do
    a = i & 255
    b = a + 1
    c = b * 3
    d = c - a
    e = d + b
    f = e - c
    g = f + 7
    h = g & 63
    s = s + h
    i = i + 1
  end
  return s
end
print(main())
