"""A form submitter for the load and fault tests: one POST per call, timed, with the page classified."""
import http.client
import re
import time
import urllib.parse
from dataclasses import dataclass

SENT_PAGE = "Form Sent Successfully"
SEND_FAILED_PAGE = "Error Sending Email!  Check log file for specific error!"
# Above the send step's own limit of about 150 s, so a hang shows as a failed check, not a stuck test.
TIMEOUT_SECONDS = 170


@dataclass
class Answer:
    ref: str
    status: int
    page: str
    seconds: float

    @property
    def outcome(self) -> str:
        if self.status == 200 and SENT_PAGE in self.page:
            return "sent"
        if self.status == 200 and SEND_FAILED_PAGE in self.page:
            return "failed"
        return "other"

    def listed(self, name: str) -> str | None:
        """The value that the built-in page's table shows for a field."""
        found = re.search(rf"<TR><TD VALIGN=TOP><B>{re.escape(name)}</B></TD><TD>(.*?)</TD></TR>", self.page)
        return found.group(1) if found else None


def submit(base_url: str, ref: str, fields: dict) -> Answer:
    """Posts the form with a Referer from the site itself, as a browser would."""
    host = urllib.parse.urlsplit(base_url)
    body = urllib.parse.urlencode({"ref": ref, **fields})
    headers = {"Content-Type": "application/x-www-form-urlencoded", "Referer": f"{base_url}/index.html"}
    started = time.monotonic()
    connection = http.client.HTTPConnection(host.hostname, host.port, timeout=TIMEOUT_SECONDS)
    try:
        connection.request("POST", "/cgi-bin/formgate", body, headers)
        response = connection.getresponse()
        page = response.read().decode("latin-1")
        return Answer(ref, response.status, page, time.monotonic() - started)
    finally:
        connection.close()
