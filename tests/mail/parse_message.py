#!/usr/bin/python3
"""Reads a message stored by smtp_capture.py and prints what the tests check, one name=value
line each: the envelope, the header names in order, the main headers, the MIME structure and
the lines of each part; of an attachment its file name as a mail reader decodes it, the SHA-256
and the size of its decoded bytes instead of its lines."""
import email
import hashlib
import json
import sys

sys.stdout.reconfigure(encoding="utf-8", errors="surrogateescape")

record = json.load(open(sys.argv[1]))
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
