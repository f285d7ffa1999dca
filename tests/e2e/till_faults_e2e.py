#!/usr/bin/python3
"""A till that loses trust in ways a scripted sale never meets, each checked
against what the reference backend recorded: the draft that cannot be
cleared after a sale was queued, the power cut right after the queue took
a sale (each time the terminal starts again and the sale is recorded once,
never offered again), too much text typed into a field, and a gateway that
is down when the terminal starts and comes back without anyone acting.

    till_faults_e2e.py TERMINAL"""

import os
import sys

import pyatspi

# The helpers beside this script are imported from the source tree, which
# must not collect compiled copies of them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from atspi_driver import BUTTONS, App, wait_until  # noqa: E402
from backend_fixture import Database, Gateway  # noqa: E402
from register_actions import (COFFEE, DATES, FIELDS, FLUSH_TIMEOUT, LAYLA,  # noqa: E402
                              MARK_PAID, OMAR, PITA, add_product, clear_sale, fill_field,
                              pairs_with_the_printed_code, run_cases, select_customer,
                              terminal_environment, the_one_sale_since, wait_for_match)

TERMINAL = sys.argv[1]

CONNECTED = "Merchant connected · Register"
CONNECTION_ERROR = "Merchant connection could not be verified"
STORAGE_FAILED = ("Could not access safe local storage. Keep this sale open and restart "
                  "the terminal before continuing.")
AMOUNT = "Amount (USD)"


class Till:
    """The terminal at the till, started again as often as a case needs:
    what the cases and the runner ask of the app goes to the one running."""

    def __init__(self):
        self.app = None
        self.start()

    def start(self, fault=None):
        env = terminal_environment()
        env.pop("REVODIVI_STORAGE_FAULT", None)
        if fault:
            env["REVODIVI_STORAGE_FAULT"] = fault
        self.app = App([TERMINAL], env)

    def restart(self, fault=None):
        if self.app.process.poll() is None:
            self.app.close()
        self.start(fault)

    def __getattr__(self, name):
        return getattr(self.app, name)


def recorded_once_after_the_restart(till, scene, product, customer, mark, before):
    """The terminal started again: the sale is not on screen to be paid
    again, the queue has been flushed and the backend holds it once, with
    the customer's points added once."""
    till.restart()
    till.wait_for(CONNECTED, exact=False, timeout=30)
    till.wait_for("Recovery queue (0)", BUTTONS, timeout=FLUSH_TIMEOUT)
    assert till.find(product.name, exact=False) is None, till.names()
    assert till.find(MARK_PAID, BUTTONS) is None or not _enabled(till.find(MARK_PAID, BUTTONS))
    sale = the_one_sale_since(scene.database, mark, customer)
    assert sale["total_minor"] == product.price_minor, sale
    assert scene.database.balance(customer.code) - before == sale["awarded_points"] > 0


def _enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


def pay(till, scene, product, customer):
    """The cashier puts `product` on the sale for `customer` and presses
    Paid. Gives the database's clock and the customer's balance before."""
    mark, before = scene.database.clock(), scene.database.balance(customer.code)
    add_product(till, product)
    select_customer(till, customer)
    till.press(MARK_PAID)
    return mark, before


def paid_sale_awards_points_once(till, scene, product, customer):
    mark, before = pay(till, scene, product, customer)
    wait_for_match(till, rf"^\d+ points awarded to {customer.name}\b")
    sale = the_one_sale_since(scene.database, mark, customer)
    assert scene.database.balance(customer.code) - before == sale["awarded_points"]


def a_queued_sale_whose_draft_cannot_be_cleared_is_recorded_once(till, scene):
    till.restart("fail-draft-clear")
    till.wait_for(CONNECTED, exact=False, timeout=30)
    mark, before = pay(till, scene, COFFEE, LAYLA)
    till.wait_for(STORAGE_FAILED)
    recorded_once_after_the_restart(till, scene, COFFEE, LAYLA, mark, before)


def a_power_cut_right_after_the_queue_took_the_sale_records_it_once(till, scene):
    till.restart("kill-after-queue-save")
    till.wait_for(CONNECTED, exact=False, timeout=30)
    mark, before = pay(till, scene, DATES, OMAR)
    wait_until(lambda: till.app.process.poll() is not None, timeout=20,
               what="the terminal to go down with the power")
    recorded_once_after_the_restart(till, scene, DATES, OMAR, mark, before)


def too_much_text_in_a_field_never_stops_the_next_sale(till, scene):
    fill_field(till, AMOUNT, "1" * 31)
    field = till.wait_for(AMOUNT, FIELDS)
    wait_until(lambda: len(till.text_of(field)) == 30, what="the amount held to 30 characters")
    assert till.find(STORAGE_FAILED) is None, till.names()
    fill_field(till, AMOUNT, "")
    paid_sale_awards_points_once(till, scene, PITA, LAYLA)


def a_gateway_down_at_start_is_found_again_without_anyone_acting(till, scene):
    scene.gateway.stop()
    try:
        till.restart()
        till.wait_for(CONNECTION_ERROR, timeout=30)
    finally:
        scene.gateway.start(scene.database)
    # Nothing is touched: the register finds the merchant again on its own.
    till.wait_for(CONNECTED, exact=False, timeout=45)
    paid_sale_awards_points_once(till, scene, COFFEE, OMAR)


CASES = [
    pairs_with_the_printed_code,
    a_queued_sale_whose_draft_cannot_be_cleared_is_recorded_once,
    a_power_cut_right_after_the_queue_took_the_sale_records_it_once,
    too_much_text_in_a_field_never_stops_the_next_sale,
    a_gateway_down_at_start_is_found_again_without_anyone_acting,
]


class Scene:
    def __init__(self):
        self.database = Database()
        self.gateway = Gateway()


def tidy(till):
    """After a failed case: a terminal that went down is started again, and
    the sale left on screen is cleared."""
    if till.app.process.poll() is not None:
        till.start()
    clear_sale(till)


def main():
    return run_cases(Till(), Scene(), CASES, tidy=tidy)


if __name__ == "__main__":
    sys.exit(main())
