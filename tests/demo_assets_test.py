#!/usr/bin/env python3
"""The demos' pictures and sounds are exactly what tools/make_demo_assets.py
makes, so the committed files and their generator cannot drift apart."""
import filecmp
import os
import subprocess
import sys
import tempfile

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
with tempfile.TemporaryDirectory() as out:
    subprocess.run([sys.executable, os.path.join(root, "tools", "make_demo_assets.py"), out],
                   check=True)
    bad = []
    for sub in ("pictures", "sounds"):
        made = sorted(os.listdir(os.path.join(out, sub)))
        kept = sorted(os.listdir(os.path.join(root, "demos", sub)))
        if made != kept:
            bad.append(f"{sub}: generated {made}, committed {kept}")
        for name in made:
            if name in kept and not filecmp.cmp(os.path.join(out, sub, name),
                                                os.path.join(root, "demos", sub, name), False):
                bad.append(f"{sub}/{name} differs from what the generator makes")
    print("\n".join(bad) if bad else "demo assets: as generated")
    sys.exit(1 if bad else 0)
