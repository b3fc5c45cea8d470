#!/usr/bin/env python3
"""The layer check on small trees: a clean one passes; an inversion of layers or of the mail's
rooms, a mail file outside the rooms, a driver include from flow and include cycles each fail it."""
import subprocess
import sys
import tempfile
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"

CLEAN = {
    "platform/ascii.h": "",
    "formgate/base/text.h": '#include "platform/ascii.h"\n',
    "formgate/request/cgi_request.h": '#include "formgate/base/text.h"\n',
    "formgate/mail/message/mail_header.h": "",
    "formgate/mail/message/message_data.cpp": '#include "formgate/mail/dkim/signer.h"\n',
    "formgate/mail/dkim/signer.h": '#include "formgate/mail/message/mail_header.h"\n',
    "formgate/mail/smtp/session.h": "",
    "formgate/mail/smtp/session.cpp": '#include "formgate/mail/message/mail_header.h"\n',
    "formgate/mail/delivery/send.cpp": '#include "formgate/request/cgi_request.h"\n#include "formgate/mail/smtp/session.h"\n',
    "formgate/flow/result_page.cpp": '#include "formgate/mail/delivery/send.h"\n',
    "formgate/mail/delivery/send.h": "",
    "formgate/flow/request_driver.cpp": '#include "formgate/flow/result_page.h"\n',
    "formgate/flow/result_page.h": "",
    "formgate/ctl/main.cpp": '#include "formgate/request/cgi_request.h"\n',
}

CASES = [
    ("clean tree", {}, 0),
    ("request includes mail", {"formgate/request/cgi_request.cpp": '#include "formgate/mail/delivery/send.h"\n'}, 1),
    ("message includes smtp", {"formgate/mail/message/mail_header.cpp": '#include "formgate/mail/smtp/session.h"\n'}, 1),
    ("dkim includes smtp", {"formgate/mail/dkim/signer.cpp": '#include "formgate/mail/smtp/session.h"\n'}, 1),
    ("smtp includes delivery", {"formgate/mail/smtp/session.cpp": '#include "formgate/mail/delivery/send.h"\n'}, 1),
    ("mail file outside the rooms", {"formgate/mail/loose.cpp": '#include "formgate/mail/message/mail_header.h"\n'}, 1),
    ("platform includes base", {"platform/ascii.cpp": '#include "formgate/base/text.h"\n'}, 1),
    ("request uses the store", {"formgate/request/store.cpp": '#include "formgate/store/submission_store.h"\n',
                                "formgate/store/submission_store.h": '#include "platform/ascii.h"\n'}, 0),
    ("the store includes request", {"formgate/store/submission_store.cpp": '#include "formgate/request/cgi_request.h"\n'}, 1),
    ("flow includes the driver", {"formgate/flow/result_page.cpp": '#include "formgate/flow/request_driver.h"\n',
                                  "formgate/flow/request_driver.h": ""}, 1),
    ("ctl includes the driver", {"formgate/ctl/main.cpp": '#include "formgate/flow/request_driver.h"\n',
                                 "formgate/flow/request_driver.h": ""}, 1),
    ("the webhooks above the mail", {"formgate/webhook/post.cpp": '#include "formgate/mail/delivery/send.h"\n',
                                     "formgate/flow/step.cpp": '#include "formgate/webhook/post.h"\n',
                                     "formgate/webhook/post.h": '#include "formgate/http/client.h"\n',
                                     "formgate/http/client.h": ""}, 0),
    ("mail includes the webhooks", {"formgate/mail/delivery/send.cpp": '#include "formgate/webhook/post.h"\n',
                                    "formgate/webhook/post.h": ""}, 1),
    ("the HTTP client includes the webhooks", {"formgate/http/client.cpp": '#include "formgate/webhook/post.h"\n',
                                               "formgate/webhook/post.h": ""}, 1),
    ("header cycle", {"formgate/mail/smtp/a.h": '#include "formgate/mail/smtp/b.h"\n',
                      "formgate/mail/smtp/b.h": '#include "formgate/mail/smtp/a.h"\n'}, 1),
    ("module cycle through sources", {"formgate/mail/smtp/a.h": "", "formgate/mail/smtp/a.cpp": '#include "formgate/mail/smtp/b.h"\n',
                                      "formgate/mail/smtp/b.h": "", "formgate/mail/smtp/b.cpp": '#include "formgate/mail/smtp/a.h"\n'}, 1),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in {**CLEAN, **files}.items():
            path = Path(root) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return subprocess.run([sys.executable, str(SCRIPT), root], capture_output=True, text=True)


def main():
    failed = 0
    for title, files, expected in CASES:
        result = run(files)
        if result.returncode != expected:
            failed += 1
            print(f"FAIL {title}: exit {result.returncode}, expected {expected}\n{result.stderr}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
