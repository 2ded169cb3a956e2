#!/usr/bin/env python3
"""orvanta --lsp as a process: bad headers, bodies that are not JSON,
broken buffers and requests out of order never end it; it answers what
follows them, exits with 0 after shutdown and exit, and with 1 when its
input ends without them.

usage: process_test.py ORVANTA
"""
import json
import subprocess
import sys


def framed(obj):
    body = obj if isinstance(obj, bytes) else json.dumps(obj).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def replies(data):
    out = []
    while data:
        head, _, rest = data.partition(b"\r\n\r\n")
        n = int(head.split(b":")[1])
        out.append(json.loads(rest[:n]))
        data = rest[n:]
    return out


def run(orvanta, stream):
    p = subprocess.run([orvanta, "--lsp"], input=stream, capture_output=True, timeout=60)
    return p.returncode, replies(p.stdout), p.stderr.decode(errors="replace")


def main():
    orvanta = sys.argv[1]
    broken = ["", "main(", "window", "\"open", "main() { x = " + "(" * 3000 + "1; }",
              "\xff\xfe garbage \x00", "object o( { box points = p",
              "main() { switch (1) { case 1: break; case } }"]
    uri = "file:///t.oxa"
    stream = b"Content-Type: nothing\r\n\r\n"                       # no length
    stream += framed({"jsonrpc": "2.0", "id": 1, "method": "textDocument/hover"})  # too early
    stream += framed(b"{not json")
    stream += framed({"jsonrpc": "2.0", "id": 2, "method": "initialize", "params": {}})
    for i, text in enumerate(broken):
        method = "textDocument/didOpen" if i == 0 else "textDocument/didChange"
        params = ({"textDocument": {"uri": uri, "text": text, "version": 1, "languageId": "vesk"}}
                  if i == 0 else {"textDocument": {"uri": uri, "version": i + 1},
                                  "contentChanges": [{"text": text}]})
        stream += framed({"jsonrpc": "2.0", "method": method, "params": params})
        stream += framed({"jsonrpc": "2.0", "id": 100 + i, "method": "textDocument/completion",
                          "params": {"textDocument": {"uri": uri},
                                     "position": {"line": 0, "character": 99}}})
    stream += framed({"jsonrpc": "2.0", "id": 3, "method": "shutdown"})
    stream += framed({"jsonrpc": "2.0", "method": "exit"})
    code, got, err = run(orvanta, stream)
    faults = []
    by_id = {r.get("id"): r for r in got if "id" in r}
    if by_id.get(1, {}).get("error", {}).get("code") != -32002:
        faults.append(f"a request before initialize: {by_id.get(1)}")
    if not any(r.get("id") is None and r.get("error", {}).get("code") == -32700 for r in got):
        faults.append("no parse error for the body that is not JSON")
    if "capabilities" not in by_id.get(2, {}).get("result", {}):
        faults.append("initialize was not answered after the bad messages")
    published = [r for r in got if r.get("method") == "textDocument/publishDiagnostics"]
    if len(published) != len(broken):
        faults.append(f"{len(published)} diagnostics messages for {len(broken)} buffers")
    for i in range(len(broken)):
        if not isinstance(by_id.get(100 + i, {}).get("result"), list):
            faults.append(f"completion after buffer {i} was not answered")
    if by_id.get(3, {}).get("result", "missing") is not None:
        faults.append("shutdown was not answered")
    if code != 0:
        faults.append(f"exit code {code} after shutdown and exit; stderr {err[-500:]!r}")
    if "Content-Length" not in err:
        faults.append(f"the bad header was not reported on standard error: {err[-300:]!r}")
    # Input that ends without shutdown and exit.
    code, got, _ = run(orvanta, framed({"jsonrpc": "2.0", "id": 1, "method": "initialize"}))
    if code != 1 or len(got) != 1:
        faults.append(f"end of input: exit code {code}, {len(got)} replies")
    for f in faults:
        print(f)
    print(f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
