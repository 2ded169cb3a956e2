# Array fill and sort: an array filled from a small generator, heap-sorted,
# then folded into a checksum.
N = 200000

def main():
    a = [0] * (N + 1)
    x = 1
    for i in range(1, N + 1):
        x = (x * 75 + 74) % 65537
        a[i] = x
    # heap sort, 1-based: build the heap, then take the top off n - 1 times
    start = N >> 1
    end = N
    while end > 1:
        if start > 0:
            root = start
            start = start - 1
        else:
            t = a[1]
            a[1] = a[end]
            a[end] = t
            end = end - 1
            root = 1
        go = 1
        while go and root * 2 <= end:
            child = root * 2
            if child + 1 <= end and a[child] < a[child + 1]:
                child = child + 1
            if a[root] < a[child]:
                t = a[root]
                a[root] = a[child]
                a[child] = t
                root = child
            else:
                go = 0
    s = 0
    bad = 0
    for i in range(1, N + 1):
        if i > 1 and a[i - 1] > a[i]:
            bad = 1
        s = (s * 31 + a[i]) % 1000003
    if bad:
        return -1
    return s
print(main())
