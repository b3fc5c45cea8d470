#!/usr/bin/python3
"""Makes the README.TXT that setup installs: README.TXT.in with its @SETTINGS@ line replaced by
README.md's settings table ("## Settings: `QUILPT.ini`"), each key with its default and meaning
as plain text, so the two never disagree.
Usage: readme_txt.py README.md README.TXT.in OUTPUT
"""
import re
import sys
import textwrap

HEADING = "## Settings: `QUILPT.ini`\n"
KEY_WIDTH = 26
LINE_WIDTH = 70


def plain(markdown: str) -> str:
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", markdown)  # links keep their text
    return text.replace("`", "").replace("\\|", "|").replace("×", "x").strip()


def settings_rows(readme: str) -> list:
    section = readme.split(HEADING, 1)[1].split("\n## ", 1)[0]
    rows = []
    for line in section.splitlines():
        if not line.startswith("| `"):
            continue
        cells = [cell.strip() for cell in re.split(r"(?<!\\)\|", line)[1:-1]]
        rows.append((plain(cells[0]), plain(cells[1]), plain(cells[2])))
    return rows


def settings_text(rows: list) -> str:
    blocks = []
    for key, default, meaning in rows:
        head = f"  {key}"
        body = textwrap.wrap(f"{meaning} (default: {default})", LINE_WIDTH - KEY_WIDTH - 1,
                             break_on_hyphens=False)
        if len(head) >= KEY_WIDTH:
            lines = [head] + [" " * (KEY_WIDTH + 1) + piece for piece in body]
        else:
            lines = [head.ljust(KEY_WIDTH) + " " + body[0]] + [" " * (KEY_WIDTH + 1) + piece for piece in body[1:]]
        blocks.append("\n".join(lines))
    return "\n".join(blocks)


def main() -> int:
    readme_path, template_path, output_path = sys.argv[1:4]
    with open(readme_path, encoding="utf-8") as readme, open(template_path, encoding="utf-8") as template:
        text = template.read().replace("@SETTINGS@", settings_text(settings_rows(readme.read())))
    # The installed read-me is plain ASCII, as the rest of the payload's texts.
    with open(output_path, "w", encoding="ascii", errors="replace", newline="\n") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
