#!/usr/bin/env python3
"""Installs the build into a fresh prefix and checks what a desktop needs:
the binary, the demos, the desktop entry (valid), the MIME type of *.oxa,
the icon and the manual."""
import os
import subprocess
import sys
import tempfile

build = sys.argv[1]
with tempfile.TemporaryDirectory() as prefix:
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    share = os.path.join(prefix, "share")
    want = ["bin/orvanta", "lib/orvanta/liborvanta_shell.so", "share/applications/orvanta.desktop",
            "share/mime/packages/orvanta-vesk.xml",
            "share/icons/hicolor/scalable/apps/orvanta.svg",
            "share/doc/orvanta/html/index.html", "share/doc/orvanta/html/reference-builtins.html"]
    missing = [w for w in want if not os.path.exists(os.path.join(prefix, w))]
    demos = os.path.join(share, "orvanta", "demos")
    if not os.path.isdir(demos) or not any(n.endswith(".oxa") for n in os.listdir(demos)):
        missing.append("share/orvanta/demos/*.oxa")
    if missing:
        sys.exit("not installed: " + ", ".join(missing))
    subprocess.run(["desktop-file-validate", os.path.join(share, "applications", "orvanta.desktop")],
                   check=True)
    subprocess.run(["update-mime-database", os.path.join(share, "mime")], check=True)
    with open(os.path.join(share, "mime", "globs2")) as f:
        if "application/x-vesk:*.oxa" not in f.read():
            sys.exit("*.oxa is not application/x-vesk")
print("install: ok")
