#!/usr/bin/python3
"""A webhook receiver for the tests: HTTPS (or plain HTTP with --plain) on a loopback port with the
test's certificate. The first part of the path chooses the answer:

  /ok/...        200
  /flaky/...     500 to the first post to that path, 200 to every later one
  /missing/...   404 with a body of 300 bytes that holds a line end
  /never/...     reads the post and never answers
  /redirect/...  302 to /ok/redirected on the same receiver
  /status/N/...  status N
  /big/...       200 with an answer of 1 MB

The last part of the path names the format whose shape the body must have (json, slack or
discord; anything else: not checked). Every request is appended to the record file as one JSON
line: its method, path, headers, body, the shape's verdict ("valid" or what is wrong) and the
signature's ("valid", "absent", or what is wrong) when a secret file is given. Prints its port,
then serves until SIGTERM.

webhook_receiver.py CERT KEY RECORD [--secret FILE] [--port N] [--plain]
"""
import argparse
import ctypes
import hashlib
import hmac
import http.server
import json
import signal
import ssl
import threading
import time

import jsonschema

FIELD = {"type": "object", "additionalProperties": False, "required": ["name", "value"],
         "properties": {"name": {"type": "string"}, "value": {"type": "string"}}}
FILE = {"type": "object", "additionalProperties": False, "required": ["name", "size", "sha256"],
        "properties": {"name": {"type": "string"}, "size": {"type": "integer", "minimum": 0},
                       "sha256": {"type": "string", "pattern": "^[0-9a-f]{64}$"}}}
SCHEMAS = {
    "json": {"type": "object", "additionalProperties": False,
             "required": ["form", "receipt", "received", "fields", "files"],
             "properties": {"form": {"type": ["string", "null"]}, "receipt": {"type": ["string", "null"]},
                            "received": {"type": "string", "pattern": r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$"},
                            "fields": {"type": "array", "items": FIELD},
                            "files": {"type": "array", "items": FILE}}},
    "slack": {"type": "object", "additionalProperties": False, "required": ["text", "blocks"],
              "properties": {"text": {"type": "string", "minLength": 1, "maxLength": 40000},
                             "blocks": {"type": "array", "minItems": 1, "maxItems": 50, "items": {
                                 "type": "object", "additionalProperties": False, "required": ["type", "text"],
                                 "properties": {"type": {"const": "section"}, "text": {
                                     "type": "object", "additionalProperties": False,
                                     "required": ["type", "text", "verbatim"],
                                     "properties": {"type": {"const": "mrkdwn"},
                                                    "text": {"type": "string", "minLength": 1, "maxLength": 3000},
                                                    "verbatim": {"const": True}}}}}}}},
    "discord": {"type": "object", "additionalProperties": False, "required": ["content", "allowed_mentions", "flags"],
                "properties": {"content": {"type": "string", "minLength": 1, "maxLength": 2000},
                               "allowed_mentions": {"const": {"parse": []}}, "flags": {"const": 4}}},
}
KEY_ORDER = {"json": ["form", "receipt", "received", "fields", "files"]}
# What the services count may be UTF-16 code units: those limits hold too.
UTF16_LIMITS = {"slack": [("text", 40000)], "discord": [("content", 2000)]}


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


def shape_verdict(kind, body):
    if kind not in SCHEMAS:
        return "not checked"
    try:
        pairs = json.loads(body, object_pairs_hook=lambda p: p)
        document = json.loads(body)
        jsonschema.validate(document, SCHEMAS[kind])
    except (ValueError, jsonschema.ValidationError) as error:
        return str(error).splitlines()[0]
    if kind in KEY_ORDER and [key for key, _ in pairs] != KEY_ORDER[kind]:
        return "keys out of order: " + ", ".join(key for key, _ in pairs)
    for key, limit in UTF16_LIMITS.get(kind, []):
        if utf16_length(document[key]) > limit:
            return f"{key} passes {limit} UTF-16 units"
    for block in document.get("blocks", []):
        if utf16_length(block["text"]["text"]) > 3000:
            return "a section passes 3000 UTF-16 units"
    return "valid"


def signature_verdict(secret, headers, body):
    """The receiver's check: the HMAC of "timestamp.body", and a timestamp within five minutes."""
    timestamp = headers.get("X-Formgate-Timestamp")
    signature = headers.get("X-Formgate-Signature")
    if timestamp is None and signature is None:
        return "absent"
    if timestamp is None or signature is None:
        return "half present"
    if not timestamp.isdigit() or abs(time.time() - int(timestamp)) > 300:
        return "stale timestamp " + timestamp
    expected = "sha256=" + hmac.new(secret, timestamp.encode() + b"." + body, hashlib.sha256).hexdigest()
    return "valid" if hmac.compare_digest(expected, signature) else "wrong signature " + signature


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_POST(self):
        self.handle_request()

    def do_GET(self):
        self.handle_request()

    def do_PUT(self):
        self.handle_request()

    def handle_request(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        parts = self.path.strip("/").split("/")
        entry = {"method": self.command, "path": self.path,
                 "headers": [[name, value] for name, value in self.headers.items()],
                 "body": body.decode("utf-8", "replace"), "shape": shape_verdict(parts[-1], body)}
        if self.server.secret is not None:
            entry["signature"] = signature_verdict(self.server.secret, self.headers, body)
        with self.server.lock:
            with open(self.server.record, "a", encoding="utf-8") as record:
                record.write(json.dumps(entry) + "\n")
        behaviour = parts[0]
        if behaviour == "never":
            self.server.stopping.wait(60)
            return
        if behaviour == "flaky":
            with self.server.lock:
                first = self.path not in self.server.seen
                self.server.seen.add(self.path)
            self.answer(500 if first else 200, b"try again later\n" if first else b"ok\n")
        elif behaviour == "missing":
            self.answer(404, b"no such hook\n" + b"x" * 287)
        elif behaviour == "redirect":
            self.answer(302, b"moved\n", [("Location", self.server.base + "/ok/redirected")])
        elif behaviour == "big":
            self.answer(200, b"b" * (1 << 20))
        elif behaviour == "status":
            self.answer(int(parts[1]), b"status " + parts[1].encode() + b"\n")
        else:
            self.answer(200, b"ok\n")

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    # Ends with the test that started it, even when that test crashes.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    parser = argparse.ArgumentParser()
    parser.add_argument("cert")
    parser.add_argument("key")
    parser.add_argument("record")
    parser.add_argument("--secret")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--plain", action="store_true")
    options = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    server.daemon_threads = True
    server.record = options.record
    server.lock = threading.Lock()
    server.seen = set()
    server.stopping = threading.Event()
    server.secret = None
    if options.secret:
        with open(options.secret, "rb") as secret:
            server.secret = secret.read().strip()
    port = server.server_address[1]
    server.base = ("http" if options.plain else "https") + f"://127.0.0.1:{port}"
    if not options.plain:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)

    def stop(*_):
        server.stopping.set()
        threading.Thread(target=server.shutdown).start()

    signal.signal(signal.SIGTERM, stop)
    print(port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
