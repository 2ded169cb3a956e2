#!/usr/bin/env python3
"""A parse of 10,000 functions, each with a global of its own, among them
names declared twice, a local hiding a global, object declarations, calls
of undeclared functions and a parameter clashing with an object: the
player's globals and diagnostics are the ones the lookups by list order
give (the first global of a name, the last function of a name, the last
use of an undeclared function).

Usage: parse_many_test.py PLAYER
"""
import os
import subprocess
import sys
import tempfile

N = 10000


def program(errors):
    out = []
    for k in range(N):
        out.append(f"int g{k} = {k};\n")
        if k == 5:
            out.append("int g5 = 500;\n")
        if k % 1000 == 7:
            out.append(f"object o{k}(expr x) {{ }}\n")
        if k == 7:
            out.append("int f7() { return 70; }\n")
        body = f"return g{k} + {k};"
        if k == 42:
            body = "int g42 = 1; return g42;"
        if errors and k in (100, 5000, 9000):
            body = f"return missing{k % 7}() + g{k};"
        out.append(f"int f{k}(int a{k}) {{ {body} }}\n")
        if k == 7:
            out.append("int f7(int a) { return 7000 + g5; }\n")
    if errors:
        out.append("int clash(int o1007) { return 0; }\n")
        out.append("int after() { return 1; }\n")
    out.append("int r1, r2, r3, r4, r5;\n")
    out.append("main() { r1 = f7(0); r2 = f5(0); r3 = f9999(0); r4 = f42(0); r5 = f0(0) + g5; }\n")
    return "".join(out)


BAD_STDERR = """\
Error: Parse error: "bad.oxa", at line 206: Error: Token in illegal context.
.
Error: Parse error: "bad.oxa", at line 10010: Error: Token in illegal context.
.
Error: Parse error: "bad.oxa", at line 18014: Error: Token in illegal context.
.
Error: Parse error: "bad.oxa", at line 20014: Error: Parameter 'o1007' already declared.
.
Error: Error: There is no matching declaration for identifier 'missing5',
"""


def run(player, d, name, text):
    with open(os.path.join(d, name), "w", encoding="utf-8") as f:
        f.write(text)
    return subprocess.run([player, "--headless", "--print-globals", name], cwd=d,
                          capture_output=True, text=True, timeout=60)


def main():
    player = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as d:
        p = run(player, d, "good.oxa", program(False))
        lines = p.stdout.splitlines()
        want = ["g5 = 5", "g9999 = 9999", "r1 = 7005", "r2 = 10", "r3 = 19998", "r4 = 1", "r5 = 5"]
        if p.returncode != 0 or p.stderr:
            failures.append(f"good: exit {p.returncode}, stderr {p.stderr!r}")
        if len(lines) != N + 1 + 5:
            failures.append(f"good: {len(lines)} globals")
        failures += [f"good: no line {w!r}" for w in want if w not in lines]
        if lines.count("g5 = 5") != 1 or "g5 = 500" not in lines:
            failures.append("good: the two g5 are not both shown in order")
        p = run(player, d, "bad.oxa", program(True))
        if p.returncode != 2 or p.stdout or p.stderr != BAD_STDERR:
            failures.append(f"bad: exit {p.returncode}, stdout {p.stdout[:80]!r}, stderr {p.stderr!r}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
