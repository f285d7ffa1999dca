#!/usr/bin/python3
"""Whole sales on a paired terminal, driven as the cashier drives them and
checked against what the reference backend recorded: a paid sale awarding
points, a sale paid partly with points, a sale taken while the backend is
down and sent later, a sale whose answer was lost after the backend
committed it, a scanner typing into the focused look-up field, and one
typing into another program while the terminal listens in the background.

    sale_e2e.py TERMINAL"""

import os
import sys

# The helpers beside this script are imported from the source tree, which
# must not collect compiled copies of them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from atspi_driver import BUTTONS  # noqa: E402
from backend_fixture import (Database, Gateway, award_points,  # noqa: E402
                             redeemed_points)
from front_window import FrontWindow, scan  # noqa: E402
from register_actions import (CARDAMOM_TEA, COFFEE, DATES, FLUSH_TIMEOUT,  # noqa: E402
                              LAYLA, LOOKUP, MARK_PAID, MAYA, OLIVE_OIL, RICE, SALE_QUEUED,
                              WATER, YOUSEF, add_product, clear_sale, come_back_to_terminal,
                              fill_field, launch, pairs_with_the_printed_code, run_cases,
                              select_customer, terminal_span, the_one_sale_since, usd,
                              wait_for_match, xdotool)

TERMINAL = sys.argv[1]

CONFIRM_REDEMPTION = "Confirm points redemption"
DISCOUNT_FIELD = "Points discount (USD)"
REDEMPTION_COMPLETE = "Sale confirmed. Points were redeemed and the wallet was updated."
SCANNER_PROBLEMS = ["Scanner access is needed while another POS is active",
                    "Scanner listener is unavailable"]


def points_preview(app):
    """The points the footer says the customer will earn."""
    return int(wait_for_match(app, r"^Customer earns \+(\d+) points$").group(1))


# -- what the backend recorded -----------------------------------------------

def assert_awarded_once(database, mark, customer, balance_before):
    """The sale is recorded once, its points are the rule's and the
    customer's wallet grew by exactly those points. Gives the points."""
    sale = the_one_sale_since(database, mark, customer)
    expected = award_points(database.loyalty_rule(), sale["total_minor"],
                            sale["minor_digits"], sale["sale_day"])
    assert expected > 0, sale
    assert sale["status"] == "processed", sale
    assert sale["awarded_points"] == expected, (sale, expected)
    assert database.balance(customer.code) - balance_before == expected
    return expected


# -- the cases ---------------------------------------------------------------

def paid_sale_awards_the_rules_points(app, scene):
    database = scene.database
    mark, before = database.clock(), database.balance(LAYLA.code)
    add_product(app, COFFEE)
    select_customer(app, LAYLA)
    shown = points_preview(app)
    app.press(MARK_PAID)
    message = wait_for_match(app, rf"^(\d+) points awarded to {LAYLA.name}\b")
    awarded = assert_awarded_once(database, mark, LAYLA, before)
    assert int(message.group(1)) == awarded == shown, (message.group(0), awarded, shown)
    app.wait_gone(COFFEE.name)


def redemption_takes_the_servers_points_once(app, scene):
    database = scene.database
    mark, before = database.clock(), database.balance(YOUSEF.code)
    add_product(app, OLIVE_OIL)
    select_customer(app, YOUSEF)
    app.type_into(DISCOUNT_FIELD, "2.00")
    app.wait_for("No points earned +0 points", exact=False)
    app.press(CONFIRM_REDEMPTION)
    app.wait_for(REDEMPTION_COMPLETE)
    sale = the_one_sale_since(database, mark, YOUSEF)
    assert (sale["status"], sale["discount_minor"], sale["awarded_points"]) == \
        ("redeemed", 200, 0), sale
    assert sale["redeemed_points"] == redeemed_points(database.redemption_settings(), 200), sale
    assert before - database.balance(YOUSEF.code) == sale["redeemed_points"]


def sale_taken_while_the_backend_is_down_is_sent_later(app, scene):
    database, gateway = scene.database, scene.gateway
    mark, before = database.clock(), database.balance(LAYLA.code)
    add_product(app, DATES)
    select_customer(app, LAYLA)
    gateway.stop()
    try:
        app.press(MARK_PAID)
        app.wait_for(SALE_QUEUED)
        app.wait_for("Recovery queue (1)", BUTTONS)
        assert database.sales_since(mark) == []
    finally:
        gateway.start(database)
    come_back_to_terminal(app)
    app.wait_for("Recovery queue (0)", BUTTONS, timeout=FLUSH_TIMEOUT)
    assert_awarded_once(database, mark, LAYLA, before)


def sale_whose_answer_was_lost_is_recorded_once(app, scene):
    database, gateway = scene.database, scene.gateway
    mark, before = database.clock(), database.balance(MAYA.code)
    add_product(app, RICE)
    select_customer(app, MAYA)
    # Every answer to the checkout is dropped, not only the first: Qt's HTTP
    # layer quietly sends a request again on a new connection when the old
    # one closes before any answer, and would get the recorded result. The
    # backend also refuses to be asked about the sale until the cashier comes
    # back, so that no flush of the loop confirms it before the queue is read.
    gateway.add_fault("submit_universal_pos_checkout", "drop_after_commit", rate=1)
    gateway.add_fault("get_universal_pos_sale_result", "unavailable", rate=1)
    try:
        app.press(MARK_PAID)
        app.wait_for(SALE_QUEUED)
        app.wait_for("Recovery queue (1)", BUTTONS)
        # The backend committed the sale that the register could not confirm.
        the_one_sale_since(database, mark, MAYA)
    finally:
        gateway.clear_faults()
    come_back_to_terminal(app)
    app.wait_for("Recovery queue (0)", BUTTONS, timeout=FLUSH_TIMEOUT)
    assert_awarded_once(database, mark, MAYA, before)


def scanner_reaches_the_terminal_behind_another_program(app, scene):
    for problem in SCANNER_PROBLEMS:
        app.wait_gone(problem)
    with FrontWindow(terminal_span(app)) as front:
        scan(CARDAMOM_TEA.barcode)
        app.wait_for(CARDAMOM_TEA.name, exact=False)
        scan(LAYLA.code)
        app.wait_for(LAYLA.name)
        # The keys went to the program in front; the terminal only listened.
        assert front.has_focus()
    database = scene.database
    mark, before = database.clock(), database.balance(LAYLA.code)
    app.press(MARK_PAID)
    wait_for_match(app, rf"^\d+ points awarded to {LAYLA.name}\b")
    assert_awarded_once(database, mark, LAYLA, before)


def scans_into_the_focused_look_up_field_are_read_one_by_one(app, scene):
    """A scanner typing into the look-up field while it has the keyboard:
    each code ends with Enter and is read on its own, not after the one
    before it."""
    fill_field(app, LOOKUP, WATER.barcode)
    xdotool("key", "Return")
    xdotool("type", "--delay", "30", WATER.barcode)
    xdotool("key", "Return")
    app.wait_for(f"{usd(WATER.price_minor)} × 2")
    clear_sale(app)
    app.wait_gone(WATER.name)


CASES = [
    pairs_with_the_printed_code,
    scans_into_the_focused_look_up_field_are_read_one_by_one,
    paid_sale_awards_the_rules_points,
    redemption_takes_the_servers_points_once,
    scanner_reaches_the_terminal_behind_another_program,
    sale_taken_while_the_backend_is_down_is_sent_later,
    sale_whose_answer_was_lost_is_recorded_once,
]


class Scene:
    def __init__(self):
        self.database = Database()
        self.gateway = Gateway()


def main():
    return run_cases(launch(TERMINAL), Scene(), CASES)


if __name__ == "__main__":
    sys.exit(main())
