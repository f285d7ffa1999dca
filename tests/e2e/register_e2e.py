#!/usr/bin/python3
"""The terminal as a cashier meets it on a fresh machine: pair with the
printed code, see the merchant connected, switch language and window
states. Runs the real application against the local reference backend,
inside a private keyring and X server (see CMakeLists.txt)."""

import os
import sys

# The helpers beside this script are imported from the source tree, which
# must not collect compiled copies of them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from atspi_driver import BUTTONS  # noqa: E402
from register_actions import launch, pairs_with_the_printed_code, run_cases  # noqa: E402

TERMINAL = sys.argv[1]


def pairs_and_sees_the_merchant_connected(app, scene):
    pairs_with_the_printed_code(app, scene)
    app.wait_for("Switch merchant", BUTTONS)
    assert app.find("Pair this register") is None


def switches_to_arabic_and_back(app, scene):
    app.press("العربية")
    app.wait_for("التاجر متصل", exact=False)
    app.wait_for("English", BUTTONS)
    assert app.find("Merchant connected", exact=False) is None, app.names()
    app.press("English")
    app.wait_for("Merchant connected · Register", exact=False)


def goes_compact_and_expands(app, scene):
    app.press("Compact")
    app.wait_for("Expand terminal", BUTTONS)
    assert app.find("Switch merchant", BUTTONS) is None
    app.press("Expand terminal")
    app.wait_for("Switch merchant", BUTTONS)


def hides_to_the_edge_and_expands(app, scene):
    app.press("Hide to edge")
    app.wait_for("Expand terminal", BUTTONS)
    assert app.find("Compact", BUTTONS) is None
    app.press("Expand terminal")
    app.wait_for("Switch merchant", BUTTONS)


CASES = [
    pairs_and_sees_the_merchant_connected,
    switches_to_arabic_and_back,
    goes_compact_and_expands,
    hides_to_the_edge_and_expands,
]


def main():
    # Each case starts from the state the one before it left.
    return run_cases(launch(TERMINAL), None, CASES, keep_going=False)


if __name__ == "__main__":
    sys.exit(main())
