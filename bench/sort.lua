-- Array fill and sort: an array filled from a small generator, heap-sorted,
-- then folded into a checksum.
local N = 200000

local function main()
  local a = {}
  for i = 0, N do a[i] = 0 end
  local x = 1
  for i = 1, N do
    x = (x * 75 + 74) % 65537
    a[i] = x
  end
  -- heap sort, 1-based: build the heap, then take the top off n - 1 times
  local start, stop = N >> 1, N
  local root, child, t, go
  while stop > 1 do
    if start > 0 then
      root = start
      start = start - 1
    else
      t = a[1]; a[1] = a[stop]; a[stop] = t
      stop = stop - 1
      root = 1
    end
    go = true
    while go and root * 2 <= stop do
      child = root * 2
      if child + 1 <= stop and a[child] < a[child + 1] then
        child = child + 1
      end
      if a[root] < a[child] then
        t = a[root]; a[root] = a[child]; a[child] = t
        root = child
      else
        go = false
      end
    end
  end
  local s, bad = 0, false
  for i = 1, N do
    if i > 1 and a[i - 1] > a[i] then bad = true end
    s = (s * 31 + a[i]) % 1000003
  end
  if bad then return -1 end
  return s
end
print(main())
