#!/usr/bin/python3
"""A local SMTP server for the demo and the end-to-end tests.

Accepts every message on a loopback port, stores it in a maildir (with the envelope as
Return-Path and Delivered-To lines in front, as a delivery agent would) and prints it.
Writes its port into the ready file once it listens; stops on SIGTERM or SIGINT.
"""
import argparse
import asyncio
import mailbox
import signal
import sys
from pathlib import Path

from aiosmtpd.smtp import SMTP


class MaildirHandler:
    def __init__(self, maildir: Path, quiet: bool):
        self.maildir = mailbox.Maildir(maildir, create=True)
        self.quiet = quiet

    async def handle_DATA(self, server, session, envelope):
        envelope_lines = f"Return-Path: <{envelope.mail_from}>\r\n"
        envelope_lines += "".join(f"Delivered-To: {rcpt}\r\n" for rcpt in envelope.rcpt_tos)
        key = self.maildir.add(envelope_lines.encode() + envelope.original_content)
        if self.quiet:
            print(f"mail {key} from <{envelope.mail_from}> to {', '.join(envelope.rcpt_tos)}", flush=True)
        else:
            text = envelope.original_content.decode("ascii", "replace").replace("\r\n", "\n")
            print(f"----- mail {key} from <{envelope.mail_from}> to {', '.join(envelope.rcpt_tos)}\n{text}"
                  "----- end of mail", flush=True)
        return "250 Message accepted for delivery"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0, help="loopback port (0: any free one)")
    parser.add_argument("--maildir", type=Path, required=True)
    parser.add_argument("--ready-file", type=Path, help="gets the port once the server listens")
    parser.add_argument("--quiet", action="store_true", help="print one line per message, not the message")
    args = parser.parse_args()

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    handler = MaildirHandler(args.maildir, args.quiet)
    server = loop.run_until_complete(
        loop.create_server(lambda: SMTP(handler, hostname="mail-sink.localhost"), "127.0.0.1", args.port))
    port = server.sockets[0].getsockname()[1]
    for signum in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(signum, loop.stop)
    if args.ready_file:
        args.ready_file.write_text(f"{port}\n")
    print(f"mail server listening on 127.0.0.1:{port}, storing into {args.maildir}", flush=True)
    loop.run_forever()
    server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
