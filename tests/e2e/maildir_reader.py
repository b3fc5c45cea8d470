#!/usr/bin/python3
"""Reads the messages that the mail sink stored, parsed by Python's MIME parser.

As a program it prints them as a JSON list, for the browser test; the Python tests import it.
Each message is a dict: envelope sender and recipients, its headers in order, its content type
and boundary, its parts (content type, charset, transfer encoding, text decoded by its charset,
file name and SHA-256 of the bytes), the first part's lines, its headers as a mail reader shows
them and its raw bytes (as Latin-1).
"""
import email
import hashlib
import email.policy
import json
import mailbox
import re
import sys
from pathlib import Path


def _part(part) -> dict:
    charset = part.get_content_charset()
    data = part.get_payload(decode=True)
    return {
        "content_type": part.get_content_type(),
        "charset": charset,
        "transfer_encoding": part.get("Content-Transfer-Encoding"),
        # An attachment's bytes are summed up, not listed.
        "text": "" if part.get_filename() else
                data.decode(charset if charset not in (None, "us-ascii") else "ascii", "replace").replace("\r\n", "\n"),
        "filename": part.get_filename(),
        "sha256": hashlib.sha256(data).hexdigest(),
    }


def parse_message(raw: bytes) -> dict:
    msg = email.message_from_bytes(raw, policy=email.policy.compat32)
    parts = [_part(p) for p in ([msg] if not msg.is_multipart() else msg.walk()) if not p.is_multipart()]
    return {
        "envelope_from": msg["Return-Path"].strip("<>"),
        "envelope_to": msg.get_all("Delivered-To", []),
        "headers": [[name, value] for name, value in msg.items()
                    if name not in ("Return-Path", "Delivered-To")],
        # The same as a mail reader shows them: encoded words decoded, folded lines joined.
        "decoded_headers": [[name, str(value)] for name, value in
                            email.message_from_bytes(raw, policy=email.policy.default).items()
                            if name not in ("Return-Path", "Delivered-To")],
        "raw": raw.decode("latin-1"),
        "content_type": msg.get_content_type(),
        "boundary": msg.get_boundary(),
        "parts": parts,
        # The lines of the first text part, without the blank lines that end it.
        "body_lines": parts[0]["text"].rstrip("\n").split("\n") if parts else [],
    }


def _delivery_order(key: str) -> tuple:
    # Python's maildir keys begin "seconds.Mmicroseconds".
    seconds, rest = key.split(".", 1)
    return int(seconds), int(re.match(r"M(\d+)", rest).group(1)), key


def read_messages(maildir: Path) -> list:
    """Every stored message, oldest first."""
    box = mailbox.Maildir(maildir, create=False)
    keyed = sorted(box.iterkeys(), key=_delivery_order)
    return [parse_message(box.get_bytes(k)) for k in keyed]


if __name__ == "__main__":
    json.dump(read_messages(Path(sys.argv[1])), sys.stdout, indent=1)
    print()
