#!/usr/bin/python3
"""The interactive installer driven in a real terminal: keys go in through tmux, the screen is read
back, and the tree that setup leaves is checked afterwards."""
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installed_tree import check_installation, payload_sources  # noqa: E402
from tmux_session import TmuxSession  # noqa: E402

BIN_DIR = os.environ["SETUP_BIN_DIR"]
SOURCE_DIR = os.environ["SETUP_SOURCE_DIR"]
WEB = "web%s%d"  # percent signs must reach the messages unchanged
DOCS = "docs"
SMTP = "127.0.0.1:2525"
RECIPIENT = "forms@example.test"

CONFIRM = "Do you wish to unarchive Quillpost Lite now?"
LICENSE = "Quillpost Lite License Agreement"
DIRS = "Executables/Documentation Directory:"
CHOOSER = "Looking in:"
SETTINGS = "To complete installation, fill in the following to create the"
EXIT_QUESTION = "Setup is not complete.  Are you sure you want to cancel?"
STOPPED = "Setup could not install every file, so the installation is not complete:"
SUCCESS = "Installation has been successfully completed! Click OK to view the README file."


def field(text: str) -> str:
    """An edit field as the screen shows it: its text, then the underscores of the empty rest."""
    return f" {text}_"


class InteractiveRun:
    """One run of setup in a fresh tree whose current directory holds WEB and DOCS."""

    def __init__(self, test: unittest.TestCase):
        self.root = tempfile.mkdtemp(prefix="setup-ui-")
        test.addCleanup(shutil.rmtree, self.root, True)
        for name in (WEB, DOCS):
            os.mkdir(os.path.join(self.root, name))
        self.exe_dir = os.path.join(self.root, WEB, "QPLite")
        self.samples_dir = os.path.join(self.root, DOCS, "Samples")
        self.status_file = os.path.join(self.root, "status")
        setup = os.path.join(BIN_DIR, "setup")
        env = {"TMP": os.path.join(self.root, "tmp")}
        self.screen = TmuxSession(f"'{setup}'; echo $? > '{self.status_file}'", self.root, env, self.root)
        test.addCleanup(self.screen.close)

    def answer(self, question: str, yes: bool) -> str:
        shown = self.screen.wait_for(question)
        self.screen.send(*(["Enter"] if yes else ["Tab", "Enter"]))
        self.screen.wait_until_gone(question)
        return shown

    def start(self) -> None:
        self.answer(CONFIRM, yes=True)
        self.screen.wait_for(LICENSE)
        self.screen.send("Enter")
        self.screen.wait_for(DIRS)

    def choose(self, downs: int, folder: str) -> None:
        self.screen.wait_for(CHOOSER)
        self.screen.send(*["Down"] * downs)
        self.screen.wait_for(f" {os.path.join(self.root, folder)} ")  # the status line follows
        self.screen.send("Tab", "Enter")
        self.screen.wait_until_gone(CHOOSER)

    def choose_both(self) -> None:
        """From the first showing, where Choose (executables) has the focus."""
        self.screen.send("Enter")
        self.choose(3, WEB)  # ".", "..", DOCS, WEB
        self.screen.send("BTab", "Enter")  # Continue has the focus; the samples button is before it
        self.choose(2, DOCS)
        self.screen.wait_for(field(self.samples_dir))

    def press_continue(self, again: bool = False) -> None:
        """After a choice Continue has the focus; on a later showing the executables' Choose has it,
        followed by the samples field and its Choose."""
        self.screen.wait_for("<Continue>")
        self.screen.send(*(["Tab", "Tab", "Tab", "Enter"] if again else ["Enter"]))

    def settings(self) -> None:
        self.screen.wait_for(SETTINGS)
        self.screen.type(SMTP)
        self.screen.send("Tab")
        self.screen.type(RECIPIENT)
        self.screen.wait_for("<OK>")
        self.screen.send("Enter")

    def finish(self) -> None:
        self.answer(SUCCESS, yes=True)
        self.screen.wait_for("QUILLPOST LITE 1.01")
        self.screen.send("Enter")

    def exit_status(self, timeout: float = 20.0) -> int:
        deadline = time.monotonic() + timeout
        while True:
            if os.path.exists(self.status_file):
                with open(self.status_file) as status:
                    written = status.read().strip()
                if written:
                    return int(written)
            if time.monotonic() > deadline:
                raise AssertionError(f"setup did not end; the screen shows:\n{self.screen.screen()}")
            time.sleep(0.05)


class InteractiveSetupTest(unittest.TestCase):
    def check_installed(self, run: InteractiveRun) -> None:
        check_installation(self, run.exe_dir, run.samples_dir, BIN_DIR, SOURCE_DIR, SMTP, RECIPIENT)

    def complete(self, run: InteractiveRun) -> None:
        """From the end of the extraction: the settings, success and read-me, then the tree."""
        run.settings()
        run.finish()
        self.assertEqual(run.exit_status(), 0)
        self.check_installed(run)

    def test_main_path_installs_with_progress_and_shows_readme(self):
        run = InteractiveRun(self)
        run.start()
        run.choose_both()
        run.press_continue()
        # The extraction itself waits for nothing; the window holds each cabinet's end a moment.
        # The total is both cabinets' bytes and the position runs on into the samples: the bar is
        # full only after the second extraction.
        shown = run.screen.wait_for("Done...")
        self.assertIn("Extract", shown)
        self.assertNotIn("100%", shown)
        run.screen.wait_for("100%")
        self.complete(run)
        self.assertTrue(os.path.isdir(os.path.join(run.root, "tmp")), "TMP was not created")

    def test_no_at_start_ends_without_another_window(self):
        run = InteractiveRun(self)
        run.answer(CONFIRM, yes=False)
        self.assertEqual(run.exit_status(), 0)
        self.assertEqual(sorted(os.listdir(run.root)), sorted([WEB, DOCS, "status", "tmux.sock"]))

    def test_declined_license_ends(self):
        run = InteractiveRun(self)
        run.answer(CONFIRM, yes=True)
        run.screen.wait_for(LICENSE)
        run.screen.send("Escape")
        self.assertEqual(run.exit_status(), 0)
        self.assertEqual(os.listdir(os.path.join(run.root, WEB)), [])

    def test_cancelled_chooser_gives_the_root_first_and_the_earlier_choice_later(self):
        run = InteractiveRun(self)
        run.start()
        run.screen.send("Enter")
        run.screen.wait_for(CHOOSER)
        run.screen.send("Escape")
        run.screen.wait_for(field("/QPLite"))
        run.screen.send("BTab", "Enter")  # from Continue back to the samples' Choose
        run.screen.wait_for(CHOOSER)
        run.screen.send("Escape")
        run.screen.wait_for(field("/Samples"))
        run.screen.send("BTab", "BTab", "BTab", "Enter")  # past the samples field to the executables' Choose
        run.choose(3, WEB)
        run.screen.send("BTab", "BTab", "BTab", "Enter")
        run.screen.wait_for(CHOOSER)
        run.screen.send("Escape")
        run.screen.wait_for(field(run.exe_dir))
        run.screen.send("Escape")
        run.answer(EXIT_QUESTION, yes=True)
        self.assertEqual(run.exit_status(), 0)

    def test_exit_answered_no_keeps_the_choices_and_yes_ends(self):
        run = InteractiveRun(self)
        run.start()
        run.screen.send("Enter")
        run.choose(3, WEB)
        run.screen.send("Escape")
        self.assertIn("Exit Setup", run.answer(EXIT_QUESTION, yes=False))
        shown = run.screen.wait_for(DIRS)
        self.assertIn(field(run.exe_dir), shown)
        self.assertIn("<Continue>", shown)
        run.screen.send("Escape")
        run.answer(EXIT_QUESTION, yes=True)
        self.assertEqual(run.exit_status(), 0)
        self.assertFalse(os.path.exists(run.exe_dir))

    def test_empty_samples_directory_is_reported_and_leads_back(self):
        run = InteractiveRun(self)
        run.start()
        run.screen.send("Enter")
        run.choose(3, WEB)
        run.press_continue()
        shown = run.screen.wait_for("Error Creating ''!")
        self.assertIn("No such file or directory [Error Code: 2]", shown)
        self.assertIn("[X] Stop", shown)
        self.assertIn("Quillpost Lite 1.01 Installation Warning", shown)
        run.screen.send("Enter")
        run.screen.wait_for(DIRS)
        run.screen.send("Escape")
        run.answer(EXIT_QUESTION, yes=True)
        self.assertEqual(run.exit_status(), 0)
        self.assertTrue(os.path.isfile(os.path.join(run.exe_dir, "README.TXT")))

    def test_existing_directory_answered_no_then_yes(self):
        run = InteractiveRun(self)
        os.makedirs(os.path.join(run.exe_dir, "Harlon", "Templates"))
        run.start()
        run.choose_both()
        run.press_continue()
        question = f"Directory '{run.exe_dir}' already exists!"
        shown = run.answer(question, yes=False)
        self.assertIn("Do You Want To Continue With This Directory?", shown)
        self.assertIn("[?] Question", shown)
        run.press_continue(again=True)
        run.answer(question, yes=True)
        self.complete(run)

    def test_existing_samples_directory_answered_no_extracts_main_again_without_template_dirs(self):
        run = InteractiveRun(self)
        os.makedirs(run.samples_dir)
        run.start()
        run.choose_both()
        run.press_continue()
        samples_question = f"Directory '{run.samples_dir}' already exists!"
        run.screen.wait_for(samples_question)
        # The main cabinet is in place; take parts of it away to see what the second pass does.
        os.remove(os.path.join(run.exe_dir, "README.TXT"))
        shutil.rmtree(os.path.join(run.exe_dir, "Harlon"))
        run.answer(samples_question, yes=False)
        run.press_continue(again=True)
        run.answer(f"Directory '{run.exe_dir}' already exists!", yes=True)
        # No template directories this time: the first file that needs one cannot be created.
        shown = run.screen.wait_for("Setup Windows Application")
        self.assertIn("Error", shown)
        self.assertIn("[!] Warning", shown)
        run.screen.send("Enter")
        run.answer(samples_question, yes=True)
        run.settings()
        # The stopped extraction is reported instead of success, and setup fails.
        shown = run.screen.wait_for(STOPPED)
        self.assertIn("[X] Stop", shown)
        self.assertIn("QPLITE.CAB", shown)
        self.assertNotIn(SUCCESS, shown)
        run.screen.send("Enter")
        self.assertEqual(run.exit_status(), 1)
        self.assertTrue(os.path.isfile(os.path.join(run.exe_dir, "README.TXT")), "main cabinet not extracted again")
        self.assertFalse(os.path.exists(os.path.join(run.exe_dir, "Harlon")))
        self.assertTrue(os.path.isfile(os.path.join(run.samples_dir, "order.html")))

    def test_settings_enable_ok_and_confirm_cancel(self):
        run = InteractiveRun(self)
        run.start()
        run.choose_both()
        run.press_continue()
        shown = run.screen.wait_for(SETTINGS)
        self.assertIn("connnect", shown)  # the SMTP help shows at once
        self.assertNotIn("<OK>", shown)
        run.screen.type("mail.test")
        time.sleep(0.3)
        self.assertNotIn("<OK>", run.screen.screen())
        run.screen.send("Tab")
        run.screen.wait_for("is also the return e-mail address")
        run.screen.type(" ")  # a single blank counts
        run.screen.wait_for("<OK>")
        run.screen.send("Escape")
        run.answer(EXIT_QUESTION, yes=False)
        shown = run.screen.wait_for(SETTINGS)
        self.assertIn("mail.test", shown)
        self.assertIn("<OK>", shown)
        run.screen.send("Escape")
        run.answer(EXIT_QUESTION, yes=True)
        shown = run.screen.wait_for("Setup did not finish correctly.")
        self.assertIn("[X] Stop", shown)
        run.screen.send("Enter")
        self.assertEqual(run.exit_status(), 0)
        self.assertFalse(os.path.exists(os.path.join(run.exe_dir, "QUILPT.INI")))
        main, _ = payload_sources(BIN_DIR, SOURCE_DIR)
        for name in main:
            self.assertTrue(os.path.isfile(os.path.join(run.exe_dir, name)), name)

    def test_alt_chords_and_plain_letters_press_buttons_and_never_cancel(self):
        run = InteractiveRun(self)
        run.screen.wait_for(CONFIRM)
        run.screen.send("y")  # a plain letter answers a message box
        run.screen.wait_for(LICENSE)
        run.screen.send("M-y")  # Alt+Y accepts the licence; it used to be read as Escape
        run.screen.wait_for(DIRS)
        # Both Choose buttons carry H: the chord moves the focus on to the samples' one, without
        # pressing it; Enter then opens its chooser.
        run.screen.send("M-h", "Enter")
        run.screen.wait_for(CHOOSER)
        run.screen.send("Escape")
        run.screen.wait_for(field("/Samples"))
        run.screen.send("M-x")  # no button has X: nothing happens, and certainly no cancel
        time.sleep(0.5)
        self.assertNotIn(EXIT_QUESTION, run.screen.screen())
        run.screen.send("Escape")
        run.screen.wait_for(EXIT_QUESTION)
        run.screen.send("n")
        run.screen.wait_until_gone(EXIT_QUESTION)
        run.screen.wait_for(DIRS)
        run.screen.send("Escape")
        run.screen.wait_for(EXIT_QUESTION)
        run.screen.send("M-y")
        self.assertEqual(run.exit_status(), 0)

    def test_tab_right_after_the_text_that_enables_ok_lands_on_ok(self):
        run = InteractiveRun(self)
        run.start()
        run.choose_both()
        run.press_continue()
        run.screen.wait_for(SETTINGS)
        run.screen.type(SMTP)
        run.screen.send("Tab")
        run.screen.wait_for("is also the return e-mail address")
        # The address, Tab and Enter at once: Tab must find OK enabled, so Enter presses OK.
        run.screen.type(RECIPIENT)
        run.screen.send_together("Tab", "Enter")
        run.finish()
        self.assertEqual(run.exit_status(), 0)
        self.check_installed(run)

    def test_typed_paths_are_installed_with_missing_folders_above_them(self):
        run = InteractiveRun(self)
        run.exe_dir = os.path.join(run.root, "new", "deep", "QPLite")
        run.start()
        run.screen.send("BTab")  # from the executables' Choose to its field
        run.screen.type(run.exe_dir)
        run.screen.wait_for("<Continue>")  # enabled by the typed text
        run.screen.send("Tab", "Tab")
        run.screen.type(run.samples_dir)
        run.screen.send("Enter")  # from a field, Enter presses Continue
        self.complete(run)

    def test_chooser_makes_a_new_folder(self):
        run = InteractiveRun(self)
        run.start()
        run.screen.send("Enter")
        run.screen.wait_for(CHOOSER)
        for name, made in [("a/b", False), ("fresh", True)]:
            run.screen.send("M-n")
            run.screen.wait_for("A new folder in")
            run.screen.type(name)
            run.screen.send("Enter")
            if not made:
                run.screen.wait_for("is not a folder name")
                run.screen.send("Enter")
        fresh = os.path.join(run.root, "fresh")
        run.screen.wait_for(f" {fresh} ")  # highlighted: the status line shows it
        run.screen.send("M-o")
        run.screen.wait_for(field(os.path.join(fresh, "QPLite")))
        self.assertTrue(os.path.isdir(fresh))
        self.assertFalse(os.path.exists(os.path.join(run.root, "a")))
        run.screen.send("Escape")
        run.answer(EXIT_QUESTION, yes=True)
        self.assertEqual(run.exit_status(), 0)

    def test_reinstall_prefills_the_settings_and_refuses_control_characters(self):
        run = InteractiveRun(self)
        os.makedirs(run.exe_dir)
        with open(os.path.join(run.exe_dir, "QUILPT.INI"), "w") as ini:
            ini.write("[Quillpost]\nSMTP=old\x01.example.test\nDefaultRecipient=owner@example.test\nReceiptNumber=41\n")
        run.start()
        run.choose_both()
        run.press_continue()
        run.answer(f"Directory '{run.exe_dir}' already exists!", yes=True)
        shown = run.screen.wait_for(SETTINGS)
        self.assertIn("owner@example.test", shown)
        self.assertIn("<OK>", shown)  # both prefilled
        run.screen.send("Enter")
        shown = run.screen.wait_for("The SMTP Server holds a control character")
        self.assertIn("[X] Stop", shown)
        run.screen.send("Enter")
        run.screen.wait_for(SETTINGS)
        run.screen.send(*["BSpace"] * 20)
        run.screen.type(SMTP)
        run.screen.send("Enter")
        run.finish()
        self.assertEqual(run.exit_status(), 0)
        with open(os.path.join(run.exe_dir, "QUILPT.INI")) as ini:
            self.assertEqual(ini.read(), f"[Quillpost]\nSMTP={SMTP}\nDefaultRecipient=owner@example.test\nReceiptNumber=41\n")


if __name__ == "__main__":
    unittest.main()
