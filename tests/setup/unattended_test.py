#!/usr/bin/python3
"""setup --unattended as a script or a site's installer runs it: the same installation without
dialogs, messages on standard output, failures in the exit status."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installed_tree import check_installation  # noqa: E402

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

    def run_setup(self, *args, bin_dir=BIN_DIR, env=None, settings=True):
        """env replaces the default TMP setting; the environment holds nothing else but PATH."""
        command = [os.path.join(bin_dir, "setup")]
        if settings:
            command += ["--unattended", "--exe-dir", "cgi", "--samples-dir", "www/", "--smtp", SMTP,
                        "--recipient", RECIPIENT, "--accept-license"]
        environment = {"PATH": "/usr/bin:/bin", "SETUP_WRITE_PAUSE_MS": "0"}
        environment.update(env if env is not None else {"TMP": os.path.join(self.root, "tmp")})
        return subprocess.run(command + list(args), cwd=self.root, env=environment, capture_output=True,
                              text=True, timeout=120, stdin=subprocess.DEVNULL)

    def test_installs_everything_and_reports_on_standard_output(self):
        result = self.run_setup()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        check_installation(self, self.exe_dir, self.samples_dir, BIN_DIR, SOURCE_DIR, SMTP, RECIPIENT)
        self.assertIn(f"Extracting 'README.TXT' to '{self.exe_dir}/'...", result.stdout)
        self.assertIn("Installation has been successfully completed!", result.stdout)
        self.assertTrue(os.path.isdir(os.path.join(self.root, "tmp")))
        # The installed program finds the settings next to itself, wherever it is started.
        answer = subprocess.run([os.path.join(self.exe_dir, "formgate")], cwd=self.root, capture_output=True,
                                text=True, timeout=30, env={"PATH": "/usr/bin:/bin", "REQUEST_METHOD": "GET",
                                                             "QUERY_STRING": "name=Jo&DEBUG_VARIABLES=1"})
        self.assertIn(f"[RECIPIENT] = {RECIPIENT}", answer.stdout)

    def test_existing_installation_is_accepted_and_its_ini_replaced(self):
        os.makedirs(os.path.join(self.exe_dir, "Harlon"))
        with open(os.path.join(self.exe_dir, "QUILPT.INI"), "w") as ini:
            ini.write("[Quillpost]\nSMTP=old\nReceiptNumber=41\nLOG_LEVEL=15\n")
        result = self.run_setup()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(f"Directory '{self.exe_dir}' already exists!", result.stdout)
        check_installation(self, self.exe_dir, self.samples_dir, BIN_DIR, SOURCE_DIR, SMTP, RECIPIENT)

    def test_temporary_directory_comes_from_tmp_then_temp(self):
        for env, created in [({"TMP": "t1", "TEMP": "t2"}, "t1"), ({"TEMP": "t2"}, "t2")]:
            with self.subTest(env=env):
                result = self.run_setup(env=env)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertTrue(os.path.isdir(os.path.join(self.root, created)))

    def test_missing_cabinet_goes_on_to_the_settings_and_fails(self):
        bin_dir = os.path.join(self.root, "bin")
        os.mkdir(bin_dir)
        shutil.copy2(os.path.join(BIN_DIR, "setup"), bin_dir)
        shutil.copy2(os.path.join(BIN_DIR, "Samples.cab"), bin_dir)
        result = self.run_setup(bin_dir=bin_dir)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("'QPLITE.CAB' was not extracted completely: the cabinet file cannot be opened", result.stdout)
        self.assertIn("Done...", result.stdout)
        self.assertTrue(os.path.isfile(os.path.join(self.samples_dir, "contact.html")))
        with open(os.path.join(self.exe_dir, "QUILPT.INI")) as ini:
            self.assertEqual(ini.read(), f"[Quillpost]\nSMTP={SMTP}\nDefaultRecipient={RECIPIENT}\n")

    def test_directory_that_cannot_be_created_fails_with_the_message(self):
        blocked_template = os.path.join(self.root, "cgi", "QPLite", "Harlon")
        cases = [
            ("executables directory", os.path.join(self.root, "plain-file"), "plain-file",
             f"{self.root}/plain-file/QPLite"),
            ("template directory", blocked_template, "cgi", f"{blocked_template}/Templates"),
        ]
        for what, blocker, exe_dir, failing in cases:
            with self.subTest(what):
                os.makedirs(os.path.dirname(blocker), exist_ok=True)
                with open(blocker, "w"):
                    pass
                result = self.run_setup("--exe-dir", exe_dir)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(f"Error Creating '{failing}'!\n[Error Code: 20]", result.stdout)
                self.assertNotIn("Extracting", result.stdout)
                self.assertNotIn("successfully completed", result.stdout)

    def test_command_line_mistakes_are_usage_errors(self):
        cases = [
            (["--unattended", "--exe-dir", "a", "--samples-dir", "b", "--smtp", "c", "--recipient", "d"],
             "--unattended needs --accept-license"),
            (["--unattended", "--accept-license", "--exe-dir", "a"], "--unattended needs --samples-dir"),
            (["--smtp", "host"], "the settings options need --unattended"),
            (["--exe-dir"], "--exe-dir needs a value"),
            (["--frobnicate"], "unknown option '--frobnicate'"),
            ([], "the interactive installer needs a terminal"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.run_setup(*args, settings=False)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)

    def test_help_describes_both_modes(self):
        result = self.run_setup("--help", settings=False)
        self.assertEqual(result.returncode, 0)
        for text in ("--unattended", "--exe-dir DIR", "--accept-license", "Without options setup runs in the terminal"):
            self.assertIn(text, result.stdout)


if __name__ == "__main__":
    unittest.main()
