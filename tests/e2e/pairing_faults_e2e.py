#!/usr/bin/python3
"""Pairing when the request for it is lost on the way: the gateway closes
the connection after reading the request, before the procedure runs. The
terminal must send it once, show the pairing error, and leave the printed
code unspent, so that pressing Pair again pairs the register.

    pairing_faults_e2e.py TERMINAL"""

import os
import sys

# The helpers beside this script are imported from the source tree, which
# must not collect compiled copies of them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from backend_fixture import Gateway  # noqa: E402
from register_actions import launch, run_cases  # noqa: E402

TERMINAL = sys.argv[1]

PAIR_PROCEDURE = "pair_universal_pos_device"
PAIR_ERROR = "The code is invalid, expired, or the terminal is offline."
CONNECTED = "Merchant connected · Register"


def lost_pairing_request_is_sent_once_and_leaves_the_code_usable(app, gateway):
    app.wait_for("Pair this register")
    arrived = gateway.arrivals(PAIR_PROCEDURE)
    gateway.add_fault(PAIR_PROCEDURE, "drop_connection")
    app.type_into("Pairing code", os.environ["REVODIVI_PAIR_CODE"])
    app.press("Pair terminal")
    app.wait_for(PAIR_ERROR)
    assert gateway.arrivals(PAIR_PROCEDURE) == arrived + 1, "the request was sent again"
    assert app.find(CONNECTED, exact=False) is None

    # The code stays in the field, and the backend never spent it.
    app.press("Pair terminal")
    app.wait_for(CONNECTED, exact=False)
    assert gateway.arrivals(PAIR_PROCEDURE) == arrived + 2


CASES = [lost_pairing_request_is_sent_once_and_leaves_the_code_usable]


def main():
    return run_cases(launch(TERMINAL), Gateway(), CASES, keep_going=False)


if __name__ == "__main__":
    sys.exit(main())
