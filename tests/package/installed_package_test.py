#!/usr/bin/python3
"""The package as installed: unpacked with dpkg-deb into a scratch root, its postinst run there, its
formgate served by each web server it ships a snippet for (lighttpd, Apache, nginx with fcgiwrap;
web_servers.py), started for real on loopback with the package's own snippet, mailing to aiosmtpd.

As root the web servers run formgate as www-data, as Debian's do, so the owners and modes that
postinst sets are what is tested. Through each server the installed sample contact form and the
upload form (a PDF) are mailed and answered, a HEAD request and a GET carrying the form send
nothing (the shipped AcceptGet=off), and DEBUG_VARIABLES shows nothing (DebugVariables=off). Two
forms with RECEIPT_NUMBER advance the counter in var/lib/formgate/receipt-counter, while the
settings, which www-data can read but not change, stay as they were. The shipped settings, the
nginx snippet's limits, the installed docs (every link of README resolves) and the installer's
stripped cabinets are checked as well.

formgate reads the settings through the link etc/QUILPT.ini. The real /etc cannot be the scratch
root's, and a machine's own /etc/QUILPT.ini must not be found, so the test links the scratch
settings into formgate's own directory, the first place the settings search looks. What runs as
www-data (the root, the servers' configurations, logs and sockets) lives in a scratch directory
under the system's temporary directory, which www-data can reach wherever the clone lies (a parent
directory of mode 0700 included).
Every mailed submission also lands in the installed store (var/lib/formgate, www-data's alone),
which formgatectl lists and exports as www-data.
Usage: installed_package_test.py PACKAGE_DIR WORK_DIR
"""
import csv
import grp
import hashlib
import http.client
import io
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
from client import TIMEOUT_SECONDS, submit  # noqa: E402
from maildir_reader import read_messages  # noqa: E402
from sample_forms import formgate_forms  # noqa: E402
from stack import (HERE as E2E_DIR, PYTHON, die_with_parent, free_port, port_open,  # noqa: E402
                   stop_process, wait_until)
from web_servers import AS_ROOT, SERVERS, WEB_USER  # noqa: E402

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
        line = re.sub(r"^(\w+=(?:sqlite:)?)/", lambda m: f"{m.group(1)}{root}/", line)
        name = line.split("=", 1)[0]
        if name in keys:
            line = f"{name}={keys.pop(name)}"
        lines.append(line)
    at = lines.index("[Quillpost]") + 1
    lines[at:at] = [f"{k}={v}" for k, v in keys.items()]
    ini.write_text("\n".join(lines) + "\n")


def owner(path: Path) -> str:
    return pwd.getpwuid(path.stat().st_uid).pw_name


PDF = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n"


def request(base: str, method: str, path: str, body: bytes = b"", headers: dict | None = None):
    host = urllib.parse.urlsplit(base)
    connection = http.client.HTTPConnection(host.hostname, host.port, timeout=TIMEOUT_SECONDS)
    try:
        connection.request(method, path, body, {"Referer": f"{base}/index.html", **(headers or {})})
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read().decode("latin-1")
    finally:
        connection.close()


def multipart(fields: dict, files: dict) -> tuple[bytes, str]:
    boundary = "----formgatePackageTest"
    body = b""
    for name, value in fields.items():
        body += f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"\r\n\r\n{value}\r\n'.encode()
    for name, (file_name, data) in files.items():
        body += (f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"; filename="{file_name}"\r\n'
                 f"Content-Type: application/octet-stream\r\n\r\n").encode() + data + b"\r\n"
    return body + f"--{boundary}--\r\n".encode(), f"multipart/form-data; boundary={boundary}"


def check_server(name: str, base: str, samples: Path, maildir: Path) -> None:
    """What a site owner does through the server: the contact form, an upload, a link and a prefetch."""
    contact = next(f for f in formgate_forms(samples) if f["page"] == "contact.html")
    fields = {field: value for field, value, _ in contact["fields"]}
    before = len(read_messages(maildir))
    answer = submit(base, f"{name}-contact", fields)
    check(answer.status == 200 and f"Thank you, {fields['name']}!" in answer.page,
          f"{name}: the installed contact form is answered from the installed template")
    messages = read_messages(maildir)
    check(len(messages) == before + 1 and messages[-1]["envelope_to"] == [RECIPIENT]
          and any(fields["email"] in line for line in messages[-1]["body_lines"]),
          f"{name}: its mail reaches the SMTP server")

    upload = next(f for f in formgate_forms(samples) if f["page"] == "upload.html")
    text = {field: value for field, value, kind in upload["fields"] if kind != "file"}
    body, content_type = multipart(text, {"cv": ("cv.pdf", PDF)})
    status, _, page = request(base, "POST", "/cgi-bin/formgate", body, {"Content-Type": content_type})
    messages = read_messages(maildir)
    parts = messages[-1]["parts"] if len(messages) == before + 2 else []
    check(status == 200 and any(p["filename"] == "cv.pdf" and p["content_type"] == "application/pdf"
                                and p["sha256"] == hashlib.sha256(PDF).hexdigest() for p in parts),
          f"{name}: an uploaded PDF arrives whole, as application/pdf ({status})")

    # A link or a prefetch of the form's data (one line: servers refuse encoded line ends in URLs).
    one_line = {field: value.replace("\n", " ") for field, value in fields.items()}
    query = "/cgi-bin/formgate?" + urllib.parse.urlencode({**one_line, "DEBUG_VARIABLES": "1"})
    status, headers, page = request(base, "GET", query)
    check(status == 405 and headers.get("Allow") == "POST" and "[RECIPIENT]" not in page,
          f"{name}: a GET carrying the form gets 405 with Allow: POST ({status})")
    status, _, page = request(base, "HEAD", query)
    check(status == 405 and page == "", f"{name}: a HEAD request gets the head only ({status})")
    status, _, page = request(base, "POST", "/cgi-bin/formgate", urllib.parse.urlencode(
        {**fields, "DEBUG_VARIABLES": "1", "DISABLE_MAIL": "1"}).encode(),
        {"Content-Type": "application/x-www-form-urlencoded"})
    check(status == 200 and "[RECIPIENT]" not in page and "SERVER_SOFTWARE" not in page,
          f"{name}: DEBUG_VARIABLES shows nothing")
    check(len(read_messages(maildir)) == before + 2, f"{name}: nothing else was mailed")


def check_shipped(root: Path) -> None:
    """The package's own settings, snippets, docs and cabinets, as an owner meets them."""
    shipped = (root / "etc/formgate/QUILPT.ini").read_text()
    for line in ("DebugVariables=off", "AcceptGet=off", ";Referers=", ";MailFrom=", ";AllowedRecipients=",
                 ";SpoolDir=/var/spool/formgate/queue", "TEMPLATE_DIR=/usr/share/formgate/templates/",
                 "Store=sqlite:/var/lib/formgate/submissions.sqlite", "StoreRetentionDays=365",
                 "ReceiptCounterFile=/var/lib/formgate/receipt-counter"):
        check(re.search(rf"^{re.escape(line)}", shipped, re.M) is not None, f"the shipped settings say {line}")

    check(";Delivery=queue" in shipped, "the shipped settings offer Delivery=queue")

    # The queue service and the timer's run, installed, neither enabled (no link in /etc/systemd).
    units = root / "lib/systemd/system"
    service = (units / "formgate-queue.service").read_text() if (units / "formgate-queue.service").exists() else ""
    timer = (units / "formgate-queue.timer").read_text() if (units / "formgate-queue.timer").exists() else ""
    check(all(line in service for line in ("Type=simple", "Restart=on-failure", "ProtectSystem=strict",
                                            "NoNewPrivileges=yes", "User=www-data", "queue serve --foreground",
                                            "ReadWritePaths=/var/spool/formgate /var/log/formgate /var/lib/formgate")),
          "formgate-queue.service runs queue serve as www-data, confined to the spool, the log and the store")
    check("Unit=formgate-queue-run.service" in timer and (units / "formgate-queue-run.service").exists()
          and "queue run" in (units / "formgate-queue-run.service").read_text(),
          "formgate-queue.timer starts queue run through formgate-queue-run.service")
    check(not (root / "etc/systemd").exists(), "no unit is enabled by the package")

    nginx = (root / "etc/nginx/snippets/formgate.conf").read_text()
    body = re.search(r"client_max_body_size (\d+)m;", nginx)
    read = re.search(r"fastcgi_read_timeout (\d+)s;", nginx)
    # MaxRequestBytes' default for a multipart form: MaxUploads 5 x MaxUploadBytes 10485760 + 1048576.
    check(body is not None and int(body.group(1)) * 1048576 == 5 * 10485760 + 1048576,
          "the nginx snippet takes the bodies formgate takes")
    # Above formgate's longest send (about 150 s against a mail server that stalls).
    check(read is not None and int(read.group(1)) > 150, "the nginx snippet waits longer than formgate's longest send")

    docs = root / "usr/share/doc/formgate"
    readme = (docs / "README.md").read_text() if (docs / "README.md").exists() else ""
    links = sorted(set(re.findall(r"\]\(((?:docs/)[^)#]+)\)", readme)))
    missing = [link for link in links if not (docs / link).exists()]
    check(bool(links) and not missing, f"every doc README links is installed beside it ({missing or len(links)})")
    check("sudo " not in readme and "sudo " not in (root / "usr/share/man/man8/formgate.8.gz").read_bytes().decode(
        "latin-1", "replace"), "README assumes no sudo")

    unpacked = root.parent / "cabinet"
    subprocess.run([str(root / "usr/lib/formgate/setup"), "--unattended", "--accept-license", "--exe-dir",
                    str(unpacked / "exe"), "--samples-dir", str(unpacked / "www"), "--smtp", "localhost",
                    "--recipient", RECIPIENT], check=True, capture_output=True, timeout=60)
    sections = subprocess.run(["readelf", "-S", str(unpacked / "exe/QPLite/formgate")], capture_output=True,
                              text=True, check=True).stdout
    check(".debug_" not in sections, "the installer's cabinet holds a stripped formgate")
    readme_txt = (unpacked / "exe/QPLite/README.TXT").read_text()
    check("Require all granted" in readme_txt and "AcceptGet" in readme_txt,
          "README.TXT shows the whole Apache block and every setting")


def check_store(root: Path, ini: Path, mailed: int) -> None:
    """Every mailed submission is in the shipped store, which formgatectl reads as www-data."""
    store = root / "var/lib/formgate/submissions.sqlite"
    check(store.exists() and (not AS_ROOT or owner(store) == WEB_USER) and store.stat().st_mode & 0o077 == 0,
          "the submissions are kept in var/lib/formgate, for www-data alone")
    as_web_user = ["runuser", "-u", WEB_USER, "--"] if AS_ROOT else []
    ctl = as_web_user + [str(root / "usr/sbin/formgatectl"), "submissions", "--ini", str(ini)]
    listed = subprocess.run(ctl + ["list"], capture_output=True, text=True, timeout=60)
    check(listed.returncode == 0 and listed.stdout.endswith(f"\n{mailed} submissions\n"),
          f"formgatectl lists the {mailed} mailed submissions")
    exported = subprocess.run(ctl + ["export", "--format", "csv", "--fields", "id,status"], capture_output=True,
                              text=True, timeout=60)
    rows = list(csv.reader(io.StringIO(exported.stdout, newline="")))
    check(exported.returncode == 0 and rows[0] == ["id", "status"] and len(rows) == mailed + 1
          and all(row[1] == "sent" for row in rows[1:]), "and exports them as CSV, each marked sent")


def main() -> int:
    package_dir, work = Path(sys.argv[1]), Path(sys.argv[2])
    debs = sorted(package_dir.glob("formgate_*.deb"))
    if len(debs) != 1:
        print(f"expected one formgate_*.deb in {package_dir}, found {len(debs)}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    # What runs as the web server's user must reach its files: a fresh directory others may enter,
    # in the system's temporary directory rather than the clone, whose parents may be closed.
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
    check_shipped(root)
    ini = root / "etc/formgate/QUILPT.ini"
    (root / "usr/lib/cgi-bin/QUILPT.ini").symlink_to("../../../etc/QUILPT.ini")
    maildir = work / "maildir"
    mail_port = free_port()
    servers = [server(root, scratch, free_port()) for server in SERVERS]
    set_keys(ini, root, {"SMTP": f"127.0.0.1:{mail_port}", "DefaultRecipient": RECIPIENT, "LOG_LEVEL": 5,
                         "AllowedRecipients": RECIPIENT,
                         "Referers": ", ".join(f"127.0.0.1:{server.port}" for server in servers)})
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

    mail = None
    running = []
    try:
        ready = work / "mail.port"
        mail = subprocess.Popen([PYTHON, str(E2E_DIR / "mail_sink.py"), "--port", str(mail_port), "--maildir",
                                 str(maildir), "--ready-file", str(ready), "--quiet"],
                                stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL, preexec_fn=die_with_parent)
        wait_until(ready.exists, "the mail server", mail)
        samples = root / "usr/share/formgate/samples"
        for server in servers:
            missing = server.missing()
            if missing:
                print(f"skip  {server.name}: {missing} is not installed (scripts/bootstrap installs it)")
                failures.append(f"{server.name} missing")
                continue
            processes = server.start()
            running += processes
            wait_until(lambda: port_open(server.port), server.name, processes[-1], server.error_log())
            base = f"http://127.0.0.1:{server.port}"
            check_server(server.name, base, samples, maildir)
            if server is servers[0]:
                for ref in ("receipt-1", "receipt-2"):
                    answer = submit(base, ref, {"RECEIPT_NUMBER": "x", "name": "Ann"})
                    check(answer.status == 200 and answer.listed("RECEIPT_NUMBER") == ref[-1],
                          f"{ref} gets its number")
            for process in processes:
                stop_process(process)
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

        check_store(root, ini, len(read_messages(maildir)))
    finally:
        for process in running:
            stop_process(process)
        stop_process(mail)
    if failures:
        for server in servers:
            detail = server.error_log()
            print(f"--- {server.name}:\n" + (detail.read_text(errors="replace") if detail.exists() else ""))
        log = root / "var/log/formgate/formgate.log"
        print(log.read_text(errors="replace") if log.exists() else "no formgate log")
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
