#!/usr/bin/env python3
"""The update service of the tests: HTTPS on loopback, answering the token, version
and links requests and serving files, with faults on demand.

    update_peer.py CERT KEY ROOT CONFIG RECORD

Prints its port as the first line. CONFIG (JSON, read at every request):
  account, password   what the token request must carry
  versions            uid -> the version answer (any JSON)
  links               uid -> the links answer (any JSON)
  ({"$raw": TEXT} in place of an answer sends TEXT as it is)
  hold_resumed        while true, a "break" file's later requests wait before answering
  redirect_to         where a "redirect" file's request is sent on (302)
Files under ROOT are served at /files/NAME, honouring "Range"; /files/MODE/NAME serves
them with a fault: "break" (half the body on the first request, then the connection
drops), "ignore-range" (always the whole file, 200), "error" (500 with a body),
"slow" (the headers, then silence), "stall-half" (half the body, then silence),
"redirect" (302 to redirect_to). Every request is appended to RECORD as a JSON line.
"""
import ctypes
import http.server
import json
import os
import secrets
import signal
import ssl
import sys
import threading
import time
import urllib.parse

CERT, KEY, ROOT, CONFIG, RECORD = sys.argv[1:6]

# Gone with the test that started it, even one that crashed: left running it would
# hold the test's output open and keep the test runner waiting for ever.
PR_SET_PDEATHSIG = 1
parent = os.getppid()
ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
if os.getppid() != parent:
    sys.exit(0)
lock = threading.Lock()
tokens = set()
broken_once = set()


def config():
    with open(CONFIG, encoding="utf-8") as f:
        return json.load(f)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, extra=None):
        entry = {"method": self.command, "path": self.path, "headers": list(self.headers.items())}
        entry.update(extra or {})
        with lock, open(RECORD, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    def answer(self, status, document):
        body = json.dumps(document).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode()
        if self.path != "/api/auth/token":
            self.record()
            return self.answer(404, {"detail": "not found"})
        # The header names and values exactly as the client must write them.
        raw = dict(self.headers.items())
        headers_ok = raw.get("accept") == "application/json" and \
            raw.get("Content-Type") == "application/X-WWW-form-urlencoded"
        try:
            form = urllib.parse.parse_qs(body, keep_blank_values=True, strict_parsing=True)
        except ValueError:
            form = {}
        cfg = config()
        login_ok = form.get("username") == [cfg["account"]] and form.get("password") == [cfg["password"]]
        self.record({"headers_ok": headers_ok, "login_ok": login_ok})
        if not (headers_ok and login_ok):
            return self.answer(401, {"detail": "bad login"})
        token = secrets.token_hex(16)
        with lock:
            tokens.add(token)
        self.answer(200, {"access_token": token, "token_type": "bearer"})

    def take_token(self):
        auth = self.headers.get("Authorization", "")
        if not auth.startswith("Bearer "):
            return False
        with lock:
            if auth[7:] in tokens:
                tokens.remove(auth[7:])
                return True
        return False

    def do_GET(self):
        path = urllib.parse.unquote(self.path)
        for prefix, key in (("/api/products/get_version_by_uin/", "versions"),
                            ("/api/files/get_product_urls_by_uin/", "links")):
            if path.startswith(prefix):
                token_ok = self.take_token() and self.headers.get("accept") == "application/json"
                self.record({"token_ok": token_ok})
                if not token_ok:
                    return self.answer(401, {"detail": "no token"})
                answers = config()[key]
                uid = path[len(prefix):]
                if uid not in answers:
                    return self.answer(404, {"detail": "no product"})
                answer = answers[uid]
                if isinstance(answer, dict) and "$raw" in answer:
                    body = answer["$raw"].encode()
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    return self.wfile.write(body)
                return self.answer(200, answer)
        if path.startswith("/files/"):
            self.record()
            return self.serve(path[len("/files/"):])
        self.record()
        self.answer(404, {"detail": "not found"})

    def serve(self, rest):
        mode, _, name = rest.partition("/")
        if not name:
            mode, name = "", mode
        file = os.path.join(ROOT, os.path.basename(name))
        if not os.path.isfile(file):
            return self.answer(404, {"detail": "no file"})
        size = os.path.getsize(file)
        if mode == "error":
            return self.answer(500, {"detail": "server failure"})
        if mode == "redirect":
            self.send_response(302)
            self.send_header("Location", config()["redirect_to"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "break":
            with lock:
                first = name not in broken_once
                broken_once.add(name)
            # Lets a test look at the halfway state for as long as it needs.
            waited = 0
            while not first and config().get("hold_resumed") and waited < 200:
                time.sleep(0.1)
                waited += 1
        start = 0
        rng = self.headers.get("Range")
        if rng and mode != "ignore-range" and rng.startswith("bytes=") and rng.endswith("-"):
            start = int(rng[6:-1])
            if start >= size:
                self.send_response(416)
                self.send_header("Content-Range", f"bytes */{size}")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {start}-{size - 1}/{size}")
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(size - start))
        self.send_header("Content-Type", "application/zip")
        self.end_headers()
        if mode == "slow":
            time.sleep(3600)
            return
        stop = size
        if (mode == "break" and first) or mode == "stall-half":
            stop = start + (size - start) // 2
        with open(file, "rb") as f:
            f.seek(start)
            left = stop - start
            while left > 0:
                chunk = f.read(min(left, 1 << 16))
                if not chunk:
                    break
                self.wfile.write(chunk)
                left -= len(chunk)
        if mode == "stall-half":
            self.wfile.flush()
            time.sleep(3600)
            return
        if stop < size:
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(CERT, KEY)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
