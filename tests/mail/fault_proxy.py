#!/usr/bin/python3
"""A mail server that misbehaves, for the queue service's tests: it listens on a free loopback
port and relays each connection to the real server of the tests (smtp_capture.py) at the given
port, except the first --faulty connections (default 1), which it spoils by --mode:
  hang             accepts the connection and never says a word
  drip             relays, but the server's bytes reach the client one per second
  drop-after-data  relays until the client says DATA, then closes the connection (the server never
                   sees the DATA, so it stores nothing)
Each connection taken is noted in connections.txt in the directory given ("faulty" or "relayed").
Prints its port on standard output once it listens and runs until it is killed."""
import argparse
import os
import socket
import threading
import time


def note(directory, what):
    with open(os.path.join(directory, "connections.txt"), "a") as out:
        out.write(what + "\n")


def pump(source, target, drip=False, stop_at=None):
    """Copies bytes until either side closes; with stop_at, closes both at that line from source."""
    seen = b""
    try:
        while True:
            data = source.recv(1 if drip else 65536)
            if not data:
                break
            if stop_at is not None:
                seen = (seen + data)[-64:]
                if stop_at in seen.upper():
                    break
            if drip:
                time.sleep(1)
            target.sendall(data)
    except OSError:
        pass
    for side in (source, target):
        try:
            side.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(client, upstream_port, mode):
    if mode == "hang":
        held.append(client)  # never read, never answered, never closed
        return
    server = socket.create_connection(("127.0.0.1", upstream_port))
    stop_at = b"DATA\r\n" if mode == "drop-after-data" else None
    threading.Thread(target=pump, args=(client, server, False, stop_at), daemon=True).start()
    threading.Thread(target=pump, args=(server, client, mode == "drip"), daemon=True).start()


held = []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("directory")
    parser.add_argument("--upstream", type=int, required=True)
    parser.add_argument("--mode", choices=["hang", "drip", "drop-after-data"], required=True)
    parser.add_argument("--faulty", type=int, default=1)
    args = parser.parse_args()
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    taken = 0
    while True:
        client, _ = listener.accept()
        taken += 1
        faulty = taken <= args.faulty
        note(args.directory, "faulty" if faulty else "relayed")
        serve(client, args.upstream, args.mode if faulty else "relay")


if __name__ == "__main__":
    main()
