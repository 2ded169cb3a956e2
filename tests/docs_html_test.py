#!/usr/bin/env python3
"""The manual as HTML: every page made, every link and anchor found, and
every built-in and attribute of the tables given its entry.

usage: docs_html_test.py HTML_DIR SOURCE_DIR
"""
import glob
import os
import re
import sys

html_dir, src = sys.argv[1], sys.argv[2]
pages = {os.path.basename(f): open(f, encoding="utf-8").read()
         for f in glob.glob(os.path.join(html_dir, "*.html"))}
ids = {name: set(re.findall(r'id="([^"]+)"', text)) for name, text in pages.items()}
faults = []
for md in glob.glob(os.path.join(src, "docs", "**", "*.md"), recursive=True):
    name = os.path.relpath(md, os.path.join(src, "docs"))[:-3].replace(os.sep, "-") + ".html"
    if name not in pages:
        faults.append(f"{name} was not made")
for name, text in pages.items():
    for href in re.findall(r'href="([^"]+)"', text):
        if re.match(r"[a-z]+:", href):
            continue
        page, _, anchor = href.partition("#")
        page = page or name
        if page not in pages or (anchor and anchor not in ids[page]):
            faults.append(f"{name}: a link to {href} that leads nowhere")
for tsv, page in (("builtins.tsv", "reference-builtins.html"), ("attributes.tsv", "reference-attributes.html")):
    for line in open(os.path.join(src, "docs", tsv), encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        name = line.split("\t")[0]
        if name not in ids.get(page, ()):
            faults.append(f"{page}: no entry for {name}")
for f in faults:
    print(f)
print(f"{len(pages)} pages, {len(faults)} faults")
sys.exit(1 if faults or not pages else 0)
