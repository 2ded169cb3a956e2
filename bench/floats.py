# Float arithmetic: escape-time iterations over a grid of the plane.
def main():
    total = 0.0
    for py in range(300):
        ci = -1.2 + py * 0.008
        for px in range(375):
            cr = -2.1 + px * 0.008
            zr = 0.0
            zi = 0.0
            k = 0
            while zr * zr + zi * zi <= 4.0 and k < 150:
                t = zr * zr - zi * zi + cr
                zi = 2.0 * zr * zi + ci
                zr = t
                k = k + 1
            total = total + zr * zr + zi * zi + k
    return total
print(main())
