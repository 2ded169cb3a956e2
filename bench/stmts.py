# Many simple statements in one loop: the cost of one statement.
def main():
    s = 0
    i = 0
    while i < 4000000:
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
    return s
print(main())
