#!/usr/bin/env python3
"""Runs every tests/programs/*.oxa through the headless player.

Each NAME.oxa has a NAME.expect beside it:

    args: --print-globals          (the default; options for the player)
    exit: 0                        (the default)
    timeout: 20                    (seconds, the default)
    frames: yes                    (golden frames, below)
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

With "frames: yes" the player also gets --frames into a fresh directory,
and the frames it writes must be those of NAME.frames/ beside the program:
the same file names, and pixel for pixel the same pictures. A line
`frame: N FILE` (there may be several) instead compares only frame N with
the picture FILE beside the .expect. With ORVANTA_UPDATE_FRAMES=1 in the
environment the frames written become the new golden ones (look at them
before committing).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def png_pixels(path):
    """Width, height and the unfiltered rows of an 8-bit RGB PNG."""
    data = open(path, "rb").read()
    i, idat, w, h = 8, b"", 0, 0
    while i < len(data):
        n, kind = struct.unpack(">I4s", data[i:i + 8])
        body = data[i + 8:i + 8 + n]
        i += 12 + n
        if kind == b"IHDR":
            w, h = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
    raw, stride, rows, prev, p = zlib.decompress(idat), w * 3, [], bytearray(w * 3), 0
    for _ in range(h):
        f, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for x in range(stride):
            a = line[x - 3] if x >= 3 else 0
            b = prev[x]
            c = prev[x - 3] if x >= 3 else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                q = a + b - c
                pa, pb, pc = abs(q - a), abs(q - b), abs(q - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, rows


def same_picture(got, want):
    """The difference between two PNG files, or None when their pixels agree."""
    a, b = png_pixels(got), png_pixels(want)
    if a[:2] != b[:2]:
        return f"size {a[:2]}, expected {b[:2]}"
    for y, (ra, rb) in enumerate(zip(a[2], b[2])):
        if ra != rb:
            x = next(k for k in range(len(ra)) if ra[k] != rb[k]) // 3
            return f"first difference at ({x}, {y})"
    return None


def compare_chosen(got_dir, folder, chosen):
    """Problems with the frames named by `frame:` lines."""
    problems = []
    for number, golden in chosen:
        got = os.path.join(got_dir, f"frame-{number:05d}.png")
        want = os.path.join(folder, golden)
        if not os.path.exists(got):
            problems.append(f"no frame {number}")
        elif os.environ.get("ORVANTA_UPDATE_FRAMES") == "1":
            shutil.copyfile(got, want)
        elif not os.path.exists(want):
            problems.append(f"no golden {golden}")
        else:
            diff = same_picture(got, want)
            if diff:
                problems.append(f"frame {number} against {golden}: {diff}")
    return problems


def compare_frames(got_dir, golden_dir):
    """A list of differences between the frames written and the golden ones."""
    got = sorted(os.listdir(got_dir))
    want = sorted(os.listdir(golden_dir)) if os.path.isdir(golden_dir) else []
    if got != want:
        return [f"frames {got}, expected {want}"]
    problems = []
    for name in got:
        diff = same_picture(os.path.join(got_dir, name), os.path.join(golden_dir, name))
        if diff:
            problems.append(f"{name}: {diff}")
    return problems

def parse_expect(path):
    exp = {"args": "--print-globals", "exit": "0", "timeout": "20", "chosen": []}
    block = None
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line in ("stdout:", "stderr:", "globals:"):
                block = line[:-1]
                exp[block] = []
            elif block:
                exp[block].append(line)
            elif line.startswith(("args:", "exit:", "timeout:", "frames:", "program:")):
                key, _, value = line.partition(":")
                exp[key] = value.strip()
            elif line.startswith("frame:"):
                number, golden = line[6:].split()
                exp["chosen"].append((int(number), golden))
            elif line.strip() and not line.startswith("#"):
                raise SystemExit(f"{path}: stray line {line!r}")
    for b in ("stdout", "stderr", "globals"):
        if b in exp:
            while exp[b] and exp[b][-1] == "":
                exp[b].pop()
            exp[b] = "\n".join(exp[b]) + ("\n" if exp[b] else "")
    return exp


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
        cmd = [player, "--headless"] + exp["args"].split()
        wanted = exp.get("frames") == "yes" or exp["chosen"]
        frames = tempfile.mkdtemp(prefix="frames-") if wanted else None
        if frames:
            cmd += ["--frames", frames]
        cmd.append(exp.get("program", name + ".oxa"))
        try:
            r = subprocess.run(cmd, cwd=folder, capture_output=True,
                               timeout=float(exp["timeout"]), stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            print(f"FAIL {name}: timed out")
            failed += 1
            if frames:
                shutil.rmtree(frames)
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
        if frames and exp["chosen"]:
            problems += compare_chosen(frames, folder, exp["chosen"])
            shutil.rmtree(frames)
        elif frames:
            golden = os.path.join(folder, name + ".frames")
            if os.environ.get("ORVANTA_UPDATE_FRAMES") == "1":
                shutil.rmtree(golden, ignore_errors=True)
                shutil.copytree(frames, golden)
            problems += compare_frames(frames, golden)
            shutil.rmtree(frames)
        if problems:
            failed += 1
            print(f"FAIL {name}: " + "\n".join(problems))
        else:
            passed += 1
    print(f"programs: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
