#!/usr/bin/python3
"""The mail server stopped while clients submit, then started again on the same port.

Conversations cut by the stop and submissions while it is down get the failure page and a log
entry; none is held beyond the send step's time limit (a cut conversation waits out the reply's
idle limit of about 30 s); every success page has exactly one mail; no temporary file is left;
after the restart every submission succeeds again.
Usage: fault_test.py BIN_DIR WORK_DIR
"""
import shutil
import sys
import threading
import time
from collections import Counter
from pathlib import Path

from client import submit
from log_entries import count, read_entries
from maildir_reader import read_messages
from stack import Stack

CLIENTS = 3
UP_SECONDS = 1.0
WHILE_DOWN = 5
AFTER_RESTART = 5
# The send step's limit is about 150 s.
LIMIT_SECONDS = 152
# A refused connection is answered at once.
REFUSED_SECONDS = 5


def refs_received(stack: Stack) -> Counter:
    prefix = "REF:  "
    return Counter(line[len(prefix):] for m in read_messages(stack.maildir)
                   for line in m["body_lines"] if line.startswith(prefix))


def main() -> int:
    bin_dir, work_dir = Path(sys.argv[1]), Path(sys.argv[2])
    shutil.rmtree(work_dir, ignore_errors=True)
    fields = {"name": "Fault Tester", "SUBJECT": "Fault run"}
    with Stack(bin_dir, work_dir) as stack:
        answers, stop = [], threading.Event()

        def client(n: int) -> None:
            i = 0
            while not stop.is_set():
                answers.append(submit(stack.url, f"c{n}-{i}", fields))
                i += 1

        threads = [threading.Thread(target=client, args=(n,)) for n in range(CLIENTS)]
        for t in threads:
            t.start()
        time.sleep(UP_SECONDS)
        stack.stop_mail()
        down = [submit(stack.url, f"down-{i}", fields) for i in range(WHILE_DOWN)]
        stack.start_mail()
        stop.set()
        for t in threads:
            t.join()
        after = [submit(stack.url, f"after-{i}", fields) for i in range(AFTER_RESTART)]

        during = Counter(a.outcome for a in answers)
        print(f"clients during the stop: {dict(during)}, slowest {max(a.seconds for a in answers):.2f} s; "
              f"while down: {dict(Counter(a.outcome for a in down))}, slowest {max(a.seconds for a in down):.2f} s",
              flush=True)
        assert during["other"] == 0, [a.page[:300] for a in answers if a.outcome == "other"][:2]
        assert max(a.seconds for a in answers) < LIMIT_SECONDS, "no submission held beyond the limit"
        assert all(a.outcome == "failed" and a.seconds < REFUSED_SECONDS for a in down), \
            "submissions while the server is down get the failure page at once"
        assert all(a.outcome == "sent" for a in after), "every submission after the restart succeeds"

        received = refs_received(stack)
        sent = [a.ref for a in answers + after if a.outcome == "sent"]
        assert all(received[ref] == 1 for ref in sent), "every success page has exactly one mail"
        assert all(n == 1 for n in received.values()), "no mail arrives twice"

        entries = read_entries(stack.log_file)
        failed_pages = during["failed"] + len(down)
        failed_entries = count(entries, "Quillpost Failed: Error Sending Email!")
        assert failed_entries == failed_pages, f"{failed_entries} failure entries for {failed_pages} pages"
        assert count(entries, "Could not connect to server") >= len(down), "the refused connections are logged"
        assert not list(stack.spool_dir.iterdir()), "failed sends too removed their temporary files"
    print("fault test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
