# Nested integer loops: the cost of loop control and integer arithmetic.
def main():
    s = 0
    for i in range(2800):
        for j in range(2800):
            s = (s + i * j % 7 + (i & j)) & 1048575
    return s
print(main())
