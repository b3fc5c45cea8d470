#!/usr/bin/python3
"""A real SMTP server for the mail tests: accepts every message on 127.0.0.1 and stores each one
as a JSON file (envelope sender, recipients, content) and its bytes as received (.eml) in the
directory given. Prints its port on
standard output once it listens and runs until it is killed."""
import json
import os
import signal
import socket
import sys
import threading

from aiosmtpd.controller import Controller


class Store:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "content": envelope.original_content.decode("latin-1"),
        }
        path = os.path.join(self.directory, "message%d.json" % self.count)
        with open(os.path.join(self.directory, "message%d.eml" % self.count), "wb") as raw:
            raw.write(envelope.original_content)
        with open(path + ".part", "w") as out:
            json.dump(record, out)
        os.rename(path + ".part", path)
        return "250 OK"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main():
    controller = Controller(Store(sys.argv[1]), hostname="127.0.0.1", port=free_port())
    controller.start()
    print(controller.port, flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()
