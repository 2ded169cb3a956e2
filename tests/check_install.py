#!/usr/bin/env python3
"""Installs the build into a fresh prefix and checks what a desktop needs:
the binary, the demos the menus open and what they fetch, show and play
(and nothing else), a valid desktop entry, the MIME type of *.oxa with the
databases brought up to date, the icon, valid AppStream data, the manual
and the manual page, all of one version. An install into DESTDIR (a package) leaves the
databases to the system."""
import gzip
import os
import re
import subprocess
import sys
import tempfile

build = sys.argv[1]
source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
failures = []


def check(what, ok):
    if not ok:
        failures.append(what)


def cache_value(name):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    sys.exit(f"{name} is not in the build's cache")


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


def install(prefix, destdir=None):
    env = dict(os.environ)
    if destdir:
        env["DESTDIR"] = destdir
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, env=env,
                   stdout=subprocess.DEVNULL)


version = cache_value("CMAKE_PROJECT_VERSION")

with tempfile.TemporaryDirectory() as prefix:
    install(prefix)
    share = os.path.join(prefix, "share")
    want = ["bin/orvanta", "lib/orvanta/liborvanta_shell.so", "share/applications/orvanta.desktop",
            "share/mime/packages/orvanta-vesk.xml",
            "share/icons/hicolor/scalable/apps/orvanta.svg", "share/man/man1/orvanta.1.gz",
            "share/doc/orvanta/copyright", "share/doc/orvanta/changelog.gz",
            "share/doc/orvanta/html/index.html", "share/doc/orvanta/html/reference-builtins.html"]
    for w in want:
        check("not installed: " + w, os.path.exists(os.path.join(prefix, w)))

    # The demos: those the menus open and the programs, pictures and sounds
    # they name; no other file.
    demos = os.path.join(share, "orvanta", "demos")
    menu = re.findall(r'"([\w-]+\.oxa)"', read(os.path.join(source, "src/shell/main_window.cpp")))
    check("the menus name no demo", menu)
    expected = set(menu)
    for name in menu:
        text = read(os.path.join(source, "demos", name))
        expected.update(re.findall(r'"((?:pictures/|sounds/)?[\w-]+\.(?:oxa|gif|jpg|wav))"', text))
    installed = set()
    for top, dirs, names in os.walk(demos):
        for n in names:
            installed.add(os.path.relpath(os.path.join(top, n), demos))
    check("demos missing: " + ", ".join(sorted(expected - installed)), expected <= installed)
    stray = [n for n in installed - expected
             if os.path.basename(n).startswith(".") or n.endswith(".oxa")]
    check("stray demos installed: " + ", ".join(sorted(stray)), not stray)
    dots = [os.path.join(t, n) for t, ds, ns in os.walk(prefix) for n in ns + ds if n.startswith(".")]
    check("hidden files installed: " + ", ".join(dots), not dots)

    # cmake --install itself brings the databases up to date.
    globs = os.path.join(share, "mime", "globs2")
    check("*.oxa is not application/x-vesk after the install",
          os.path.exists(globs) and "application/x-vesk:*.oxa" in read(globs))
    cache = os.path.join(share, "applications", "mimeinfo.cache")
    check("application/x-vesk does not open with orvanta.desktop after the install",
          os.path.exists(cache) and "application/x-vesk=orvanta.desktop;" in read(cache))
    subprocess.run(["desktop-file-validate", os.path.join(share, "applications", "orvanta.desktop")],
                   check=True)
    # Text: a desktop without an editor for Vesk opens it in its text editor.
    subclasses = os.path.join(share, "mime", "subclasses")
    check("application/x-vesk is not a kind of text/plain",
          os.path.exists(subclasses) and "application/x-vesk text/plain" in read(subclasses).splitlines())
    r = subprocess.run(["appstreamcli", "validate-tree", "--no-net", prefix],
                       capture_output=True, text=True)
    check("appstreamcli validate-tree: " + r.stdout + r.stderr, r.returncode == 0)

    # One version: --version, the AppStream release, the manual page and the
    # changelog.
    r = subprocess.run([os.path.join(prefix, "bin", "orvanta"), "--version"],
                       capture_output=True, text=True)
    check("--version says " + r.stdout, r.stdout == f"orvanta {version}\n")
    metainfo = [n for n in os.listdir(os.path.join(share, "metainfo")) if n.endswith(".metainfo.xml")]
    check("one AppStream file", len(metainfo) == 1)
    for n in metainfo:
        check("AppStream release is not " + version,
              f'<release version="{version}"' in read(os.path.join(share, "metainfo", n)))
    with gzip.open(os.path.join(share, "man", "man1", "orvanta.1.gz"), "rt") as f:
        check("manual page is not of " + version, f'"Orvanta {version}"' in f.readline())
    with gzip.open(os.path.join(share, "doc", "orvanta", "changelog.gz"), "rt") as f:
        check("changelog is not of " + version, f.readline().startswith(f"orvanta ({version})"))
    r = subprocess.run(["man", "--warnings", "-l", os.path.join(share, "man", "man1", "orvanta.1.gz")],
                       capture_output=True, text=True, env=dict(os.environ, MANPAGER="cat"))
    check("man -l: " + r.stderr, r.returncode == 0 and not r.stderr and "EXIT STATUS" in r.stdout)

with tempfile.TemporaryDirectory() as destdir:
    install("/usr", destdir)
    made = [p for p in ["usr/share/mime/globs2", "usr/share/mime/mime.cache",
                        "usr/share/applications/mimeinfo.cache"]
            if os.path.exists(os.path.join(destdir, p))]
    check("a DESTDIR install made " + ", ".join(made), not made)

if failures:
    sys.exit("\n".join(failures))
print("install: ok")
