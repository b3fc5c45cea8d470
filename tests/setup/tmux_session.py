"""Runs a program in a real terminal of its own (a tmux server on a private socket) and lets a
test type keys and read the screen. The server is stopped by its process id at the end."""
import os
import signal
import subprocess
import time

SCREEN_COLUMNS = 80
SCREEN_ROWS = 24
POLL_SECONDS = 0.05


class ScreenTimeout(AssertionError):
    pass


def flowed(screen: str) -> str:
    """The screen's lines without window borders, joined by blanks as wrapped text was split."""
    lines = (line.strip().strip("│┌┐└┘─├┤").strip() for line in screen.splitlines())
    return " ".join(line for line in lines if line)


class TmuxSession:
    def __init__(self, command: str, cwd: str, env: dict[str, str], socket_dir: str):
        self.socket = os.path.join(socket_dir, "tmux.sock")
        environment = [arg for name, value in env.items() for arg in ("-e", f"{name}={value}")]
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(SCREEN_COLUMNS), "-y", str(SCREEN_ROWS),
                   "-c", cwd, *environment, command)
        self.server_pid = int(self._tmux("display-message", "-p", "#{pid}").strip())

    def _tmux(self, *args: str) -> str:
        return subprocess.run(["tmux", "-S", self.socket, *args], check=True, capture_output=True,
                              text=True).stdout

    def screen(self) -> str:
        try:
            return self._tmux("capture-pane", "-p")
        except subprocess.CalledProcessError:
            return ""  # the program has ended and the session with it

    def send(self, *keys: str) -> None:
        for key in keys:
            self._tmux("send-keys", key)
            time.sleep(POLL_SECONDS)

    def send_together(self, *keys: str) -> None:
        """Keys without a pause between them, as a fast typist gives them."""
        self._tmux("send-keys", *keys)

    def type(self, text: str) -> None:
        self._tmux("send-keys", "-l", text)

    def wait_for(self, text: str, timeout: float = 20.0) -> str:
        """Waits until the screen shows text, also when a window wrapped it over several lines."""
        deadline = time.monotonic() + timeout
        while True:
            shown = self.screen()
            if text in shown or text in flowed(shown):
                return shown
            if time.monotonic() > deadline:
                raise ScreenTimeout(f"'{text}' did not appear within {timeout} s; the screen shows:\n{shown}")
            time.sleep(POLL_SECONDS)

    def wait_until_gone(self, text: str, timeout: float = 20.0) -> str:
        deadline = time.monotonic() + timeout
        while True:
            shown = self.screen()
            if text not in shown:
                return shown
            if time.monotonic() > deadline:
                raise ScreenTimeout(f"'{text}' stayed on the screen for {timeout} s:\n{shown}")
            time.sleep(POLL_SECONDS)

    def close(self) -> None:
        try:
            os.kill(self.server_pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
