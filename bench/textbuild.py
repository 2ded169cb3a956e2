# Text building by appending: 100,000 pieces of 10 bytes onto one text.
# Appends with += (which CPython grows in place); `python3 textbuild.py
# join` collects the pieces and joins them once instead.
import sys

def main(join):
    piece = ["%d-%07d;" % (i, i * 1234567 % 10000000) for i in range(10)]
    if join:
        t = "".join([piece[i % 10] for i in range(100000)])
    else:
        t = ""
        for i in range(100000):
            t += piece[i % 10]
    return "%d|%s%s|%s" % (len(t), t[0], t[999999], piece[7])
print(main(len(sys.argv) > 1 and sys.argv[1] == "join"))
