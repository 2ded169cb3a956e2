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
The player runs in the programs folder with the bare file name, or with
the path that a `program:` line gives (relative to the folder).
A `globals:` block lists lines that must each be among the lines of the
standard output (the rest of it is not checked).
Each `frame: N FILE` line adds --frames and compares frame N of the run
byte for byte with FILE (beside the .expect); ORVANTA_UPDATE_GOLDEN=1
writes the frames as the new goldens instead.
"""
import os
import shutil
import subprocess
import sys
import tempfile

def parse_expect(path):
    exp = {"args": "--print-globals", "exit": "0", "timeout": "20", "frames": []}
    block = None
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line in ("stdout:", "stderr:", "globals:"):
                block = line[:-1]
                exp[block] = []
            elif block:
                exp[block].append(line)
            elif line.startswith(("args:", "exit:", "timeout:", "program:")):
                key, _, value = line.partition(":")
                exp[key] = value.strip()
            elif line.startswith("frame:"):
                number, golden = line[6:].split()
                exp["frames"].append((int(number), golden))
            elif line.strip() and not line.startswith("#"):
                raise SystemExit(f"{path}: stray line {line!r}")
    for b in ("stdout", "stderr", "globals"):
        if b in exp:
            while exp[b] and exp[b][-1] == "":
                exp[b].pop()
            exp[b] = "\n".join(exp[b]) + ("\n" if exp[b] else "")
    return exp


def compare_frames(folder, frames_dir, frames):
    """Problems with the golden frames; the frames are kept when one differs."""
    problems = []
    for number, golden in frames:
        got = os.path.join(frames_dir, f"frame-{number:05d}.png")
        want = os.path.join(folder, golden)
        if not os.path.exists(got):
            problems.append(f"no frame {number} in {frames_dir}")
        elif os.environ.get("ORVANTA_UPDATE_GOLDEN") == "1":
            shutil.copyfile(got, want)
        elif not os.path.exists(want) or open(got, "rb").read() != open(want, "rb").read():
            problems.append(f"frame {number} differs from {golden}: see {got}")
    if frames_dir and not problems:
        shutil.rmtree(frames_dir)
    return problems


def main():
    player, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    only = sys.argv[3:]
    names = sorted(n[:-7] for n in os.listdir(folder) if n.endswith(".expect"))
    if only:
        names = [n for n in names if n in only]
    passed = failed = 0
    for name in names:
        expect_path = os.path.join(folder, name + ".expect")
        exp = parse_expect(expect_path)
        frames_dir = tempfile.mkdtemp(prefix="orvanta-frames-") if exp["frames"] else None
        cmd = [player, "--headless"] + exp["args"].split()
        if frames_dir:
            cmd += ["--frames", frames_dir]
        cmd.append(exp.get("program", name + ".oxa"))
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
        if "globals" in exp:
            lines = set(out.split("\n"))
            missing = [g for g in exp["globals"].split("\n") if g and g not in lines]
            if missing:
                problems.append("globals missing:\n" + "\n".join(missing) + f"\n--- got\n{out}---")
        problems += compare_frames(folder, frames_dir, exp["frames"])
        if problems:
            failed += 1
            print(f"FAIL {name}: " + "\n".join(problems))
        else:
            passed += 1
    print(f"programs: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
