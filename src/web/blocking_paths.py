#!/usr/bin/env python3
"""blocking_paths.py PLAIN.wasm OUT.txt: the functions that Asyncify must
instrument, for binaryen's asyncify-onlylist@@OUT.txt.

A function is listed when it can reach an import that suspends the program
(a wait, a message box, a fetch): directly, or through an indirect call whose
signature some listed function in the table has (a wasm indirect call traps
on any other signature). Left to Asyncify's own rule (every indirect call may
suspend), the evaluator's hottest leaves were instrumented too.

Only our own indirect calls count, and only our own functions as their
targets: the libraries' function pointers (libjpeg's methods, FreeType's
streams and finalizers, libc++'s facets and new-handler) never lead into the program, and
the callbacks we give them (error exits, data sources) never suspend. Counted
by signature alone, those pointers linked nearly every routine to a wait.

PLAIN.wasm is the same objects linked without Asyncify and with function
names (--profiling-funcs); binaryen's wasm-dis reads it.
"""
import re
import subprocess
import sys
from collections import defaultdict

# emscripten's own suspending imports, and every EM_ASYNC_JS.
SUSPENDING = re.compile(
    r"(emscripten_sleep|emscripten_wget.*|emscripten_idb_.*|SDL_Delay|emscripten_scan_registers"
    r"|emscripten_lazy_load_code|emscripten_fiber_swap|fd_sync|__wasi_fd_sync|_emval_await"
    r"|_dlopen_js|__asyncjs__.*)")


def unescape(name):
    return re.sub(r"\\([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def signature(header):
    params = re.findall(r"\(param (?:\$\S+ )?([^()]+)\)", header)
    params = " ".join(params).split() or ["none"]
    results = re.findall(r"\(result ([^()]+)\)", header)
    results = " ".join(results).split() or ["none"]
    return "_".join(params) + "_=>_" + "_".join(results)


def main(wasm, out):
    text = subprocess.run(["wasm-dis", wasm], check=True, capture_output=True, text=True).stdout
    calls = defaultdict(set)      # function -> functions it calls directly
    indirect = defaultdict(set)   # function -> signatures it calls indirectly
    sig_of, table, roots = {}, [], set()
    current = None
    for line in text.splitlines():
        m = re.match(r' \(import "[^"]*" "([^"]*)" \(func \$(\S+)(.*)', line)
        if m:
            if SUSPENDING.fullmatch(m.group(1)):
                roots.add(m.group(2))
            continue
        m = re.match(r" \(func \$(\S+)(.*)", line)
        if m:
            current = m.group(1)
            sig_of[current] = signature(m.group(2))
            continue
        if line.startswith(" (elem "):
            table += re.findall(r"\$(\S+?)(?=[\s)])", line.split(")", 1)[1])
            continue
        if current is None:
            continue
        for callee in re.findall(r"\((?:return_)?call \$([^\s)]+)", line):
            calls[current].add(callee)
        for sig in re.findall(r"\((?:return_)?call_indirect (?:\$\S+ )?\(type \$(\S+?)\)", line):
            indirect[current].add(sig)

    def ours(f):
        n = unescape(f)
        return ("(" in n and "std::__2" not in n and "__cxxabiv1" not in n
                and not n.startswith(("operator new", "operator delete")))

    callers = defaultdict(set)
    by_sig = defaultdict(set)     # signature -> functions that call it indirectly
    for f, cs in calls.items():
        for c in cs:
            callers[c].add(f)
    for f, sigs in indirect.items():
        if not ours(f):
            continue
        for s in sigs:
            by_sig[s].add(f)
    in_table = {f for f in table if ours(f)}

    reached, work, sigs_done = set(roots), list(roots), set()
    while work:
        f = work.pop()
        up = set(callers[f])
        if f in in_table and sig_of.get(f) not in sigs_done:
            sigs_done.add(sig_of.get(f))
            up |= by_sig[sig_of.get(f)]
        for g in up:
            if g not in reached:
                reached.add(g)
                work.append(g)

    names = sorted(unescape(f) for f in reached - roots)
    # binaryen splits the list at commas: a comma in a name becomes the
    # wildcard '*', which matches it (and perhaps a name more, which is safe).
    with open(out, "w") as o:
        o.write(",".join(n.replace(",", "*") for n in names))
    print(f"{len(names)} of {len(sig_of)} functions can be on the stack of a suspension")


if __name__ == "__main__":
    main(*sys.argv[1:])
