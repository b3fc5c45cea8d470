#!/usr/bin/python3
"""A real SMTP server for the mail tests: accepts every message and stores each one as a JSON
file (envelope sender, recipients, content, whether it came inside TLS, who had logged in and the
name given with HELO or EHLO) in
the directory given, and its bytes as received (.eml). With --cert and --key it offers STARTTLS (and requires it with
--require-starttls) or, with --implicit-tls, speaks TLS from the first byte; with --user and
--password it requires a login, checked by an authenticator of the tests' own, and notes every
login attempt in logins.jsonl; every TLS server name (SNI) asked for goes to server-names.txt.
With --rcpt-reply or --data-reply it answers every RCPT or every end of data with that reply
instead (a refusal or a delay to test), with --rcpt-reply-for ADDRESS only for that recipient. With --port it listens on that port (a server that comes
back where it was), else on a free one. With --data-delay SECONDS it takes that long over each
message before it stores it and answers (a slow server), and stores nothing for a client that
has gone meanwhile.
Prints its port on standard output once it listens and runs until it is killed."""
import argparse
import asyncio
import json
import logging
import os
import signal
import socket
import ssl
import sys
import threading
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


def write_json(path, record):
    with open(path + ".part", "w") as out:
        json.dump(record, out)
    os.rename(path + ".part", path)


def in_tls(session, implicit):
    return implicit or session.ssl is not None


class Store:
    def __init__(self, directory, implicit, rcpt_reply=None, data_reply=None, rcpt_reply_for=None, data_delay=0):
        self.directory = directory
        self.data_delay = data_delay
        self.implicit = implicit
        self.rcpt_reply = rcpt_reply
        self.rcpt_reply_for = rcpt_reply_for
        self.data_reply = data_reply
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.rcpt_reply and self.rcpt_reply_for in (None, address):
            return self.rcpt_reply
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.data_delay:
            await asyncio.sleep(self.data_delay)
            if server.transport is None or server.transport.is_closing():
                return "421 4.4.2 The client has gone"
        if self.data_reply:
            return self.data_reply
        self.count += 1
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "content": envelope.original_content.decode("latin-1"),
            "tls": in_tls(session, self.implicit),
            "login": session.auth_data.decode("latin-1") if isinstance(session.auth_data, bytes) else None,
            "helo": session.host_name,
        }
        with open(os.path.join(self.directory, "message%d.eml" % self.count), "wb") as raw:
            raw.write(envelope.original_content)
        write_json(os.path.join(self.directory, "message%d.json" % self.count), record)
        return "250 OK"


class Authenticator:
    """Takes one user with one password; every attempt is noted, with whether it came in TLS."""

    def __init__(self, directory, implicit, user, password):
        self.implicit = implicit
        self.path = os.path.join(directory, "logins.jsonl")
        self.user = user.encode()
        self.password = password.encode()
        self.attempts = []

    def __call__(self, server, session, envelope, mechanism, auth_data):
        self.attempts.append({"mechanism": mechanism, "login": auth_data.login.decode("latin-1"),
                              "password": auth_data.password.decode("latin-1"), "tls": in_tls(session, self.implicit)})
        write_json(self.path, self.attempts)
        ok = auth_data.login == self.user and auth_data.password == self.password
        return AuthResult(success=ok, handled=False, auth_data=auth_data.login if ok else None)


def free_port(family, host):
    with socket.socket(family) as probe:
        probe.bind((host, 0))
        return probe.getsockname()[1]


def main():
    warnings.filterwarnings("ignore")
    logging.disable(logging.CRITICAL)
    parser = argparse.ArgumentParser()
    parser.add_argument("directory")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--require-starttls", action="store_true")
    parser.add_argument("--implicit-tls", action="store_true")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--login-only", action="store_true", help="offer AUTH LOGIN but not PLAIN")
    parser.add_argument("--rcpt-reply")
    parser.add_argument("--data-reply")
    parser.add_argument("--rcpt-reply-for")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--data-delay", type=float, default=0)
    args = parser.parse_args()

    options = {}
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

        def note_server_name(connection, name, _context):
            with open(os.path.join(args.directory, "server-names.txt"), "a") as out:
                out.write("%s\n" % name)

        context.sni_callback = note_server_name
        if args.implicit_tls:
            options["ssl_context"] = context
        else:
            options["tls_context"] = context
            options["require_starttls"] = args.require_starttls
    if args.user:
        options["auth_required"] = True
        options["authenticator"] = Authenticator(args.directory, args.implicit_tls, args.user, args.password)
        # Loopback logins without TLS are the client's choice to make; the server takes them. A
        # server with implicit TLS does not see its own TLS, so it is told not to look.
        options["auth_require_tls"] = bool(args.cert) and not args.implicit_tls
        if args.login_only:
            options["auth_exclude_mechanism"] = ["PLAIN"]
    family = socket.AF_INET6 if ":" in args.host else socket.AF_INET
    controller = Controller(Store(args.directory, args.implicit_tls, args.rcpt_reply, args.data_reply, args.rcpt_reply_for,
                                  args.data_delay), hostname=args.host, port=args.port or free_port(family, args.host),
                            server_hostname="mail.test", **options)
    controller.start()
    print(controller.port, flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()
