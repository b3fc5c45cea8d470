#!/usr/bin/python3
"""The demo's non-interactive proof: installs and starts the stack, submits every installed sample
form once with curl, and shows the answers, the mail received, the settings, the log, and what
the store kept (formgatectl submissions list and a CSV export).
Exits 1 when a form is refused, its mail does not arrive or its submission is not kept.
Usage: demo_check.py BIN_DIR TREE
"""
import shlex
import shutil
import subprocess
import sys
import urllib.parse
from pathlib import Path

from maildir_reader import read_messages
from sample_forms import formgate_forms
from stack import Stack, StackError
from dkim_tool import verify  # found through the path that stack adds  # noqa: E402

REFUSED_PAGES = ("Form Was Not Processed", "Web Template File Not Found")


def heading(text: str) -> None:
    print(f"\n==== {text}", flush=True)


def curl(args: list) -> str:
    print("$ " + shlex.join(["curl"] + args), flush=True)
    answer = subprocess.run(["curl", "-sS", "-i"] + args, capture_output=True, text=True, errors="replace",
                            timeout=180)
    if answer.returncode != 0:
        raise SystemExit(f"demo check failed: curl ended with {answer.returncode}: {answer.stderr}")
    print(answer.stdout.replace("\r\n", "\n").rstrip("\n"), flush=True)
    return answer.stdout


def formgatectl(bin_dir: Path, stack: Stack, args: list) -> str:
    command = [str(bin_dir / "formgatectl"), "submissions", "--ini", str(stack.ini_path)] + args
    print("$ " + shlex.join(command), flush=True)
    done = subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=60)
    print((done.stdout + done.stderr).rstrip("\n"), flush=True)
    if done.returncode != 0:
        raise SystemExit(f"demo check failed: formgatectl ended with {done.returncode}")
    return done.stdout


def submit_form(stack: Stack, form: dict) -> str:
    page_url = f"{stack.url}/{form['page']}"
    args = ["-e", page_url] + (["-G"] if form["method"] == "GET" else [])
    for name, value, _ in form["fields"]:
        args += ["--data-urlencode", f"{name}={value}"]
    return curl(args + [urllib.parse.urljoin(page_url, form["action"])])


def main() -> int:
    bin_dir, tree = Path(sys.argv[1]), Path(sys.argv[2])
    shutil.rmtree(tree, ignore_errors=True)
    stack = Stack(bin_dir, tree)
    listed = ""
    heading("setup --unattended installs the product")
    try:
        print(stack.start().rstrip("\n"))
    except StackError as e:
        print(f"demo check failed: {e}")
        return 1
    try:
        heading("Running")
        print(stack.describe(), end="")

        heading("GET with DEBUG_VARIABLES: both maps as formgate sees them")
        curl(["-G", "-e", f"{stack.url}/", "--data-urlencode", "name=Jo Smith", "--data-urlencode",
              "RECEIPT_NUMBER=yes", "--data-urlencode", "DEBUG_VARIABLES=1", stack.url + "/cgi-bin/formgate"])

        heading("POST of a form, mail switched off: the built-in result page")
        curl(["-e", f"{stack.url}/", "--data-urlencode", "name=Jo Smith", "--data-urlencode", "comment=Fine work!",
              "--data-urlencode", "DISABLE_MAIL=1", stack.url + "/cgi-bin/formgate"])

        forms = formgate_forms(stack.samples_dir)
        if not forms:
            raise SystemExit(f"demo check failed: no form in {stack.samples_dir} posts to formgate")
        refused = []
        for form in forms:
            heading(f"Sample form {form['page']}: {form['method']} {form['action']}")
            answer = submit_form(stack, form)
            if not answer.startswith("HTTP/1.1 200") or any(p in answer for p in REFUSED_PAGES):
                refused.append(form["page"])
        mailing = [f for f in forms if not any(name.upper() == "DISABLE_MAIL" and value for name, value, _ in f["fields"])]

        messages = read_messages(stack.maildir)
        heading(f"Mail received: {len(messages)} message(s) in {stack.maildir}")
        unsigned = []
        for path in sorted((stack.maildir / "new").iterdir(), key=lambda p: p.stat().st_mtime_ns):
            print(path.read_text(errors="replace").replace("\r\n", "\n"))
            signed = verify(path.read_bytes(), stack.dkim_record.read_bytes())
            print(f"DKIM signature ({stack.dkim_record.name} served as its DNS record): "
                  f"{'verified' if signed else 'FAILED'}\n")
            if not signed:
                unsigned.append(path.name)
        heading(f"{stack.ini_path} afterwards (the receipt counter advanced)")
        print(stack.ini_path.read_text(), end="")
        heading(f"formgate log {stack.log_file}")
        print(stack.log_file.read_text(errors="replace") if stack.log_file.exists() else "(empty)", end="")
        heading(f"The store {stack.store_file}: every submission that was mailed is kept")
        listed = formgatectl(bin_dir, stack, ["list"])
        formgatectl(bin_dir, stack, ["export", "--format", "csv"])
    finally:
        stack.stop()

    problems = [f"refused: {', '.join(refused)}"] if refused else []
    if unsigned:
        problems.append(f"DKIM verification failed for {', '.join(unsigned)}")
    if len(messages) != len(mailing):
        problems.append(f"{len(messages)} mail(s) received for {len(mailing)} form(s) that send mail")
    kept = f"{len(mailing)} submission{'' if len(mailing) == 1 else 's'}\n"
    if not listed.endswith(kept):
        problems.append(f"the store does not list {kept.strip()}")
    if problems:
        print(f"\ndemo check failed: {'; '.join(problems)}")
        return 1
    print(f"\ndemo check passed: {len(forms)} sample form(s) answered, {len(messages)} mail(s) received")
    return 0


if __name__ == "__main__":
    sys.exit(main())
