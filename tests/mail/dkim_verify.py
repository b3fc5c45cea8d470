#!/usr/bin/python3
"""Verifies the DKIM signature of a message with Debian's python3-dkim. Arguments: the message
file and the DNS TXT record of the selector; the record is served for any selector query through
dkim's dnsfunc, so no DNS is asked. Prints True or False."""
import sys

import dkim

message = open(sys.argv[1], "rb").read()
record = open(sys.argv[2], "rb").read()


def serve_record(name, timeout=5):
    return record if b"._domainkey." in name else None


print(dkim.verify(message, dnsfunc=serve_record))
