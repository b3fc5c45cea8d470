#!/usr/bin/python3
"""The whole product on one machine: installed by setup into a tree, served by lighttpd, mailing to
a local SMTP server.

Everything runs from the tree, on 127.0.0.1 and free ports, as child processes of this one that are
stopped by their process ids; nothing is started as a system service. As a program (`serve`) it
prints what it started (or one JSON line) and runs until SIGINT or SIGTERM.
"""
import argparse
import ctypes
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "mail"))
from dkim_tool import make_key  # noqa: E402  (the mail tests' key maker, one level up)

PYTHON = "/usr/bin/python3"  # Debian's, which has aiosmtpd
RECIPIENT = "forms@example.test"
ALLOWED_RECIPIENTS = "sales@example.test, @staff.example.test"
LOG_LEVEL = 5
# The site signs its mail as a site at example.test would; the record is what it would publish in DNS.
DKIM_DOMAIN = "example.test"
DKIM_SELECTOR = "e2e"
HONEYPOT = "website"
UPLOAD_TYPES = "pdf,jpg,png,txt"
# The sample contact form names only FORM=contact; its directives are the owner's, and its
# recipient an alias, so the page shows no address.
CONTACT_FORM = f"""[Recipients]
contact={RECIPIENT}
[Form contact]
RECIPIENT=contact
SUBJECT=Message from the contact form
REQUIRED=name,email,comments
SORTORDER=name,email,phone,topic,comments
TEMPLATE_WEB=Mailer/thanks.htm
"""
STARTUP_SECONDS = 15
CGI_URL = "/cgi-bin/formgate"
# Debian puts servers in sbin, which a user's PATH often leaves out.
LIGHTTPD = shutil.which("lighttpd", path=os.pathsep.join([os.environ.get("PATH", ""), "/usr/sbin", "/sbin"]))


class StackError(RuntimeError):
    pass


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(ready, what: str, process: subprocess.Popen, log: Path | None = None) -> None:
    deadline = time.monotonic() + STARTUP_SECONDS
    while not ready():
        if process.poll() is not None:
            detail = log.read_text(errors="replace") if log and log.exists() else ""
            raise StackError(f"{what} ended with status {process.returncode} while starting\n{detail}")
        if time.monotonic() > deadline:
            raise StackError(f"{what} did not start within {STARTUP_SECONDS} s")
        time.sleep(0.05)


def port_open(port: int) -> bool:
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def die_with_parent() -> None:
    """Has the kernel end this process when its parent ends, so that a killed test leaves no server."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def stop_process(process: subprocess.Popen | None) -> None:
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Stack:
    """One installed product in `root`, with its web server and mail server."""

    def __init__(self, bin_dir: Path, root: Path, mail_output=None, test_forms=False):
        self.bin_dir = bin_dir.resolve()
        self.root = root.resolve()
        self.exe_dir = self.root / "install" / "QPLite"
        self.samples_dir = self.root / "www" / "Samples"
        self.maildir = self.root / "maildir"
        self.log_dir = self.root / "log"
        self.spool_dir = self.root / "spool"
        self.store_file = self.root / "store" / "submissions.sqlite"
        self.log_file = self.log_dir / "formgate.log"
        self.dkim_dir = self.root / "dkim"
        self.dkim_record = self.dkim_dir / "rsa.txt"
        self.mail_port = free_port()
        self.web_port = free_port()
        self.mail_output = mail_output
        self.test_forms = test_forms
        self.mail_server = None
        self.web_server = None

    @property
    def url(self) -> str:
        return f"http://127.0.0.1:{self.web_port}"

    @property
    def ini_path(self) -> Path:
        return self.exe_dir / "QUILPT.INI"

    def install(self) -> str:
        """Runs setup unattended; returns what it printed."""
        command = [str(self.bin_dir / "setup"), "--unattended", "--accept-license",
                   "--exe-dir", str(self.root / "install"), "--samples-dir", str(self.root / "www"),
                   "--smtp", f"127.0.0.1:{self.mail_port}", "--recipient", RECIPIENT]
        done = subprocess.run(command, capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise StackError(f"setup failed ({done.returncode}):\n{done.stdout}{done.stderr}")
        if not (self.exe_dir / "formgate").exists() or not self.ini_path.exists():
            raise StackError(f"setup left no formgate or QUILPT.INI in {self.exe_dir}:\n{done.stdout}")
        self._configure()
        if self.test_forms:
            shutil.copytree(HERE / "forms", self.samples_dir / "e2e", dirs_exist_ok=True)
            shutil.copy(HERE / "templates" / "e2e_thanks.htm", self.exe_dir / "Harlon" / "Templates")
        return done.stdout

    def _configure(self) -> None:
        # The settings a site owner adds to what setup wrote: the log, the spool, who may use the
        # form, the honeypot field of the sample contact form, the key that signs its mail, the
        # contact form's own section, and the store that keeps every submission.
        self.dkim_dir.mkdir(exist_ok=True)
        self.store_file.parent.mkdir(mode=0o700, exist_ok=True)
        key, self.dkim_record = make_key(self.dkim_dir, "rsa")
        extra = {
            "LOGFILE": self.log_file,
            "LOG_LEVEL": LOG_LEVEL,
            "TEMP": self.spool_dir,
            "Referers": f"127.0.0.1:{self.web_port}, localhost:{self.web_port}",
            "AllowedRecipients": ALLOWED_RECIPIENTS,
            "DKIM_Domain": DKIM_DOMAIN,
            "DKIM_Selector": DKIM_SELECTOR,
            "DKIM_KeyFile": key,
            "Honeypot": HONEYPOT,
            "UploadTypes": UPLOAD_TYPES,
            "Store": f"sqlite:{self.store_file}",
        }
        text = self.ini_path.read_text()
        if not text.endswith("\n"):
            text += "\n"
        self.ini_path.write_text(text + "".join(f"{k}={v}\n" for k, v in extra.items()) + CONTACT_FORM)

    def _write_web_config(self) -> Path:
        config = self.root / "lighttpd.conf"
        config.write_text(f"""\
server.modules = ("mod_alias", "mod_cgi", "mod_accesslog")
server.bind = "127.0.0.1"
server.port = {self.web_port}
server.document-root = "{self.samples_dir}"
server.errorlog = "{self.log_dir}/lighttpd-error.log"
accesslog.filename = "{self.log_dir}/access.log"
index-file.names = ("index.html", "index.htm")
mimetype.assign = (".html" => "text/html", ".htm" => "text/html", ".css" => "text/css",
                   ".txt" => "text/plain", ".png" => "image/png", ".gif" => "image/gif")
# Only the program itself is reachable under /cgi-bin/, never QUILPT.INI or the templates.
alias.url = ("{CGI_URL}" => "{self.exe_dir}/formgate")
$HTTP["url"] == "{CGI_URL}" {{
  cgi.assign = ("" => "")
}}
""")
        return config

    def start_mail(self) -> None:
        ready = self.root / "mail-server.port"
        ready.unlink(missing_ok=True)
        with open(self.log_dir / "mail-server.log", "a") as log:
            self.mail_server = subprocess.Popen(
                [PYTHON, str(HERE / "mail_sink.py"), "--port", str(self.mail_port), "--maildir", str(self.maildir),
                 "--ready-file", str(ready)] + ([] if self.mail_output else ["--quiet"]),
                stdout=self.mail_output or log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                preexec_fn=die_with_parent)
        wait_until(ready.exists, "the mail server", self.mail_server, self.log_dir / "mail-server.log")

    def stop_mail(self) -> None:
        stop_process(self.mail_server)
        self.mail_server = None

    def start_web(self) -> None:
        if LIGHTTPD is None:
            raise StackError("lighttpd is not installed (looked in PATH, /usr/sbin and /sbin); run scripts/bootstrap")
        config = self._write_web_config()
        check = subprocess.run([LIGHTTPD, "-tt", "-f", str(config)], capture_output=True, text=True)
        if check.returncode != 0:
            raise StackError(f"lighttpd refused its configuration:\n{check.stdout}{check.stderr}")
        self.web_server = subprocess.Popen([LIGHTTPD, "-D", "-f", str(config)], stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           preexec_fn=die_with_parent)
        wait_until(lambda: port_open(self.web_port), "lighttpd", self.web_server,
                   self.log_dir / "lighttpd-error.log")

    def start(self) -> str:
        """Installs and starts both servers; returns setup's output."""
        for d in (self.root / "install", self.root / "www", self.log_dir, self.spool_dir):
            d.mkdir(parents=True, exist_ok=True)
        try:
            self.start_mail()
            installed = self.install()
            self.start_web()
        except BaseException:
            self.stop()
            raise
        return installed

    def stop(self) -> None:
        stop_process(self.web_server)
        self.web_server = None
        self.stop_mail()

    def info(self) -> dict:
        return {"url": self.url, "forms": f"{self.url}/", "cgi": self.url + CGI_URL, "root": str(self.root),
                "exe_dir": str(self.exe_dir), "samples_dir": str(self.samples_dir), "maildir": str(self.maildir),
                "log": str(self.log_file), "spool": str(self.spool_dir), "ini": str(self.ini_path),
                "dkim_record": str(self.dkim_record),
                "mail_port": self.mail_port, "web_port": self.web_port,
                "web_pid": self.web_server.pid if self.web_server else None,
                "mail_pid": self.mail_server.pid if self.mail_server else None}

    def describe(self) -> str:
        return (f"Sample forms:   {self.url}/\n"
                f"formgate:       {self.url}{CGI_URL} (installed in {self.exe_dir})\n"
                f"Settings:       {self.ini_path}\n"
                f"Mail received:  {self.maildir} (SMTP server on 127.0.0.1:{self.mail_port})\n"
                f"formgate log:   {self.log_file} (web server logs beside it)\n"
                f"DKIM record:    {DKIM_SELECTOR}._domainkey.{DKIM_DOMAIN} TXT \"{self.dkim_record.read_text()}\"\n")

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()


def _interrupt(*_):
    raise KeyboardInterrupt


def serve(args) -> int:
    stack = Stack(Path(args.bin_dir), Path(args.root), mail_output=sys.stdout if args.show_mail else None,
                  test_forms=args.test_forms)
    signal.signal(signal.SIGTERM, _interrupt)
    die_with_parent()
    try:
        installed = stack.start()
        if args.json:
            print(json.dumps(stack.info()), flush=True)
        else:
            print(f"{installed}\n{stack.describe()}Press Ctrl-C to stop.", flush=True)
        while True:
            signal.pause()
    except KeyboardInterrupt:
        return 0
    except StackError as e:
        print(f"stack: {e}", file=sys.stderr)
        return 1
    finally:
        stack.stop()


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("command", choices=["serve"])
    parser.add_argument("--bin-dir", required=True, help="the build's bin directory (setup and its cabinets)")
    parser.add_argument("--root", required=True, help="the tree to install into (made if absent)")
    parser.add_argument("--show-mail", action="store_true", help="print every message received")
    parser.add_argument("--json", action="store_true", help="announce the stack as one JSON line")
    parser.add_argument("--test-forms", action="store_true", help="also serve the browser test's forms")
    sys.exit(serve(parser.parse_args()))
