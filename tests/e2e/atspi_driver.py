"""Drives the real terminal through the accessibility tree, as a person with
a screen reader or a test robot would: find a control by its role and
accessible name, press it, type with the keyboard, wait for a text to
appear. Nothing here knows the terminal's widgets."""

import os
import signal
import subprocess
import tempfile
import time

import pyatspi

DEFAULT_TIMEOUT = 20.0


class Timeout(AssertionError):
    pass


def wait_until(condition, timeout=DEFAULT_TIMEOUT, what="condition"):
    """Polls `condition` until it answers something truthy, or fails."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            answer = condition()
        except Exception:  # the tree changes under us while we read it
            answer = None
        if answer:
            return answer
        if time.monotonic() > deadline:
            raise Timeout(f"timed out waiting for {what}")
        time.sleep(0.1)


def walk(node, depth=0, limit=60):
    if node is None or depth > limit:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        yield from walk(child, depth + 1, limit)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


# What the sanitizers print when they stop the process (test builds run
# under AddressSanitizer and UndefinedBehaviorSanitizer).
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")


class SanitizerReport(AssertionError):
    pass


class App:
    def __init__(self, command, env):
        # The terminal's own output is kept aside and read only for a
        # sanitizer's report.
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.errors)
        self.root = wait_until(self._find_root, what="the terminal in the accessibility tree")

    def _find_root(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name and "revodivi" in app.name.lower() \
                    and self._is_ours(app):
                return app
        return None

    def _is_ours(self, app):
        """True for this process's tree; a terminal killed a moment ago may
        still be listed on the bus."""
        try:
            return app.get_process_id() == self.process.pid
        except Exception:
            return True

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.check_sanitizers()

    def check_sanitizers(self):
        """Fails with the report when a sanitizer stopped the terminal."""
        self.errors.seek(0)
        output = self.errors.read().decode("utf-8", "replace")
        first = min((output.find(mark) for mark in SANITIZER_MARKS if mark in output),
                    default=-1)
        if first >= 0:
            raise SanitizerReport("the terminal stopped on a sanitizer's report:\n"
                                  + output[max(0, first - 200):first + 4000])

    def nodes(self, within=None):
        """The nodes on screen, of the whole terminal or of the part
        `within` (a row, a sheet) where a label is not unique."""
        return (node for node in walk(within or self.root) if showing(node))

    def find(self, name, roles=None, exact=True, within=None):
        for node in self.nodes(within):
            try:
                node_name = node.name or ""
                if (node_name == name) if exact else (name in node_name):
                    if roles is None or node.getRole() in roles:
                        return node
            except Exception:
                continue
        return None

    def wait_for(self, name, roles=None, exact=True, timeout=DEFAULT_TIMEOUT, within=None):
        return wait_until(lambda: self.find(name, roles, exact, within), timeout,
                          what=f"'{name}' on screen")

    def wait_gone(self, name, roles=None, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: self.find(name, roles) is None, timeout, what=f"'{name}' to go")

    def names(self):
        return [node.name for node in self.nodes() if node.name]

    def press(self, name, timeout=DEFAULT_TIMEOUT, within=None):
        button = wait_until(lambda: self._enabled_button(name, within), timeout,
                            what=f"button '{name}' enabled")
        button.queryAction().doAction(0)

    def _enabled_button(self, name, within=None):
        node = self.find(name, BUTTONS, within=within)
        if node is not None and node.getState().contains(pyatspi.STATE_ENABLED):
            return node
        return None

    def type_into(self, name, text):
        field = self.wait_for(name, [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
                                     pyatspi.ROLE_PASSWORD_TEXT])
        self.focus(field, name)
        # Typed as keys through the X server, as the cashier would.
        subprocess.run(["xdotool", "type", "--delay", "30", text], check=True,
                       env=os.environ)

    def focus(self, field, name, timeout=DEFAULT_TIMEOUT):
        """Clicks `field` like a person would (without a window manager this
        also gives the window the keyboard) until it has the focus. A click
        can land where the field was a moment ago, while the layout still
        moves or the field is not yet enabled; a person clicks again."""
        def clicked_in():
            state = field.getState()
            if state.contains(pyatspi.STATE_FOCUSED):
                return True
            if not state.contains(pyatspi.STATE_ENABLED):
                return False
            self.click(field)
            try:
                return wait_until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED),
                                  timeout=2, what=f"focus in '{name}'")
            except Timeout:
                return False
        wait_until(clicked_in, timeout, what=f"focus in '{name}'")

    def click(self, node):
        x, y = self.scroll_into_view(node)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"],
                       check=True, env=os.environ)

    def scroll_into_view(self, node, turns=20):
        """Turns the mouse wheel over the scrolling area that holds `node`
        until its middle shows in that area, as a person scrolls to a
        control before clicking it. Gives the point to click."""
        for _ in range(turns):
            rect = _rect(node)
            middle = (rect[0] + rect[2] // 2, rect[1] + rect[3] // 2)
            shown = _visible_area(node)
            if _inside(middle, shown):
                return middle
            wheel = "5" if middle[1] >= shown[1] + shown[3] else "4"
            subprocess.run(["xdotool", "mousemove", "--sync", str(shown[0] + shown[2] // 2),
                            str(shown[1] + shown[3] // 2), "click", wheel],
                           check=True, env=os.environ)
            wait_until(lambda: _rect(node) != rect, timeout=5,
                       what=f"'{node.name}' to move with the wheel")
        raise Timeout(f"'{node.name}' stayed out of view")

    def text_of(self, node):
        text = node.queryText()
        return text.getText(0, text.characterCount)


class AttachedApp(App):
    """The terminal a restart started: found in the accessibility tree by a
    process other than `previous_pid`, ended by its own process id."""

    def __init__(self, previous_pid, timeout=DEFAULT_TIMEOUT):
        self.previous_pid = previous_pid
        self.root = wait_until(self._find_new_root, timeout=timeout,
                               what="the restarted terminal in the accessibility tree")
        self.pid = self.root.get_process_id()

    def _find_new_root(self):
        root = self._find_root()
        if root is not None and root.get_process_id() != self.previous_pid:
            return root
        return None

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
            wait_until(lambda: not os.path.exists(f"/proc/{self.pid}"), timeout=10,
                       what="the restarted terminal to end")
        except ProcessLookupError:
            pass
        except AssertionError:
            os.kill(self.pid, signal.SIGKILL)


BUTTONS = [pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON]


def _rect(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x, extents.y, extents.width, extents.height


def _visible_area(node):
    """The part of the screen where `node` can show, since a scrolling area
    reports its children at their full size however much of them it clips:
    the overlap of its ancestors, from the window down to the deepest one
    that still shows. Its middle lies inside the scrolling area."""
    chain = []
    ancestor = node.parent
    while ancestor is not None and ancestor.getRole() != pyatspi.ROLE_APPLICATION:
        chain.append(ancestor)
        ancestor = ancestor.parent
    left, top, right, bottom = -10**9, -10**9, 10**9, 10**9
    for ancestor in reversed(chain):
        try:
            x, y, width, height = _rect(ancestor)
        except NotImplementedError:  # no geometry of its own
            continue
        if width <= 0 or height <= 0:
            continue
        inner = max(left, x), max(top, y), min(right, x + width), min(bottom, y + height)
        if inner[0] >= inner[2] or inner[1] >= inner[3]:
            break
        left, top, right, bottom = inner
    return left, top, right - left, bottom - top


def _inside(point, area):
    x, y = point
    return area[0] <= x < area[0] + area[2] and area[1] <= y < area[1] + area[3]
