-- Nested integer loops: the cost of loop control and integer arithmetic.
local function main()
  local s = 0
  for i = 0, 2799 do
    for j = 0, 2799 do
      s = (s + i * j % 7 + (i & j)) & 1048575
    end
  end
  return s
end
print(main())
