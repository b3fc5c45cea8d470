#!/usr/bin/python3
"""The yardstick of the queue service's throughput: a minimal client of Python's smtplib that
sends the given messages (the .eml files of a directory, as a server stored them) over one
connection with STARTTLS and a login, and prints the seconds it took, connection included.
Usage: smtplib_client.py HOST PORT CAFILE USER PASSWORD FROM TO DIRECTORY"""
import os
import smtplib
import ssl
import sys
import time


def main():
    host, port, ca, user, password, sender, recipient, directory = sys.argv[1:9]
    names = sorted(n for n in os.listdir(directory) if n.endswith(".eml"))
    messages = []
    for name in names:
        with open(os.path.join(directory, name), "rb") as message:
            messages.append(message.read())
    context = ssl.create_default_context(cafile=ca)
    started = time.perf_counter()
    with smtplib.SMTP(host, int(port)) as client:
        client.starttls(context=context)
        client.login(user, password)
        for message in messages:
            client.sendmail(sender, [recipient], message)
    print("%.6f %d" % (time.perf_counter() - started, len(messages)))


if __name__ == "__main__":
    main()
