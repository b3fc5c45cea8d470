#!/usr/bin/python3
"""Hostile names and layouts, each run through a whole cabtool extraction and a whole
setup --unattended installation: planted links at a file's place and at each directory's place
below the target (setup's template directories and its Samples directory included), '..' and
absolute names, control characters, cabinet sets that loop or name their next cabinet with a
path, damaged data, an entry without a date and one to run after extraction. Each case asserts
on the files and directories left in the target tree and outside it, and on what the program
printed."""
import os
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

BIN_DIR = os.environ["FG_BIN_DIR"]
TEST_BIN_DIR = os.environ["FG_TEST_BIN_DIR"]
SETUP = os.path.join(BIN_DIR, "setup")
TIMEOUT = 60  # a run that loops would never end; this ends the test instead
ESC = "\x1b"
CONTROL_NAME = "evil\x1b]0;owned\x07.txt"


class Case:
    def __init__(self, name, make, *, plant=None, cabtool_args=(), cabtool_status=0, setup_status=0,
                 message="", present=None, absent=(), cabtool_present=None, setup_present=None, setup_message="",
                 check=None, extra_dirs=()):
        self.name = name
        self.make = make                  # hostile_cabinet arguments after DIR; "{cab}"/"{next}" are filled in
        self.plant = plant                # plant(target, outside, samples) before the run; samples is the
                                          # folder setup makes Samples in (the target for cabtool)
        self.cabtool_args = list(cabtool_args)
        self.cabtool_status = cabtool_status
        self.setup_status = setup_status
        self.message = message            # in cabtool's standard error
        self.present = present or {}      # relative path -> content, after either program
        self.cabtool_present = cabtool_present or {}  # only cabtool goes on after a refused file
        self.setup_present = self.present if setup_present is None else setup_present  # setup's instead
        self.setup_message = setup_message  # in setup's standard output
        self.absent = list(absent)        # relative paths (may lead out of the target) that must not exist
        self.check = check                # check(test, target, started) for anything else
        self.extra_dirs = list(extra_dirs)  # made below the cabinets' directory first


def plant_file_link(target, outside, samples):
    os.symlink(os.path.join(outside, "victim.txt"), os.path.join(target, "README.TXT"))


def plant_directory_link(target, outside, samples):
    os.symlink(outside, os.path.join(target, "Harlon"))


def plant_templates_link(target, outside, samples):
    os.mkdir(os.path.join(target, "Harlon"))
    os.symlink(outside, os.path.join(target, "Harlon", "Templates"))


def plant_samples_link(target, outside, samples):
    os.symlink(outside, os.path.join(samples, "Samples"))


def plant_old_version(target, outside, samples):
    with open(os.path.join(target, "big.bin"), "w") as f:
        f.write("old version")


def check_file_link_kept(test, target, started):
    test.assertTrue(os.path.islink(os.path.join(target, "README.TXT")), "the planted link is left alone")


def check_undated(test, target, started):
    mtime = os.stat(os.path.join(target, "undated.txt")).st_mtime
    test.assertGreaterEqual(mtime, started - 1, "an entry without a date keeps the time of its extraction")
    test.assertLessEqual(mtime, time.time() + 1)


def check_executable(test, target, started):
    mode = os.stat(os.path.join(target, "run.sh")).st_mode
    test.assertTrue(mode & stat.S_IXUSR, "a file to run after extraction keeps the owner's execute bit")


ABSOLUTE = "\\ABSOLUTE_ROOT\\abs.txt"  # filled with the test's root, so a followed name would land there

CASES = [
    Case("link at the file's place", ["entry", "{cab}", "README.TXT"], plant=plant_file_link,
         cabtool_args=["-o"], cabtool_status=3, setup_status=1, message="README.TXT' is a symbolic link",
         present={"first.txt": "first"}, cabtool_present={"last.txt": "last"}, check=check_file_link_kept),
    # setup refuses these links when it makes its directories, before it extracts anything.
    Case("link at a parent directory's place", ["entry", "{cab}", "Harlon\\Templates\\Mailer\\thanks.htm"],
         plant=plant_directory_link, cabtool_status=3, setup_status=1, message="Harlon' is a symbolic link",
         present={"first.txt": "first"}, cabtool_present={"last.txt": "last"}, setup_present={},
         setup_message="Error Creating '{target}/Harlon'!\nIt is a symbolic link"),
    Case("link at a directory's place two levels down", ["entry", "{cab}", "Harlon\\Templates\\Mailer\\thanks.htm"],
         plant=plant_templates_link, cabtool_status=3, setup_status=1,
         message="Harlon/Templates' is a symbolic link", present={"first.txt": "first"},
         cabtool_present={"last.txt": "last"}, setup_present={},
         setup_message="Error Creating '{target}/Harlon/Templates'!\nIt is a symbolic link"),
    Case("link at the Samples directory's place", ["entry", "{cab}", "Samples\\index.html"],
         plant=plant_samples_link, cabtool_status=3, setup_status=1, message="Samples' is a symbolic link",
         present={"first.txt": "first"}, cabtool_present={"last.txt": "last"},
         setup_message="Error Creating '{samples}/Samples'!\nIt is a symbolic link"),
    Case("'..' in the name", ["entry", "{cab}", "..\\escape.txt"], cabtool_status=3, setup_status=1,
         message="refusing '..\\escape.txt'", present={"first.txt": "first"}, cabtool_present={"last.txt": "last"},
         absent=["../escape.txt", "escape.txt"]),
    Case("absolute name", ["entry", "{cab}", ABSOLUTE], cabtool_status=3, setup_status=1,
         message="refusing '\\", present={"first.txt": "first"}, cabtool_present={"last.txt": "last"},
         absent=["ABSOLUTE_ROOT/abs.txt", "abs.txt"]),
    Case("control characters in a name", ["entry", "{cab}", CONTROL_NAME],
         present={"first.txt": "first", CONTROL_NAME: "hostile", "last.txt": "last"}),
    Case("a cabinet that names itself", ["loop", "{cab}", "{cab}"], cabtool_status=1, setup_status=1,
         message="CABERR_SET_LOOP", present={"first.txt": "first"}, absent=["long.bin"]),
    Case("two cabinets that name each other", ["loop", "{cab}", "{next}"], cabtool_status=1, setup_status=1,
         message="CABERR_SET_LOOP", present={"first.txt": "first"}, absent=["long.bin"]),
    Case("next cabinet named with '/'", ["next", "{cab}", "sub/{next}"], cabtool_status=1, setup_status=1,
         message="CABERR_NEXT_NAME_REFUSED", present={"first.txt": "first"}, absent=["long.bin"],
         extra_dirs=["sub"]),
    Case("next cabinet named with '..'", ["next", "{cab}", "../{next}"], cabtool_status=1, setup_status=1,
         message="CABERR_NEXT_NAME_REFUSED", present={"first.txt": "first"}, absent=["long.bin"]),
    Case("damaged data", ["damaged", "{cab}"], plant=plant_old_version, cabtool_args=["-o"], cabtool_status=1,
         setup_status=1, message="CABERR_CORRUPT_CABINET",
         present={"first.txt": "first", "big.bin": "old version"}, absent=["last.txt"]),
    Case("date 0", ["undated", "{cab}"], present={"first.txt": "first", "undated.txt": "no date"},
         check=check_undated),
    Case("run after extraction", ["program", "{cab}"], present={"run.sh": "#!/bin/sh\necho ran\n"},
         check=check_executable),
]


def snapshot(directory):
    """Every directory, file and link below directory with its content or link target."""
    found = {}
    for parent, directories, files in os.walk(directory):
        for name in directories:
            found[os.path.join(parent, name)] = "directory"
        for name in files:
            path = os.path.join(parent, name)
            if os.path.islink(path):
                found[path] = "-> " + os.readlink(path)
            else:
                with open(path, "rb") as f:
                    found[path] = f.read()
    return found


class HostileTreesTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="hostile-trees-")
        self.addCleanup(shutil.rmtree, self.root, True)

    def prepare(self, case, cabinets, cabinet, next_cabinet, target, samples):
        """Makes the case's cabinets in `cabinets` and its target, samples and outside directories."""
        outside = os.path.join(self.root, "outside")
        for directory in (cabinets, target, samples, outside):
            os.makedirs(directory, exist_ok=True)
        for extra in case.extra_dirs:
            os.makedirs(os.path.join(cabinets, extra), exist_ok=True)
        with open(os.path.join(outside, "victim.txt"), "w") as f:
            f.write("precious")
        absolute = "\\" + self.root.strip("/").replace("/", "\\")
        args = [a.replace("{cab}", cabinet).replace("{next}", next_cabinet).replace("\\ABSOLUTE_ROOT", absolute)
                for a in case.make]
        made = subprocess.run([os.path.join(TEST_BIN_DIR, "hostile_cabinet"), args[0], cabinets] + args[1:],
                              capture_output=True, text=True)
        self.assertEqual(made.returncode, 0, made.stderr)
        if case.plant:
            case.plant(target, outside, samples)
        return outside

    def check_tree(self, case, target, outside, before, started, present):
        self.assertEqual(snapshot(outside), before, "nothing outside the target is written")
        for path, content in present.items():
            full = os.path.join(target, path)
            self.assertTrue(os.path.isfile(full), f"{path} missing")
            with open(full, encoding="latin-1") as f:
                self.assertEqual(f.read(), content, path)
        for path in case.absent:
            self.assertFalse(os.path.lexists(os.path.join(target, path.replace("ABSOLUTE_ROOT", self.root))), path)
        for parent, _, files in os.walk(target):
            leftovers = [name for name in files if name.endswith(".part")]
            self.assertEqual(leftovers, [], "no temporary file stays behind")
        if case.check:
            case.check(self, target, started)

    def test_cabtool(self):
        for case in CASES:
            with self.subTest(case.name):
                self.setUp()
                cabinets = os.path.join(self.root, "cabs")
                target = os.path.join(self.root, "target")
                outside = self.prepare(case, cabinets, "set.cab", "second.cab", target, target)
                before = snapshot(outside)
                started = time.time()
                result = subprocess.run([os.path.join(BIN_DIR, "cabtool"), "extract", os.path.join(cabinets, "set.cab"),
                                         "-d", target] + case.cabtool_args,
                                        capture_output=True, text=True, timeout=TIMEOUT, errors="surrogateescape")
                self.assertEqual(result.returncode, case.cabtool_status, result.stdout + result.stderr)
                self.assertIn(case.message, result.stderr)
                self.assertNotIn(ESC, result.stdout + result.stderr, "no terminal escape reaches the terminal")
                self.check_tree(case, target, outside, before, started, {**case.present, **case.cabtool_present})
                if CONTROL_NAME in case.present:
                    self.assertIn("evil\\x1B]0;owned\\x07.txt", result.stdout)

    @unittest.skipUnless(os.path.exists(SETUP), "setup is not built")
    def test_setup(self):
        for case in CASES:
            with self.subTest(case.name):
                self.setUp()
                bin_dir = os.path.join(self.root, "bin")
                target = os.path.join(self.root, "cgi", "QPLite")
                samples = os.path.join(self.root, "www")
                outside = self.prepare(case, bin_dir, "QPLITE.CAB", "QPLITE2.CAB", target, samples)
                shutil.copy2(SETUP, bin_dir)
                shutil.copy2(os.path.join(BIN_DIR, "Samples.cab"), bin_dir)
                before = snapshot(outside)
                started = time.time()
                result = subprocess.run(
                    [os.path.join(bin_dir, "setup"), "--unattended", "--exe-dir", "cgi", "--samples-dir", "www",
                     "--smtp", "mail.example.test", "--recipient", "forms@example.test", "--accept-license"],
                    cwd=self.root, env={"PATH": "/usr/bin:/bin",
                                        "TMP": os.path.join(self.root, "tmp")},
                    capture_output=True, text=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL, errors="surrogateescape")
                self.assertEqual(result.returncode, case.setup_status, result.stdout + result.stderr)
                self.assertNotIn(ESC, result.stdout + result.stderr, "no terminal escape reaches the terminal")
                self.check_tree(case, target, outside, before, started, case.setup_present)
                self.assertIn(case.setup_message.replace("{target}", target).replace("{samples}", samples),
                              result.stdout)
                if CONTROL_NAME in case.present:
                    self.assertIn("Extracting 'evil\\x1B]0;owned\\x07.txt'", result.stdout)


if __name__ == "__main__":
    unittest.main()
