#!/usr/bin/python3
"""200 submissions from 20 concurrent clients through lighttpd, with mail and with DISABLE_MAIL.

Every one must get the success page; with mail, 200 messages arrive, the receipt numbers are
distinct and match the pages, the log holds one whole delivery per submission, and no temporary
file is left.
Prints submissions per second and the median latency of both runs.
Usage: load_test.py BIN_DIR WORK_DIR
"""
import shutil
import statistics
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from client import submit
from log_entries import count, read_entries
from maildir_reader import read_messages
from stack import Stack

SUBMISSIONS = 200
CLIENTS = 20


def run(stack: Stack, label: str, extra: dict) -> list:
    fields = {"name": "Load Tester", "SUBJECT": f"Load {label}", "RECEIPT_NUMBER": "yes", **extra}
    started = time.monotonic()
    with ThreadPoolExecutor(CLIENTS) as pool:
        answers = list(pool.map(lambda i: submit(stack.url, f"{label}-{i}", fields), range(SUBMISSIONS)))
    elapsed = time.monotonic() - started
    median_ms = statistics.median(a.seconds for a in answers) * 1000
    print(f"{label}: {SUBMISSIONS} submissions by {CLIENTS} clients in {elapsed:.2f} s: "
          f"{SUBMISSIONS / elapsed:.1f} per second, median latency {median_ms:.1f} ms", flush=True)
    not_sent = [a for a in answers if a.outcome != "sent"]
    assert not not_sent, f"{len(not_sent)} without the success page, first: {not_sent[0].status} {not_sent[0].page[:300]!r}"
    return answers


def field(message: dict, name: str) -> str:
    prefix = f"{name}:  "
    return next(line[len(prefix):] for line in message["body_lines"] if line.startswith(prefix))


def check_mail_run(stack: Stack, answers: list) -> None:
    messages = read_messages(stack.maildir)
    assert len(messages) == SUBMISSIONS, f"{len(messages)} messages received, {SUBMISSIONS} expected"
    receipt_by_ref = {field(m, "REF"): field(m, "RECEIPT_NUMBER") for m in messages}
    assert sorted(receipt_by_ref) == sorted(a.ref for a in answers), "every submission's mail, once"
    assert len(set(receipt_by_ref.values())) == SUBMISSIONS, "receipt numbers are distinct"
    mismatched = [a.ref for a in answers if a.listed("RECEIPT_NUMBER") != receipt_by_ref[a.ref]]
    assert not mismatched, f"pages whose receipt number differs from their mail's: {mismatched[:5]}"

    entries = read_entries(stack.log_file)
    for message in ("Sending Message Body...\n", "Message Body Sent.\n"):
        assert count(entries, message) == SUBMISSIONS, f"{count(entries, message)} log entries {message!r}"
    assert not [e for e in entries if e[1].startswith("Quillpost Failed")], "no failure in the log"
    assert not list(stack.spool_dir.iterdir()), "every send removed its temporary files"


def main() -> int:
    bin_dir, work_dir = Path(sys.argv[1]), Path(sys.argv[2])
    shutil.rmtree(work_dir, ignore_errors=True)
    with Stack(bin_dir, work_dir) as stack:
        check_mail_run(stack, run(stack, "with-mail", {}))
        run(stack, "without-mail", {"DISABLE_MAIL": "1"})
        assert len(read_messages(stack.maildir)) == SUBMISSIONS, "DISABLE_MAIL sends nothing"
    print("load test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
