#!/usr/bin/env python3
"""Runs every program of the manual (docs/**/*.md) through the player.

Each ```vesk block is a whole program and must be followed by an
```expect block, whose lines say what the run gives:

    name = value        a line the player prints with --print-globals
    stderr: TEXT        a line of standard error (message boxes, headless)
    exit: N             the exit code (0 when not given)
    frames: N           the number of frames presented (--frames)
    pixel: X Y RRGGBB   the colour at (X, Y) of the last frame presented
    event: T ...        a line of the scripted input (--events)
    args: ...           more options for the player

Runs take --headless --print-globals --virtual-time --timeout 20, in a
folder of their own holding links to the demos' pictures and sounds.
Blocks fenced as ```vesk-part are fragments and are not run.

usage: docs_examples_test.py ORVANTA SOURCE_DIR
"""
import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_programs import png_pixels  # noqa: E402

BLOCK = re.compile(r"^```(\S*)\n(.*?)^```\s*$", re.M | re.S)


def examples(path):
    text = open(path, encoding="utf-8").read()
    blocks = [(m.group(1), m.group(2), text.count("\n", 0, m.start()) + 1) for m in BLOCK.finditer(text)]
    for i, (lang, body, line) in enumerate(blocks):
        if lang != "vesk":
            continue
        nxt = blocks[i + 1] if i + 1 < len(blocks) else None
        yield line, body, nxt[1] if nxt and nxt[0] == "expect" else None


def run(orvanta, work, program, expect):
    prog = os.path.join(work, "example.oxa")
    with open(prog, "w", encoding="utf-8") as f:
        f.write(program)
    args = ["--headless", "--print-globals", "--virtual-time", "--timeout", "20",
            "--settings", os.path.join(work, "orvanta.ini")]
    want_globals, want_err, want_exit, want_frames, events, pixels = [], [], 0, None, [], []
    for line in expect.splitlines():
        if not line.strip():
            continue
        key, _, rest = line.partition(": ")
        if key == "stderr":
            want_err.append(rest)
        elif key == "exit":
            want_exit = int(rest)
        elif key == "frames":
            want_frames = int(rest)
        elif key == "pixel":
            x, y, rgb = rest.split()
            pixels.append((int(x), int(y), rgb.lower()))
        elif key == "event":
            events.append(rest)
        elif key == "args":
            args += shlex.split(rest)
        else:
            want_globals.append(line)
    frames = os.path.join(work, "frames")
    for old in glob.glob(os.path.join(frames, "*")):
        os.unlink(old)
    if want_frames is not None or pixels:
        args += ["--frames", frames]
    if events:
        with open(os.path.join(work, "events"), "w") as f:
            f.write("\n".join(events) + "\n")
        args += ["--events", os.path.join(work, "events")]
    p = subprocess.run([orvanta] + args + ["example.oxa"], capture_output=True, text=True,
                       timeout=60, cwd=work)
    out, err = p.stdout.splitlines(), p.stderr.splitlines()
    faults = [f"missing line {g!r}" for g in want_globals if g not in out]
    faults += [f"missing on standard error {e!r}" for e in want_err if e not in err]
    if p.returncode != want_exit:
        faults.append(f"exit code {p.returncode}, expected {want_exit}")
    if want_frames is not None:
        n = len(glob.glob(os.path.join(frames, "frame-*.png")))
        if n != want_frames:
            faults.append(f"{n} frames, expected {want_frames}")
    shots = sorted(glob.glob(os.path.join(frames, "frame-*.png")))
    if pixels and not shots:
        faults.append("no frame was presented")
    elif pixels:
        w, h, rows = png_pixels(shots[-1])
        for x, y, rgb in pixels:
            got = rows[y][3 * x:3 * x + 3].hex()
            if got != rgb:
                faults.append(f"pixel ({x}, {y}) is {got}, expected {rgb}")
    if faults:
        faults.append("stdout: " + " | ".join(out))
        faults.append("stderr: " + " | ".join(err))
    return faults


def main():
    orvanta, src = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.TemporaryDirectory()
    for d in ("pictures", "sounds"):
        os.symlink(os.path.join(src, "demos", d), os.path.join(work.name, d))
    with open(os.path.join(work.name, "orvanta.ini"), "w") as f:
        f.write("[Orvanta]\nAllowLocalAccess=1\nAllowLocalWrite=1\n")
    count, failed = 0, 0
    for path in sorted(glob.glob(os.path.join(src, "docs", "**", "*.md"), recursive=True)):
        rel = os.path.relpath(path, src)
        for line, program, expect in examples(path):
            count += 1
            if expect is None:
                print(f"{rel}:{line}: a program without an expect block after it")
                failed += 1
                continue
            faults = run(orvanta, work.name, program, expect)
            if faults:
                failed += 1
                print(f"{rel}:{line}:")
                for f in faults:
                    print("    " + f)
    work.cleanup()
    print(f"{count} programs in the manual, {failed} failed")
    return 1 if failed or not count else 0


if __name__ == "__main__":
    sys.exit(main())
