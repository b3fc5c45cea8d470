#!/usr/bin/python3
"""A CAPTCHA verification service for the tests: HTTPS on a free loopback port with the test's
certificate, answering a siteverify POST by its token: "pass" gives success true, "fail" success
false with error codes, anything else a body that is no JSON. Every POST body is appended as one
line to the record file. Prints its port, then serves until SIGTERM.

siteverify_stub.py CERT KEY RECORD
"""
import ctypes
import http.server
import signal
import ssl
import sys
import urllib.parse

ANSWERS = {
    "pass": b'{"success": true, "challenge_ts": "2026-01-01T00:00:00Z", "hostname": "127.0.0.1"}',
    "fail": b'{"success": false, "error-codes": ["invalid-input-response", "forged\\nline"]}',
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(self.server.record, "ab") as record:
            record.write(body + b"\n")
        token = urllib.parse.parse_qs(body.decode()).get("response", [""])[0]
        answer = ANSWERS.get(token, b"<html>Service busy</html>")
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, *args):
        pass


def main():
    # Ends with the test that started it, even when that test crashes.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    cert, key, record = sys.argv[1:4]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.record = record
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
