#!/usr/bin/python3
"""Reads a message stored by smtp_capture.py and prints what the tests check, one name=value
line each: the envelope, the header names in order, the main headers, the MIME structure and
the lines of each part (of an attachment its file name as a mail reader decodes it, the SHA-256
and the size of its decoded bytes instead of its lines); the raw lines; then what a mail reader
shows (Python's email package with policy=default): the decoded headers, each part's decoded text and bytes, the Date as a time
stamp, the longest line, and, when a DKIM record file is given, python3-dkim's verdict.

  parse_message.py MESSAGE.json [DKIM_RECORD]
  parse_message.py --header NAME DIRECTORY     the header's value in every message stored there
"""
import email
import email.policy
import email.utils
import hashlib
import json
import sys
from pathlib import Path


def content_of(path):
    return json.load(open(path))["content"].encode("latin-1")


def summary(path, record_path=None):
    record = json.load(open(path))
    raw = record["content"].encode("latin-1")
    print("mail_from=%s" % record["mail_from"])
    for rcpt in record["rcpt_tos"]:
        print("rcpt=%s" % rcpt)
    message = email.message_from_string(record["content"])
    print("header_names=%s" % ",".join(message.keys()))
    for name in ("From", "To", "Subject"):
        print("%s=%s" % (name, message.get(name, "")))
    print("content_type=%s" % message.get_content_type())
    print("boundary=%s" % message.get_boundary())
    parts = message.get_payload() if message.is_multipart() else []
    print("parts=%d" % len(parts))
    for number, part in enumerate(parts, 1):
        print("part%d.content_type=%s" % (number, part.get_content_type()))
        print("part%d.charset=%s" % (number, part.get_content_charset()))
        print("part%d.encoding=%s" % (number, part.get("Content-Transfer-Encoding", "")))
        if part.get_filename() is not None:
            data = part.get_payload(decode=True)
            print("part%d.filename=%s" % (number, part.get_filename()))
            print("part%d.sha256=%s" % (number, hashlib.sha256(data).hexdigest()))
            print("part%d.size=%d" % (number, len(data)))
            continue
        for line in part.get_payload().replace("\r\n", "\n").split("\n"):
            if line:
                print("part%d.line=%s" % (number, line))

    modern = email.message_from_bytes(raw, policy=email.policy.default)
    for name, value in modern.items():
        print("decoded.%s=%s" % (name, str(value)))
    if modern["Date"] is not None:
        print("date_timestamp=%d" % email.utils.parsedate_to_datetime(modern["Date"]).timestamp())
    for number, part in enumerate(modern.iter_parts() if modern.is_multipart() else [], 1):
        # The part's bytes with LF line ends, without the two line ends the message adds after it.
        data = part.get_payload(decode=True).replace(b"\r\n", b"\n")
        print("part%d.bytes_hex=%s" % (number, (data[:-2] if data.endswith(b"\n\n") else data).hex()))
        if part.get_filename() is None and part.get_content_charset() != "us-ascii":
            for line in part.get_content().replace("\r\n", "\n").split("\n"):
                if line:
                    print("part%d.text=%s" % (number, line))
    lines = raw.split(b"\r\n")
    for line in lines:
        print("raw_line=%s" % line.decode("utf-8", "surrogateescape"))
    print("longest_line=%d" % max(len(line) for line in lines))
    head = raw.split(b"\r\n\r\n", 1)[0]
    print("header_8bit=%d" % any(byte >= 0x80 for byte in head))
    if record_path:
        sys.path.insert(0, str(Path(__file__).parent))
        from dkim_tool import verify
        print("dkim=%s" % verify(raw, Path(record_path).read_bytes()))
        changed = raw.replace(b"\r\n\r\n", b"\r\n\r\nchanged after signing\r\n", 1)
        print("dkim_changed=%s" % verify(changed, Path(record_path).read_bytes()))


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8", errors="surrogateescape")
    if sys.argv[1] == "--header":
        for path in sorted(Path(sys.argv[3]).glob("message*.json")):
            value = email.message_from_bytes(content_of(path), policy=email.policy.default)[sys.argv[2]]
            print(value if value is not None else "")
    else:
        summary(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
