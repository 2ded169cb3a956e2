#!/usr/bin/env python3
"""A small HTTP server for the loader tests, on 127.0.0.1 with a port of its own.

    http_server.py ROOT

Prints the port on the first line of standard output, then serves until it
is terminated. Every request path is appended to ROOT/requests.log.

    /files/NAME                 ROOT/NAME, or 404 when it does not exist
    /slow?size=N&chunk=C&ms=D   N bytes in chunks of C, D ms apart (with length)
    /stall?size=N&ms=D          half of N bytes, a pause of D ms, the rest
    /nolength?size=N            N bytes without a Content-Length
    /gzip?name=NAME             ROOT/NAME gzip-encoded (Content-Encoding: gzip)
    /redirect?to=URL            302 to URL
    /status?code=N              an empty answer with status N
    /trickle?ms=D&length=L      one byte every D ms, never done (Content-Length L,
                                default 1000000)
    /silent                     the headers of a long answer, then nothing
    /last/NAME                  ROOT/NAME, and then the server ends: later
                                connections are refused
"""
import gzip
import os
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

ROOT = sys.argv[1]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body=b"", headers=(), length=True):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def body(self, n):
        return bytes(b"0123456789abcdef"[i % 16] for i in range(n))

    def do_GET(self):
        url = urlparse(self.path)
        q = {k: v[0] for k, v in parse_qs(url.query).items()}
        with open(os.path.join(ROOT, "requests.log"), "a") as log:
            log.write(f"{self.path} referer={self.headers.get('Referer', '-')} "
                      f"encoding={self.headers.get('Accept-Encoding', '-')}\n")
        path = url.path
        if path.startswith("/files/"):
            name = os.path.join(ROOT, path[len("/files/"):])
            if os.path.isfile(name):
                with open(name, "rb") as f:
                    self.answer(200, f.read())
            else:
                self.answer(404, b"not found")
        elif path == "/slow":
            size, chunk, ms = int(q["size"]), int(q["chunk"]), int(q["ms"])
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            data = self.body(size)
            for i in range(0, size, chunk):
                self.wfile.write(data[i:i + chunk])
                self.wfile.flush()
                time.sleep(ms / 1000)
        elif path == "/stall":
            size, ms = int(q["size"]), int(q["ms"])
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            data = self.body(size)
            self.wfile.write(data[:size // 2])
            self.wfile.flush()
            time.sleep(ms / 1000)
            self.wfile.write(data[size // 2:])
        elif path == "/nolength":
            self.answer(200, self.body(int(q["size"])), length=False)
            self.close_connection = True
        elif path == "/gzip":
            with open(os.path.join(ROOT, q["name"]), "rb") as f:
                packed = gzip.compress(f.read())
            self.answer(200, packed, [("Content-Encoding", "gzip")])
        elif path == "/redirect":
            self.answer(302, b"", [("Location", q["to"])])
        elif path.startswith("/last/"):
            with open(os.path.join(ROOT, path[len("/last/"):]), "rb") as f:
                self.answer(200, f.read(), [("Connection", "close")])
            self.close_connection = True
            # No longer listening at once: a connection is refused from now on.
            server.socket.shutdown(socket.SHUT_RDWR)
            threading.Thread(target=server.shutdown).start()
        elif path == "/trickle":
            self.send_response(200)
            self.send_header("Content-Length", q.get("length", "1000000"))
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(int(q["ms"]) / 1000)
            except OSError:
                pass
        elif path == "/silent":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.flush()
            time.sleep(3600)
        elif path == "/status":
            self.answer(int(q["code"]), b"status")
        else:
            self.answer(404, b"not found")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
server.server_close()
