#!/usr/bin/python3
"""The package as installed: unpacked with dpkg-deb into a scratch root, its postinst run there, its
formgate served by lighttpd through the package's own lighttpd snippet and mailing to aiosmtpd.

As root the web server runs formgate as www-data, as Debian's servers do, so the owners and modes
that postinst sets are what is tested. The installed sample contact form is sent and answered from
the installed template; two forms with RECEIPT_NUMBER advance the counter in
var/lib/formgate/receipt-counter, while the settings, which www-data can read but not change, stay
as they were. formgate reads the settings through the link etc/QUILPT.ini; the real /etc cannot be
the scratch root's, and a machine's own /etc/QUILPT.ini must not be found, so the test links the
scratch settings into formgate's own directory, the first place the settings search looks.
What www-data runs lives in a scratch directory under the system's temporary directory, which it
can reach wherever the clone lies (a parent directory of mode 0700 included).
Usage: installed_package_test.py PACKAGE_DIR WORK_DIR
"""
import grp
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
from client import submit  # noqa: E402
from maildir_reader import read_messages  # noqa: E402
from sample_forms import formgate_forms  # noqa: E402
from stack import (HERE as E2E_DIR, LIGHTTPD, PYTHON, die_with_parent, free_port, port_open,  # noqa: E402
                   stop_process, wait_until)

AS_ROOT = os.geteuid() == 0
WEB_USER = "www-data"
RECIPIENT = "forms@example.test"
failures = []


def check(ok: bool, what: str) -> None:
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)


def unpack(deb: Path, root: Path, control: Path) -> None:
    subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
    subprocess.run(["dpkg-deb", "-e", str(deb), str(control)], check=True)
    if AS_ROOT:
        env = {**os.environ, "DPKG_ROOT": str(root)}
        subprocess.run(["sh", str(control / "postinst"), "configure", ""], check=True, env=env)
    else:  # no owners to give: the directories as they are, writable for the user running the test
        for d in ("etc/formgate", "var/log/formgate", "var/spool/formgate/tmp"):
            (root / d).mkdir(parents=True, exist_ok=True)


def set_keys(ini: Path, root: Path, keys: dict) -> None:
    """The installed settings with their absolute paths moved into the root and `keys` set; a new
    key goes right after [Quillpost], so that no later section takes it."""
    lines = []
    for line in ini.read_text().splitlines():
        line = re.sub(r"^(\w+=)/", lambda m: f"{m.group(1)}{root}/", line)
        name = line.split("=", 1)[0]
        if name in keys:
            line = f"{name}={keys.pop(name)}"
        lines.append(line)
    at = lines.index("[Quillpost]") + 1
    lines[at:at] = [f"{k}={v}" for k, v in keys.items()]
    ini.write_text("\n".join(lines) + "\n")


def web_config(root: Path, scratch: Path, work: Path, port: int) -> Path:
    (scratch / "web").mkdir()
    if AS_ROOT:  # lighttpd opens its log after it has become www-data
        shutil.chown(scratch / "web", WEB_USER, WEB_USER)
    snippet = (root / "etc/lighttpd/conf-available/10-formgate.conf").read_text()
    snippet = snippet.replace("/usr/lib/cgi-bin/", f"{root}/usr/lib/cgi-bin/")
    user = f'server.username = "{WEB_USER}"\nserver.groupname = "{WEB_USER}"\n' if AS_ROOT else ""
    config = work / "lighttpd.conf"
    config.write_text(f"""\
server.modules = ("mod_setenv")
server.bind = "127.0.0.1"
server.port = {port}
server.document-root = "{root}/usr/share/formgate/samples"
server.errorlog = "{scratch}/web/error.log"
mimetype.assign = (".html" => "text/html")
{user}setenv.add-environment = ("PATH" => "/usr/bin:/bin")
# The package's snippet, pointing at the scratch root.
{snippet}
""")
    return config


def owner(path: Path) -> str:
    return pwd.getpwuid(path.stat().st_uid).pw_name


def main() -> int:
    package_dir, work = Path(sys.argv[1]), Path(sys.argv[2])
    debs = sorted(package_dir.glob("formgate_*.deb"))
    if len(debs) != 1:
        print(f"expected one formgate_*.deb in {package_dir}, found {len(debs)}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    # The web server's user must reach the root and the server's log: a fresh directory others may
    # enter, in the system's temporary directory rather than the clone, whose parents may be closed.
    scratch = Path(tempfile.mkdtemp(prefix="formgate-installed."))
    try:
        return run(debs[0], work, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def run(deb: Path, work: Path, scratch: Path) -> int:
    scratch.chmod(0o755)
    root = scratch / "root"
    root.mkdir(mode=0o755)
    unpack(deb, root, work / "control")
    ini = root / "etc/formgate/QUILPT.ini"
    (root / "usr/lib/cgi-bin/QUILPT.ini").symlink_to("../../../etc/QUILPT.ini")
    maildir = work / "maildir"
    mail_port, web_port = free_port(), free_port()
    set_keys(ini, root, {"SMTP": f"127.0.0.1:{mail_port}", "DefaultRecipient": RECIPIENT, "LOG_LEVEL": 5,
                         "Referers": f"127.0.0.1:{web_port}"})
    ini_before = ini.read_bytes()
    if AS_ROOT:
        etc_mode = (root / "etc").stat().st_mode
        check(owner(root / "etc") == "root" and etc_mode & 0o022 == 0, "etc/ stays writable for root alone")
        settings_dir, settings = (root / "etc/formgate").stat(), ini.stat()
        check(owner(root / "etc/formgate") == "root" and settings_dir.st_mode & 0o022 == 0
              and owner(ini) == "root" and grp.getgrgid(settings.st_gid).gr_name == WEB_USER
              and settings.st_mode & 0o777 == 0o640,
              "postinst makes the settings root's, readable by www-data")
        check(all(owner(root / d) == WEB_USER for d in ("var/log/formgate", "var/spool/formgate/tmp", "var/lib/formgate")),
              "postinst gives the log, temporary and counter directories to www-data")

    mail = web = None
    try:
        ready = work / "mail.port"
        mail = subprocess.Popen([PYTHON, str(E2E_DIR / "mail_sink.py"), "--port", str(mail_port), "--maildir",
                                 str(maildir), "--ready-file", str(ready), "--quiet"],
                                stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL, preexec_fn=die_with_parent)
        wait_until(ready.exists, "the mail server", mail)
        config = web_config(root, scratch, work, web_port)
        web = subprocess.Popen([LIGHTTPD, "-D", "-f", str(config)], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        wait_until(lambda: port_open(web_port), "lighttpd", web, scratch / "web/error.log")
        base = f"http://127.0.0.1:{web_port}"

        contact = next(f for f in formgate_forms(root / "usr/share/formgate/samples") if f["page"] == "contact.html")
        fields = {name: value for name, value, _ in contact["fields"]}
        answer = submit(base, "contact", fields)
        check(answer.status == 200 and f"Thank you, {fields['name']}!" in answer.page,
              "the installed contact form is answered from the installed template")
        messages = read_messages(maildir)
        check(len(messages) == 1 and messages[0]["envelope_to"] == [RECIPIENT]
              and any(fields["email"] in line for line in messages[0]["body_lines"]),
              "its mail reaches the SMTP server")

        for ref in ("receipt-1", "receipt-2"):
            answer = submit(base, ref, {"RECEIPT_NUMBER": "x", "name": "Ann"})
            check(answer.status == 200 and answer.listed("RECEIPT_NUMBER") == ref[-1], f"{ref} gets its number")
        counter = root / "var/lib/formgate/receipt-counter"
        check(counter.exists() and counter.read_text() == "3\n"
              and (not AS_ROOT or owner(counter) == WEB_USER), "the counter advanced in its own file")
        lock = Path(str(counter) + ".lock")
        check(lock.exists() and lock.stat().st_mode & 0o777 == 0o600, "its lock lies beside it, www-data's alone")
        check(ini.read_bytes() == ini_before and (root / "etc/QUILPT.ini").is_symlink()
              and not any(p.name.endswith(".lock") for p in (root / "etc").rglob("*")),
              "the settings are only read: unchanged, the link a link, no lock beside them")
        log = root / "var/log/formgate/formgate.log"
        check(log.exists() and (not AS_ROOT or owner(log) == WEB_USER), "formgate logs into var/log/formgate")
        check(not any((root / "var/spool/formgate/tmp").iterdir()), "no temporary file is left")
    finally:
        stop_process(web)
        stop_process(mail)
    if failures:
        detail = (scratch / "web/error.log")
        print(detail.read_text(errors="replace") if detail.exists() else "")
        log = root / "var/log/formgate/formgate.log"
        print(log.read_text(errors="replace") if log.exists() else "no formgate log")
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
