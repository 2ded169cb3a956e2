#!/usr/bin/env python3
"""docs/builtins.tsv against the player.

Every built-in of src/builtins/table.cpp has a row, and every row names a
built-in. Each row's example is run through the headless player as the
value of a global of the result type (beside links to the demos' pictures
and sounds), and must print the row's result.

usage: builtins_table_test.py ORVANTA SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile


def prelude(src):
    """The globals every example may use, as the reference page shows them:
    its first ```vesk-part block."""
    text = open(os.path.join(src, "docs", "reference", "builtins.md"), encoding="utf-8").read()
    return re.search(r"^```vesk-part\n(.*?)^```", text, re.M | re.S).group(1)


def table(src):
    rows = []
    for line in open(os.path.join(src, "docs", "builtins.tsv"), encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        cells = line.rstrip("\n").split("\t")
        if len(cells) != 6:
            raise SystemExit(f"builtins.tsv: {len(cells)} cells in {line!r}")
        rows.append(cells)
    return rows


def player_names(src):
    text = open(os.path.join(src, "src", "builtins", "table.cpp")).read()
    return re.findall(r'^\s*[IFT]\("(\w+)"', text, re.M)


def main():
    orvanta, src = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rows = table(src)
    failures = []
    work = tempfile.TemporaryDirectory()
    for d in ("pictures", "sounds"):
        os.symlink(os.path.join(src, "demos", d), os.path.join(work.name, d))
    settings = os.path.join(work.name, "orvanta.ini")
    with open(settings, "w") as f:
        f.write("[Orvanta]\nAllowLocalAccess=1\n")
    prog = os.path.join(work.name, "example.oxa")
    names = [r[0] for r in rows]
    for n in player_names(src):
        if n not in names:
            failures.append(f"{n}: a built-in of the player without a row in docs/builtins.tsv")
    for n in names:
        if n not in player_names(src):
            failures.append(f"{n}: a row of docs/builtins.tsv that is no built-in")
        if names.count(n) > 1:
            failures.append(f"{n}: more than one row")
    for name, sig, _, _, example, result in rows:
        if not sig.split()[1].startswith(name):
            failures.append(f"{name}: signature {sig!r} names another function")
        if not example:
            continue
        rtype = sig.split()[0]
        program = prelude(src) + f"{rtype} r;\nmain()\n{{\n  r = {example};\n}}\n"
        with open(prog, "w") as f:
            f.write(program)
        p = subprocess.run([orvanta, "--headless", "--print-globals", "--virtual-time",
                            "--settings", settings, prog],
                           capture_output=True, text=True, timeout=30, cwd=work.name)
        got = [l[4:] for l in p.stdout.splitlines() if l.startswith("r = ")]
        if got != [result]:
            failures.append(f"{name}: {example} gave {got} (stderr {p.stderr.strip()!r}), "
                            f"the table says {result}")
    work.cleanup()
    for f in failures:
        print(f)
    print(f"{len(rows)} built-ins, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
