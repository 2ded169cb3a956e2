#!/usr/bin/env python3
"""Closing the player's window while a modal box is up ends the player.

Runs the player on a real X server (Xvfb) with a program whose box comes up
at its parse (a list of parse messages) or while it runs (a run-time error),
then closes the main window as a window manager does (WM_DELETE_WINDOW) and
waits for the player to end. Exit code 77 (skipped) where no X server can
start."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    from Xlib import X, display, protocol
except ImportError:
    print("skipped: python3-xlib is missing")
    sys.exit(77)

player = sys.argv[1]
if not shutil.which("Xvfb"):
    print("skipped: Xvfb is missing")
    sys.exit(77)

BOUND_S = 30   # a player that has not ended by then never will

def start_x():
    """An X server on a free display and a connection to it."""
    for _ in range(5):
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        number = os.read(r, 16).decode().strip()
        os.close(r)
        # Another server starting at the same moment may take the display.
        for _ in range(20):
            if xvfb.poll() is not None or not number:
                break
            try:
                return xvfb, ":" + number, display.Display(":" + number)
            except Exception:
                time.sleep(0.1)
        xvfb.kill()
        xvfb.wait()
    print("skipped: Xvfb did not start")
    sys.exit(77)

def title(d, w):
    """The window's title as Qt sets it (_NET_WM_NAME, UTF-8)."""
    p = w.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
    if p is None:
        return w.get_wm_name() or ""
    v = p.value
    return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)

def windows(d):
    stack = [d.screen().root]
    while stack:
        w = stack.pop()
        try:
            children = w.query_tree().children
        except Exception:
            continue
        for c in children:
            stack.append(c)
            try:
                if c.get_attributes().map_state == X.IsViewable:
                    yield c, title(d, c)
            except Exception:
                pass

def wait_for(what, until):
    while time.time() < until:
        got = what()
        if got:
            return got
        time.sleep(0.05)
    return None

def close(d, w):
    proto = d.intern_atom("WM_PROTOCOLS")
    dele = d.intern_atom("WM_DELETE_WINDOW")
    w.send_event(protocol.event.ClientMessage(window=w, client_type=proto,
                                              data=(32, [dele, X.CurrentTime, 0, 0, 0])),
                 event_mask=X.NoEventMask)
    d.flush()

cases = [
    ("parse messages", "int a b;\nint c d e;\nmain() { }\n"),
    ("a run-time error", "int x, z;\nmain() { wait(50); x = 1 / z; wait(100000); }\n"),
]

xvfb, name, d = start_x()
failed = []
try:
    env = dict(os.environ, DISPLAY=name)
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("WAYLAND_DISPLAY", None)
    for what, text in cases:
        with tempfile.NamedTemporaryFile("w", suffix=".oxa", delete=False) as f:
            f.write(text)
        p = subprocess.Popen([player, f.name], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        until = time.time() + BOUND_S
        box = wait_for(lambda: [w for w, t in windows(d) if t == "Error"], until)
        main = [w for w, t in windows(d) if t.endswith("Orvanta")]
        if not box or not main:
            failed.append(f"{what}: no box came up")
        else:
            close(d, main[0])
            try:
                code = p.wait(timeout=max(1, until - time.time()))
                if code != 0:
                    failed.append(f"{what}: the player ended with {code}")
            except subprocess.TimeoutExpired:
                failed.append(f"{what}: the player went on after its window was closed")
        if p.poll() is None:
            p.kill()
            p.wait()
        os.unlink(f.name)
finally:
    xvfb.terminate()
    xvfb.wait()

if failed:
    sys.exit("\n".join(failed))
print("window close: ok")
