#!/usr/bin/python3
"""setup --unattended as a script or a site's installer runs it: the same installation without
dialogs, messages on standard output, failures in the exit status."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installed_tree import check_installation, payload_sources  # noqa: E402

BIN_DIR = os.environ["SETUP_BIN_DIR"]
SOURCE_DIR = os.environ["SETUP_SOURCE_DIR"]
SMTP = "mail.example.test:2525"
RECIPIENT = "forms@example.test"


class UnattendedSetupTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="setup-unattended-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.exe_dir = os.path.join(self.root, "cgi", "QPLite")
        self.samples_dir = os.path.join(self.root, "www", "Samples")
        os.makedirs(os.path.join(self.root, "cgi"))
        os.makedirs(os.path.join(self.root, "www"))

    def run_setup(self, *args, bin_dir=BIN_DIR, env=None, settings=True, exe_dir="cgi", samples_dir="www/"):
        """env replaces the default TMP setting; the environment holds nothing else but PATH."""
        command = [os.path.join(bin_dir, "setup")]
        if settings:
            command += ["--unattended", "--exe-dir", exe_dir, "--samples-dir", samples_dir, "--smtp", SMTP,
                        "--recipient", RECIPIENT, "--accept-license"]
        environment = {"PATH": "/usr/bin:/bin"}
        environment.update(env if env is not None else {"TMP": os.path.join(self.root, "tmp")})
        return subprocess.run(command + list(args), cwd=self.root, env=environment, capture_output=True,
                              text=True, timeout=120, stdin=subprocess.DEVNULL)

    def test_installs_everything_and_reports_on_standard_output(self):
        result = self.run_setup()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        check_installation(self, self.exe_dir, self.samples_dir, BIN_DIR, SOURCE_DIR, SMTP, RECIPIENT)
        self.assertIn(f"Extracting 'README.TXT' to '{self.exe_dir}/'...", result.stdout)
        self.assertIn("Installation has been successfully completed!", result.stdout)
        self.assertIn(f"Read-me: {self.exe_dir}/README.TXT", result.stdout)
        self.assertTrue(os.path.isdir(os.path.join(self.root, "tmp")))
        # The installed program finds the settings next to itself, wherever it is started.
        answer = subprocess.run([os.path.join(self.exe_dir, "formgate")], cwd=self.root, capture_output=True,
                                text=True, timeout=30, env={"PATH": "/usr/bin:/bin", "REQUEST_METHOD": "GET",
                                                             "QUERY_STRING": "name=Jo&DEBUG_VARIABLES=1"})
        self.assertIn(f"[RECIPIENT] = {RECIPIENT}", answer.stdout)

    def test_readme_lists_every_setting_and_formgate_is_stripped(self):
        result = self.run_setup()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as readme:
            section = readme.read().split("## Settings: `QUILPT.ini`\n", 1)[1].split("\n## ", 1)[0]
        rows = [line.split("|") for line in section.splitlines() if line.startswith("| `")]
        with open(os.path.join(self.exe_dir, "README.TXT"), encoding="ascii") as installed:
            text = installed.read()
        self.assertGreater(len(rows), 30)
        for row in rows:
            key = row[1].strip().strip("`")
            self.assertRegex(text, rf"\n  {key} +\S", f"README.TXT lacks {key}")
        # The whole Apache block: the one line alone gets 403.
        for line in ('ScriptAlias "/cgi-bin/formgate" "/path/to/QPLite/formgate"', '<Directory "/path/to/QPLite">',
                     "Require all granted", "</Directory>"):
            self.assertIn(line, text)
        sections = subprocess.run(["readelf", "-S", os.path.join(self.exe_dir, "formgate")], capture_output=True,
                                  text=True, check=True).stdout
        self.assertNotIn(".debug_", sections, "the installed formgate carries debug information")

    def test_takes_no_longer_than_its_writes(self):
        # A scripted installation with nothing to wait for: no pause between writes, no hold at the end.
        started = time.monotonic()
        result = self.run_setup()
        elapsed = time.monotonic() - started
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertLess(elapsed, 5, f"setup --unattended took {elapsed:.1f} s")

    def test_directories_it_makes_are_writable_by_the_owner_only(self):
        # 0755 even under umask 0: nobody else may plant links where setup installs.
        umask = os.umask(0)
        try:
            result = self.run_setup()
        finally:
            os.umask(umask)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        templates = os.path.join(self.exe_dir, "Harlon", "Templates")
        for directory in (self.exe_dir, self.samples_dir, os.path.dirname(templates), templates,
                          os.path.join(templates, "Mailer"), os.path.join(templates, "Parcelry")):
            self.assertEqual(os.stat(directory).st_mode & 0o777, 0o755, directory)

    def bin_dir_with(self, main_cabinets=("QPLITE.CAB",)):
        """A program directory of its own holding setup, Samples.cab and the given main cabinets."""
        bin_dir = os.path.join(self.root, "bin")
        os.makedirs(bin_dir, exist_ok=True)
        for name in ("setup", "Samples.cab", *main_cabinets):
            shutil.copy2(os.path.join(BIN_DIR, name), bin_dir)
        return bin_dir

    def stop_message(self, result):
        """What setup said instead of the success message: the failure's lines on standard output."""
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertNotIn("successfully completed", result.stdout)
        self.assertNotIn("Read-me:", result.stdout)
        marker = "Setup could not install every file, so the installation is not complete:"
        self.assertIn(marker, result.stdout)
        return result.stdout[result.stdout.index(marker):]

    def test_reinstall_keeps_the_owners_settings_and_changed_files(self):
        first = self.run_setup()
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        ini_path = os.path.join(self.exe_dir, "QUILPT.INI")
        owner_ini = ("; edited by the owner\r\n[Quillpost]\r\nsmtp = old.example.test\r\nReferers=www.example.test\r\n"
                     "AllowedRecipients=@example.test\r\nReceiptNumber=41\r\n\r\n[Other]\r\nDefaultRecipient=keep\r\n")
        with open(ini_path, "w", newline="") as ini:
            ini.write(owner_ini)
        os.chmod(ini_path, 0o640)
        template = os.path.join(self.exe_dir, "Harlon", "Templates", "Mailer", "thanks.htm")
        with open(template, "w") as edited:
            edited.write("<p>Our own thanks</p>\n")

        result = self.run_setup()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # Every line stays; SMTP gets its new value in place, DefaultRecipient joins the section.
        expected = owner_ini.replace("smtp = old.example.test", f"smtp ={SMTP}").replace(
            "ReceiptNumber=41\r\n", f"ReceiptNumber=41\r\nDefaultRecipient={RECIPIENT}\r\n")
        check_installation(self, self.exe_dir, self.samples_dir, BIN_DIR, SOURCE_DIR, SMTP, RECIPIENT, ini=expected)
        self.assertEqual(os.stat(ini_path).st_mode & 0o777, 0o640)
        with open(template + ".old") as kept:
            self.assertEqual(kept.read(), "<p>Our own thanks</p>\n")
        self.assertIn("were kept beside them:\n" + template + ".old\n", result.stdout)
        self.assertFalse(os.path.exists(os.path.join(self.exe_dir, "README.TXT.old")), "an unchanged file was kept")

    def test_planted_link_at_the_ini_file_is_not_written_through(self):
        os.makedirs(self.exe_dir)
        victim = os.path.join(self.root, "victim.conf")
        with open(victim, "w") as target:
            target.write("root-only\n")
        os.symlink(victim, os.path.join(self.exe_dir, "QUILPT.INI"))
        result = self.run_setup()
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("could not be written (it is a symbolic link", result.stdout)
        with open(victim) as target:
            self.assertEqual(target.read(), "root-only\n")
        self.assertTrue(os.path.islink(os.path.join(self.exe_dir, "QUILPT.INI")))

    def test_missing_folders_above_the_directories_are_created(self):
        deep = os.path.join(self.root, "srv", "quillpost")
        result = self.run_setup(exe_dir=deep, samples_dir="new/www")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        check_installation(self, os.path.join(deep, "QPLite"), os.path.join(self.root, "new", "www", "Samples"),
                           BIN_DIR, SOURCE_DIR, SMTP, RECIPIENT)
        self.assertNotIn("already exists", result.stdout)

    def test_temporary_directory_comes_from_tmp_then_temp(self):
        for env, created in [({"TMP": "t1", "TEMP": "t2"}, "t1"), ({"TEMP": "t2"}, "t2")]:
            with self.subTest(env=env):
                result = self.run_setup(env=env)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertTrue(os.path.isdir(os.path.join(self.root, created)))

    def test_missing_cabinet_goes_on_to_the_settings_and_fails_with_the_cause(self):
        result = self.run_setup(bin_dir=self.bin_dir_with(main_cabinets=()))
        message = self.stop_message(result)
        self.assertIn("QPLITE.CAB could not be extracted: ", message)
        self.assertIn("(cabinet error 1)", message)
        self.assertIn("Done...", result.stdout)
        self.assertTrue(os.path.isfile(os.path.join(self.samples_dir, "contact.html")))
        with open(os.path.join(self.exe_dir, "QUILPT.INI")) as ini:
            self.assertEqual(ini.read(), f"[Quillpost]\nSMTP={SMTP}\nDefaultRecipient={RECIPIENT}\n")

    def test_damaged_cabinet_names_the_file_and_the_readers_error(self):
        bin_dir = self.bin_dir_with()
        cabinet = os.path.join(bin_dir, "QPLITE.CAB")
        # formgate is the cabinet's first file: the middle of its share of the compressed data,
        # whatever its size against the modules and texts packed after it.
        formgate = payload_sources(BIN_DIR, SOURCE_DIR)[0]["formgate"]
        packed = sum(os.path.getsize(os.path.join(directory, name))
                     for directory, _, names in os.walk(os.path.dirname(formgate)) for name in names)
        middle = os.path.getsize(cabinet) * os.path.getsize(formgate) // (2 * packed)
        with open(cabinet, "r+b") as damaged:
            damaged.seek(middle)
            damaged.write(b"\x55" * 256)
        message = self.stop_message(self.run_setup(bin_dir=bin_dir))
        self.assertIn("'formgate' could not be extracted from QPLITE.CAB: ", message)
        self.assertRegex(message, r"\(cabinet error (4|7)\)")
        self.assertTrue(os.path.isfile(os.path.join(self.samples_dir, "index.html")), "samples not extracted")

    def test_missing_next_cabinet_is_named_as_the_cause(self):
        bin_dir = self.bin_dir_with(main_cabinets=())
        main, _ = payload_sources(BIN_DIR, SOURCE_DIR)
        stage = os.path.join(self.root, "stage")
        for name, source in main.items():
            os.makedirs(os.path.dirname(os.path.join(stage, name)), exist_ok=True)
            shutil.copy2(source, os.path.join(stage, name))
        subprocess.run([os.path.join(BIN_DIR, "cabwriter"), "-s", "65536", "-C", stage, "-o",
                        os.path.join(bin_dir, "QPLITE.CAB"), *main], check=True)
        os.remove(os.path.join(bin_dir, "QPLITE2.CAB"))
        message = self.stop_message(self.run_setup(bin_dir=bin_dir))
        self.assertIn("QPLITE2.CAB", message)
        self.assertNotIn("could not be created", message)

    def test_directory_that_cannot_be_created_fails_with_the_message(self):
        # A plain file where a directory must go, at each level setup creates: the failing path is
        # the file itself, with the system's text for the error.
        cases = [
            ("executables directory itself", "exe/QPLite", "exe"),
            ("folder above the executables directory", "plain-file", "plain-file"),
            ("two levels above it", "plain-file", "plain-file/deeper"),
            ("template directory", "cgi/QPLite/Harlon", "cgi"),
        ]
        for what, blocker, exe_dir in cases:
            with self.subTest(what):
                blocker = os.path.join(self.root, blocker)
                os.makedirs(os.path.dirname(blocker), exist_ok=True)
                with open(blocker, "w"):
                    pass
                result = self.run_setup(exe_dir=exe_dir)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(f"Error Creating '{blocker}'!\nNot a directory [Error Code: 20]", result.stdout)
                self.assertNotIn("Extracting", result.stdout)
                self.assertNotIn("successfully completed", result.stdout)

    def test_command_line_mistakes_are_usage_errors(self):
        settings = ["--samples-dir", "b", "--smtp", "c", "--recipient", "d"]
        cases = [
            (["--unattended", "--exe-dir", "a", *settings], "--unattended needs --accept-license"),
            (["--unattended", "--accept-license", "--exe-dir", "a"], "--unattended needs --samples-dir"),
            (["--smtp", "host"], "the settings options need --unattended"),
            (["--exe-dir"], "--exe-dir needs a value"),
            # A value option does not take the next flag as its value.
            (["--unattended", *settings, "--exe-dir", "--accept-license"],
             "--exe-dir needs a value before '--accept-license'"),
            (["--unattended", "--accept-license", "--exe-dir", "a", *settings, "--smtp=other"],
             "--smtp is given more than once"),
            (["--unattended", "--unattended"], "--unattended is given more than once"),
            # A line break would add a key to QUILPT.INI.
            (["--unattended", "--accept-license", "--exe-dir", "cgi", "--samples-dir", "www", "--recipient", "d",
              "--smtp", "mail.example.test\nReferers=evil.example"], "--smtp: the value holds a control character"),
            (["--unattended", "--accept-license", "--exe-dir", "cgi", "--samples-dir", "www", "--smtp", "c",
              "--recipient=a@example.test\rAllowedRecipients=@evil.example"],
             "--recipient: the value holds a control character"),
            (["--frobnicate"], "unknown option '--frobnicate'"),
            ([], "the interactive installer needs a terminal"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.run_setup(*args, settings=False)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.exe_dir), "a refused command line installed something")

    def test_values_may_follow_an_equals_sign(self):
        result = self.run_setup("--unattended", "--accept-license", "--exe-dir=cgi", "--samples-dir=www",
                                f"--smtp={SMTP}", f"--recipient={RECIPIENT}", settings=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        check_installation(self, self.exe_dir, self.samples_dir, BIN_DIR, SOURCE_DIR, SMTP, RECIPIENT)

    def test_help_describes_both_modes(self):
        result = self.run_setup("--help", settings=False)
        self.assertEqual(result.returncode, 0)
        for text in ("--unattended", "--exe-dir DIR", "--accept-license", "Without options setup runs in the terminal"):
            self.assertIn(text, result.stdout)


if __name__ == "__main__":
    unittest.main()
