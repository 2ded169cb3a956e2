#!/usr/bin/env python3
"""The editor files of editors/ against the language.

- vesk.tmLanguage.json is valid JSON whose patterns match every keyword of
  the lexer and every built-in of docs/builtins.tsv under the right scope;
- the VS Code extension's manifest is valid, names .oxa, the grammar and
  its client;
- vesk.xml lists every keyword and built-in, and with KSyntaxHighlighting
  (kate-syntax-highlighter, when KATE is given) highlights the demos with
  no warning and with its keywords marked.

usage: editors_test.py SOURCE_DIR [KATE]
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

src = sys.argv[1]
kate = sys.argv[2] if len(sys.argv) > 2 else None
faults = []

lexer = open(os.path.join(src, "src", "parser", "lexer.cpp")).read()
code_words = re.search(r"code_words\[\] = \{(.*?)\};", lexer, re.S).group(1)
keywords = re.findall(r'\{"(\w+)", TOK_', code_words)
builtins = [l.split("\t")[0] for l in open(os.path.join(src, "docs", "builtins.tsv"), encoding="utf-8")
            if l.strip() and not l.startswith("#")]
if len(keywords) != 29 or len(builtins) != 95:
    faults.append(f"{len(keywords)} keywords and {len(builtins)} built-ins read")

# The TextMate grammar. Python's regular expressions read these patterns
# as Oniguruma does (no look-behind or possessive forms are used).
grammar_path = os.path.join(src, "editors", "vesk.tmLanguage.json")
grammar = json.load(open(grammar_path, encoding="utf-8"))
if grammar.get("scopeName") != "source.vesk" or "oxa" not in grammar.get("fileTypes", []):
    faults.append("the grammar is not source.vesk for .oxa")


def scopes_of(word):
    """The scopes of the repository's match patterns that match `word` whole."""
    found = []
    for name, rule in grammar["repository"].items():
        for r in rule.get("patterns", [rule]):
            if "match" in r and re.fullmatch(r["match"], word):
                found.append(r.get("name", name))
    return found


for k in keywords:
    s = scopes_of(k)
    if not any(x.startswith(("keyword", "storage", "punctuation")) for x in s):
        faults.append(f"grammar: keyword {k} is matched as {s}")
for b in builtins:
    if "support.function.builtin.vesk" not in scopes_of(b):
        faults.append(f"grammar: built-in {b} is not support.function.builtin.vesk")
if "support.function.builtin.vesk" in scopes_of("main"):
    faults.append("grammar: main taken for a built-in")

# The VS Code extension.
ext = os.path.join(src, "editors", "vscode")
manifest = json.load(open(os.path.join(ext, "package.json"), encoding="utf-8"))
langs = manifest["contributes"]["languages"]
if not any(".oxa" in l.get("extensions", []) for l in langs):
    faults.append("vscode: .oxa is not associated")
for g in manifest["contributes"]["grammars"]:
    path = os.path.join(ext, g["path"])
    if not os.path.isfile(path) or json.load(open(path)) != grammar:
        faults.append(f"vscode: the grammar {g['path']} is not editors/vesk.tmLanguage.json")
if "vscode-languageclient" not in manifest.get("dependencies", {}):
    faults.append("vscode: no vscode-languageclient")
main = open(os.path.join(ext, manifest["main"]), encoding="utf-8").read()
if '"--lsp"' not in main or "LanguageClient" not in main:
    faults.append("vscode: the client does not start orvanta --lsp")

# The KSyntaxHighlighting definition.
xml_path = os.path.join(src, "editors", "vesk.xml")
lang = ET.parse(xml_path).getroot()
listed = {i.text for l in lang.iter("list") for i in l.iter("item")}
for w in keywords + builtins:
    if w not in listed:
        faults.append(f"vesk.xml: {w} is in no list")
if kate:
    with tempfile.TemporaryDirectory() as home:
        syntax = os.path.join(home, "org.kde.syntax-highlighting", "syntax")
        os.makedirs(syntax)
        with open(xml_path, "rb") as f, open(os.path.join(syntax, "vesk.xml"), "wb") as g:
            g.write(f.read())
        env = dict(os.environ, XDG_DATA_HOME=home, QT_QPA_PLATFORM="offscreen",
                   QT_LOGGING_RULES="kf.syntaxhighlighting*=true")
        listing = subprocess.run([kate, "--list"], capture_output=True, text=True, env=env)
        if "Vesk" not in listing.stdout.split():
            faults.append("kate-syntax-highlighter does not list Vesk")
        programs = sorted(glob.glob(os.path.join(src, "demos", "*.oxa")))
        for prog in programs:
            p = subprocess.run([kate, "-s", "Vesk", "-f", "html", prog], capture_output=True,
                               text=True, env=env)
            name = os.path.relpath(prog, src)
            if p.returncode != 0 or p.stderr.strip():
                faults.append(f"{name}: exit {p.returncode}, {p.stderr.strip()!r}")
            # A keyword and the first built-in of the demo come out marked.
            text = open(prog, encoding="utf-8").read()
            text = re.sub(r"//.*|/\*.*?\*/|\"(?:[^\"\\]|\\.)*\"", "", text, flags=re.S)
            used = [b for b in builtins if re.search(r"\b" + b + r"\b", text)]
            for word in ["int"] + used[:1]:
                if not re.search(r"<span[^>]*>" + word + "</span>", p.stdout):
                    faults.append(f"{name}: {word} is not highlighted")
        if not programs:
            faults.append("no demos to highlight")

for f in faults:
    print(f)
print(f"{len(keywords)} keywords, {len(builtins)} built-ins, {len(faults)} faults")
sys.exit(1 if faults else 0)
