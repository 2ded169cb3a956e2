#!/usr/bin/env python3
"""Runs every tests/programs/*.oxa through the headless player.

Each NAME.oxa has a NAME.expect beside it:

    args: --print-globals          (the default; options for the player)
    exit: 0                        (the default)
    timeout: 20                    (seconds, the default)
    stdout:
    a = 1
    stderr:
    Error: ...

The one-line keys come first; a block runs to the next block or the end.
An absent block is not checked.
The player runs in the programs folder with the bare file name.
"""
import os
import subprocess
import sys

def parse_expect(path):
    exp = {"args": "--print-globals", "exit": "0", "timeout": "20"}
    block = None
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line in ("stdout:", "stderr:"):
                block = line[:-1]
                exp[block] = []
            elif block:
                exp[block].append(line)
            elif line.startswith(("args:", "exit:", "timeout:")):
                key, _, value = line.partition(":")
                exp[key] = value.strip()
            elif line.strip() and not line.startswith("#"):
                raise SystemExit(f"{path}: stray line {line!r}")
    for b in ("stdout", "stderr"):
        if b in exp:
            while exp[b] and exp[b][-1] == "":
                exp[b].pop()
            exp[b] = "\n".join(exp[b]) + ("\n" if exp[b] else "")
    return exp


def main():
    player, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    only = sys.argv[3:]
    names = sorted(n[:-4] for n in os.listdir(folder) if n.endswith(".oxa"))
    if only:
        names = [n for n in names if n in only]
    passed = failed = 0
    for name in names:
        expect_path = os.path.join(folder, name + ".expect")
        if not os.path.exists(expect_path):
            continue
        exp = parse_expect(expect_path)
        cmd = [player, "--headless"] + exp["args"].split() + [name + ".oxa"]
        try:
            r = subprocess.run(cmd, cwd=folder, capture_output=True,
                               timeout=float(exp["timeout"]), stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            print(f"FAIL {name}: timed out")
            failed += 1
            continue
        out = r.stdout.decode("utf-8", "replace")
        err = r.stderr.decode("utf-8", "replace")
        problems = []
        if str(r.returncode) != exp["exit"]:
            problems.append(f"exit {r.returncode}, expected {exp['exit']}")
        for block, got in (("stdout", out), ("stderr", err)):
            if block in exp and got != exp[block]:
                problems.append(f"{block} differs:\n--- expected\n{exp[block]}--- got\n{got}---")
        if problems:
            failed += 1
            print(f"FAIL {name}: " + "\n".join(problems))
        else:
            passed += 1
    print(f"programs: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
