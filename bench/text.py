# Text building: pieces made with a formatter and appended to a text.
def main():
    t = ""
    total = 0
    for i in range(1500000):
        s = "%d:%x;" % (i, i * 7)
        t += s
        t += chr(65 + i % 26)
        if len(t) > 200:
            total = total + len(t)
            t = ""
    return "%d|%s" % (total, t)
print(main())
