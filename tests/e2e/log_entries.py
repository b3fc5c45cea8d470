"""Splits formgate's log file into its entries: "[mm/dd/yy|hh:mm:ss|pid] message"."""
import re
from pathlib import Path

ENTRY_START = re.compile(r"\[\d\d/\d\d/\d\d\|\d\d:\d\d:\d\d\|(\d{5,})\] ")


def read_entries(log: Path) -> list[tuple[int, str]]:
    """(pid, message) of every entry, in file order. Raises ValueError when the file does not begin
    with an entry, which is how a torn or interleaved write would show."""
    text = log.read_text(errors="replace") if log.exists() else ""
    starts = list(ENTRY_START.finditer(text))
    if text and (not starts or starts[0].start() != 0):
        raise ValueError(f"{log} does not begin with a log entry: {text[:80]!r}")
    ends = [m.start() for m in starts[1:]] + [len(text)]
    return [(int(m.group(1)), text[m.end():end]) for m, end in zip(starts, ends)]


def count(entries: list[tuple[int, str]], message: str) -> int:
    return sum(1 for _, text in entries if text.startswith(message))
