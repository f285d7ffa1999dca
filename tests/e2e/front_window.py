"""Another program in front of the terminal, holding the keyboard, as the
merchant's own point-of-sale program does at the till; and a keyboard-
emulating scanner typing into it through the X server."""

import os
import subprocess

from atspi_driver import wait_until

TITLE = "revodivi-e2e-front-program"


class FrontWindow:
    """A small xmessage window placed beside the terminal and given the
    keyboard focus; closed on leaving the `with` block."""

    def __init__(self, beside):
        self.beside = beside
        self.process = None
        self.window = None

    def __enter__(self):
        x, y = self._free_corner()
        self.process = subprocess.Popen(
            ["xmessage", "-title", TITLE, "-geometry", f"+{x}+{y}", "Point of sale"],
            env=os.environ, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                f"^{TITLE}$"], check=True, capture_output=True, text=True,
                               env=os.environ, timeout=20)
        self.window = found.stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=True,
                       env=os.environ, timeout=20)
        wait_until(lambda: self.has_focus(), what="the front program to hold the keyboard")
        return self

    def __exit__(self, *exception):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        # The server drops the window, and moves the focus off it, only once
        # it has noticed the client is gone; a click before then can lose
        # the focus it gave the terminal.
        wait_until(lambda: not self._shown(), what="the front program's window to go")
        return False

    def _shown(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"],
                              capture_output=True, env=os.environ, check=False).returncode == 0

    def has_focus(self):
        focused = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True,
                                 env=os.environ, check=False).stdout.strip()
        return focused == self.window

    def _free_corner(self):
        """A spot on the left or right of the screen that the terminal's
        window does not cover, so that clicks meant for the terminal never
        land on this window."""
        left, width = self.beside
        return (10, 10) if left > 300 else (left + width + 10, 10)


def scan(code):
    """Types `code` and Return as a scanner does: a fast burst of key
    presses that goes to whichever window holds the keyboard."""
    subprocess.run(["xdotool", "type", "--delay", "15", code], check=True, env=os.environ)
    subprocess.run(["xdotool", "key", "Return"], check=True, env=os.environ)
