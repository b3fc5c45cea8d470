#!/usr/bin/python3
"""The manual pages say what exists: every option that a program's --help names is in its page,
every setting and form directive of README's tables is in formgate(8), README's settings
table names exactly the keys of kKnownSettings (formgate/request/settings.h), and README and
formgate(8) list exactly the keys kKnownSettings lets a [Form NAME] section set (PerForm).
Usage: man_pages_match.py BIN_DIR MAN_DIR README
"""
import re
import subprocess
import sys
from pathlib import Path

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")
failures = []


def page_text(page: Path) -> str:
    """The roff source as a reader sees the words: escaped hyphens plain, font changes gone."""
    text = page.read_text().replace("\\-", "-").replace("\\%", "")
    return re.sub(r"\\f[BIRP]", "", text)


def check_options(program: Path, page: Path) -> None:
    if not program.exists():
        print(f"--    {program.name} is not built; its options are not compared")
        return
    shown = subprocess.run([str(program), "--help"], capture_output=True, text=True, timeout=30)
    options = sorted(set(OPTION.findall(shown.stdout + shown.stderr)))
    text = page_text(page)
    missing = [o for o in options if not re.search(rf"(?<![\w-]){re.escape(o)}(?![\w-])", text)]
    print(("FAIL  " if missing else "ok    ") + f"{page.name} names the {len(options)} options of {program.name} --help"
          + (f"; missing {', '.join(missing)}" if missing else ""))
    if missing or not options:
        failures.append(page.name)


def readme_table_names(readme: str, heading: str) -> list:
    section = readme.split(f"## {heading}\n", 1)[1].split("\n## ", 1)[0]
    rows = [line.split("|")[1] for line in section.splitlines() if line.startswith("| `")]
    return [name for row in rows for name in re.findall(r"`([^`]+)`", row)]


def check_readme(readme_path: Path, page: Path) -> None:
    readme = readme_path.read_text()
    text = page_text(page)
    for heading, pattern in (("Settings: `QUILPT.ini`", r"^\.BI? {0}="), ("Form directives", r"^\.BR? .*\b{0}\b")):
        names = readme_table_names(readme, heading)
        missing = [n for n in names if not re.search(pattern.format(re.escape(n)), text, re.M)]
        print(("FAIL  " if missing or not names else "ok    ")
              + f"{page.name} describes the {len(names)} names of README's table \"{heading}\""
              + (f"; missing {', '.join(missing)}" if missing else ""))
        if missing or not names:
            failures.append(heading)


def check_known_settings(readme_path: Path) -> None:
    header = (readme_path.parent / "formgate/request/settings.h").read_text()
    table = header.split("kKnownSettings[] = {", 1)[1].split("\n};", 1)[0]
    known = set(re.findall(r'^\s*(?:\w+\()?\{"(\w+)"', table, re.M))
    listed = set(readme_table_names(readme_path.read_text(), "Settings: `QUILPT.ini`"))
    differ = sorted(known ^ listed)
    print(("FAIL  " if differ or not known else "ok    ")
          + f"README's settings table names the {len(known)} keys of kKnownSettings"
          + (f"; only in one of them: {', '.join(differ)}" if differ else ""))
    if differ or not known:
        failures.append("kKnownSettings")


def check_per_form_keys(readme_path: Path, page: Path) -> None:
    header = (readme_path.parent / "formgate/request/settings.h").read_text()
    table = header.split("kKnownSettings[] = {", 1)[1].split("\n};", 1)[0]
    known = re.findall(r'^\s*PerForm\(\{"(\w+)"', table, re.M)
    readme = readme_path.read_text()
    sentence = readme.split("A `[Form NAME]` section may set ", 1)[1].split(" for its form", 1)[0]
    # formgate(8): the settings named after "and the settings" in ALIASES AND FORM SECTIONS.
    section = page_text(page).split(".SH ALIASES AND FORM SECTIONS", 1)[1].split("\n.SH ", 1)[0]
    listing = section.split("and the settings\n", 1)[1].split("\nIts values", 1)[0]
    lists = {"README": re.findall(r"`(\w+)`", sentence), page.name: re.findall(r"^\.BR? (\w+)", listing, re.M)}
    for where, names in lists.items():
        differ = sorted(set(known) ^ set(names))
        print(("FAIL  " if differ or not known else "ok    ")
              + f"{where} lists the {len(known)} keys a form section may set (PerForm in kKnownSettings)"
              + (f"; only in one of them: {', '.join(differ)}" if differ else ""))
        if differ or not known:
            failures.append(f"per-form keys of {where}")


def main() -> int:
    bin_dir, man_dir, readme = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    for program, page in (("cabtool", "cabtool.1"), ("setup", "setup.8"), ("formgatectl", "formgatectl.8")):
        check_options(bin_dir / program, man_dir / page)
    check_readme(readme, man_dir / "formgate.8")
    check_known_settings(readme)
    check_per_form_keys(readme, man_dir / "formgate.8")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
