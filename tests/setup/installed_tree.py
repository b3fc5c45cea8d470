"""What a finished installation must look like: the directories, every payload file byte for byte
with the time stamp its cabinet gave it, and QUILPT.INI (by default the three lines of a first
installation). The main cabinet's files are compared with its stage in the build tree, where the
programs are stripped and README.TXT is made from README.md's settings table."""
import filecmp
import os

MAIN_FILES = ["README.TXT", "Harlon/Templates/Mailer/thanks.htm", "Harlon/Templates/Parcelry/order_thanks.htm"]
SAMPLE_FILES = ["index.html", "contact.html", "order.html", "upload.html"]
TEMPLATE_DIRS = ["Harlon", "Harlon/Templates", "Harlon/Templates/Mailer", "Harlon/Templates/Parcelry"]


def payload_sources(bin_dir: str, source_dir: str) -> tuple[dict[str, str], dict[str, str]]:
    """Installed name -> source file, for the main cabinet and the samples cabinet."""
    stage = os.path.join(os.path.dirname(os.path.abspath(bin_dir)), "setup", "payload", "stage", "main")
    main = {name: os.path.join(stage, name) for name in MAIN_FILES + ["formgate"]}
    samples = {name: os.path.join(source_dir, "setup", "payload", "samples", name) for name in SAMPLE_FILES}
    return main, samples


def dos_time(seconds: float) -> int:
    """The time a cabinet keeps: whole seconds, rounded down to an even number."""
    return int(seconds) // 2 * 2


def check_files(test, target: str, sources: dict[str, str]) -> None:
    for name, source in sources.items():
        installed = os.path.join(target, name)
        test.assertTrue(os.path.isfile(installed), f"{installed} was not extracted")
        test.assertTrue(filecmp.cmp(installed, source, shallow=False), f"{installed} differs from {source}")
        test.assertEqual(int(os.stat(installed).st_mtime), dos_time(os.stat(source).st_mtime),
                         f"{installed} lacks the time stamp of its cabinet")


def fresh_ini(smtp: str, recipient: str) -> str:
    return f"[Quillpost]\nSMTP={smtp}\nDefaultRecipient={recipient}\n"


def check_installation(test, exe_dir: str, samples_dir: str, bin_dir: str, source_dir: str,
                       smtp: str, recipient: str, ini: str | None = None) -> None:
    main, samples = payload_sources(bin_dir, source_dir)
    for directory in TEMPLATE_DIRS:
        test.assertTrue(os.path.isdir(os.path.join(exe_dir, directory)), f"{directory} missing")
    check_files(test, exe_dir, main)
    check_files(test, samples_dir, samples)
    test.assertTrue(os.access(os.path.join(exe_dir, "formgate"), os.X_OK), "formgate is not executable")
    with open(os.path.join(exe_dir, "QUILPT.INI"), encoding="latin-1", newline="") as ini_file:
        test.assertEqual(ini_file.read(), ini if ini is not None else fresh_ini(smtp, recipient))
