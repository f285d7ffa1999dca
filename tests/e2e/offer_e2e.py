#!/usr/bin/python3
"""Customer offers on a paired terminal, driven as the cashier drives the
offer panel and checked against the confirmations the reference backend
recorded: an offer of every kind and validation mode confirmed once with
the saving the backend worked out, an offer of another customer and a used
offer refused, and a confirmation whose answer was lost after the backend
committed it, resolved by the panel's retry without a second confirmation.

    offer_e2e.py TERMINAL"""

import os
import sys

# The helpers beside this script are imported from the source tree, which
# must not collect compiled copies of them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from atspi_driver import BUTTONS  # noqa: E402
from backend_fixture import DEMO_MERCHANT, Database, Gateway  # noqa: E402
from register_actions import (BAKLAVA, COFFEE, DATES, LAYLA, MAYA, OLIVE_OIL,  # noqa: E402
                              OMAR, ORANGE_JUICE, PITA, WATER, YOUSEF, Customer, clear_sale,
                              enter_in_lookup, fill_field, launch, pairs_with_the_printed_code,
                              put_in_basket, run_cases, select_customer, usd)

TERMINAL = sys.argv[1]

REDEEM = "Redeem an offer"
OFFER_CODE = "Offer code"
REMOVE_OFFER = "Remove offer"
PART_ONLY = "Only part of this purchase qualifies"
ELIGIBLE_FIELD = "Amount eligible for the offer (USD)"
FREE_ITEM_FIELD = "Free item price (USD)"
CONFIRM = "Paid — confirm offer"
RETRY = "Check and retry original confirmation"
CANCEL_ATTEMPT = "Cancel if not recorded"
CONFIRMED = "Offer confirmed. No points were earned or spent."
UNRESOLVED = ("Confirmation is uncertain. Do not apply the saving until the server confirms it. "
              "Keep the original sale details and retry here.")
NOT_VERIFIED = "Could not verify the offer. Check the code, amounts and connection."
USED = "This offer was already used by this customer or device."
OTHER_CUSTOMER = ("This offer belongs to a different customer. Close this offer and check the "
                  "selected customer before continuing.")
CONFIRM_PROCEDURE = "confirm_revodivi_offer"
NOUR = Customer("VT-HN55QA", "نور الهدى")


class Offer:
    """One confirmation at the till: the demo offer's code, its owner and
    English title, what goes in the basket, whether the owner is selected
    first, what the cashier types where the panel asks, and what the backend
    must record: the eligible amount, the free item's price and the saving."""

    def __init__(self, code, owner, title, basket, *, select_owner=False, part_only=None,
                 free_item=None, eligible_minor, free_item_minor=0, discount_minor):
        self.code, self.owner, self.title, self.basket = code, owner, title, basket
        self.select_owner, self.part_only, self.free_item = select_owner, part_only, free_item
        self.eligible_minor, self.free_item_minor = eligible_minor, free_item_minor
        self.discount_minor = discount_minor

    @property
    def total_minor(self):
        return sum(product.price_minor for product in self.basket)


# Catalogue offers carry one line that is not the offer's product, which the
# eligible amount must leave out.
OFFERS = [
    # 12.5% of the coffee line only: 850 * 0.125 = 106.25.
    Offer("VTO-PCTCAT22", LAYLA, "12.5% off Arabic coffee", [COFFEE, WATER],
          select_owner=True, eligible_minor=850, discount_minor=106),
    # 10% of the part the cashier says qualifies, above the 20.00 minimum.
    Offer("VTO-PCTCASH2", LAYLA, "10% off your basket", [OLIVE_OIL, DATES],
          part_only="25.00", eligible_minor=2500, discount_minor=250),
    Offer("VTO-FIXCATAA", OMAR, "5.00 off a baklava box", [BAKLAVA, WATER],
          select_owner=True, eligible_minor=2499, discount_minor=500),
    # The whole basket qualifies: 12.99 is above the 10.00 minimum.
    Offer("VTO-FIXCASHB", OMAR, "3.00 off", [DATES],
          eligible_minor=1299, discount_minor=300),
    # Two packs of the offer's bread: the second is free at the line's price.
    Offer("VTO-BOGOCATZ", YOUSEF, "Buy one pita pack, get one free", [PITA, PITA, COFFEE],
          select_owner=True, eligible_minor=398, free_item_minor=199, discount_minor=199),
    Offer("VTO-BOGOCASH", YOUSEF, "Buy one juice, get one free", [ORANGE_JUICE, ORANGE_JUICE],
          free_item="3.49", eligible_minor=698, free_item_minor=349, discount_minor=349),
]
# Not in the table: its confirmation is the one whose answer gets lost.
WELCOME = Offer("VTO-0123456789abcdef0123456789abcdef", NOUR, "Welcome 20%", [COFFEE],
                eligible_minor=850, discount_minor=170)


# -- what the cashier does ---------------------------------------------------

def open_offer(app, offer):
    """Puts the offer's basket on the sale and opens the offer: typed into
    the look-up field like any scan, or, once a customer is selected and
    the look-up field is gone, through the register's offer button."""
    put_in_basket(app, offer.basket)
    if offer.select_owner:
        select_customer(app, offer.owner)
        app.press(REDEEM)
        fill_field(app, OFFER_CODE, offer.code)
    else:
        enter_in_lookup(app, offer.code)
    app.wait_for(offer.title)


def answer_the_panel(app, offer):
    """Fills what a cashier-checked offer asks, then waits for the saving
    that the backend previewed."""
    if offer.part_only is not None:
        part_only = app.wait_for(PART_ONLY, [pyatspi.ROLE_CHECK_BOX])
        app.click(part_only)
        fill_field(app, ELIGIBLE_FIELD, offer.part_only)
    if offer.free_item is not None:
        fill_field(app, FREE_ITEM_FIELD, offer.free_item)
    app.wait_for(f"Offer saving \u2212{usd(offer.discount_minor)}")


def is_enabled(app, name):
    button = app.wait_for(name, BUTTONS)
    return button.getState().contains(pyatspi.STATE_ENABLED)


# -- what the backend recorded -----------------------------------------------

def confirmations(database, offer):
    return database.rows("""
        SELECT c.status, c.total_minor, c.eligible_minor, c.free_item_minor,
               c.discount_minor, c.net_minor, cu.member_code AS owner
          FROM revodivi.offer_confirmations c
          JOIN revodivi.offers o ON o.id = c.offer_id
          JOIN revodivi.customers cu ON cu.id = c.customer_id
         WHERE o.code = :'code'""", code=offer.code)


def assert_confirmed_once(database, offer):
    recorded = confirmations(database, offer)
    assert recorded == [{
        "status": "confirmed", "total_minor": offer.total_minor,
        "eligible_minor": offer.eligible_minor, "free_item_minor": offer.free_item_minor,
        "discount_minor": offer.discount_minor,
        "net_minor": offer.total_minor - offer.discount_minor, "owner": offer.owner.code,
    }], recorded


# -- the cases ---------------------------------------------------------------

def confirming(offer):
    """The case for one row of the table: the offer confirmed the cashier's
    way is recorded once with the expected saving; no sale is recorded and
    no points move; the register comes back with an empty sale."""
    def case(app, scene):
        database = scene.database
        mark, balance = database.clock(), database.balance(offer.owner.code)
        open_offer(app, offer)
        answer_the_panel(app, offer)
        app.press(CONFIRM)
        app.wait_for(CONFIRMED)
        app.wait_gone(offer.title)
        for product in offer.basket:
            app.wait_gone(product.name)
        assert_confirmed_once(database, offer)
        assert database.sales_since(mark) == []
        assert database.balance(offer.owner.code) == balance
    case.__name__ = f"confirms_{offer.code}"
    return case


def offer_of_another_customer_is_not_confirmable(app, scene):
    offer = OFFERS[0]
    put_in_basket(app, offer.basket)
    select_customer(app, MAYA)
    app.press(REDEEM)
    fill_field(app, OFFER_CODE, offer.code)
    app.wait_for(offer.title)
    app.wait_for(OTHER_CUSTOMER)
    app.wait_for("Offer saving —")
    assert not is_enabled(app, CONFIRM)
    app.press(REMOVE_OFFER)
    app.wait_gone(offer.title)
    assert confirmations(scene.database, offer) == []
    clear_sale(app)


def used_offer_is_refused(app, scene):
    offer = OFFERS[3]
    enter_in_lookup(app, offer.code)
    app.wait_for(USED)
    # The code field stays for another code; nothing was shown of the offer.
    app.wait_for(OFFER_CODE, [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY])
    assert app.find(offer.title) is None
    app.press(REMOVE_OFFER)
    app.wait_gone(OFFER_CODE)
    assert_confirmed_once(scene.database, offer)


def confirmation_whose_answer_was_lost_is_resolved_once(app, scene):
    database, gateway = scene.database, scene.gateway
    offer = WELCOME
    open_offer(app, offer)
    answer_the_panel(app, offer)
    # Every answer is dropped: Qt's HTTP layer quietly sends the request
    # again on a new connection when the first closes before any answer.
    gateway.add_fault(CONFIRM_PROCEDURE, "drop_after_commit", rate=1)
    try:
        app.press(CONFIRM)
        app.wait_for(f"{NOT_VERIFIED} {UNRESOLVED}")
        app.wait_for(RETRY, BUTTONS)
        # An unresolved attempt keeps the offer open until it is resolved.
        assert not is_enabled(app, REMOVE_OFFER)
        app.wait_for(CANCEL_ATTEMPT, BUTTONS)
        # The backend committed what the register could not confirm.
        assert_confirmed_once(database, offer)
        gateway.clear_faults()
        # From here a second confirmation would fail: the retry must read
        # the recorded one back instead of confirming again.
        gateway.add_fault(CONFIRM_PROCEDURE, "unavailable", rate=1)
        app.press(RETRY)
        app.wait_for(CONFIRMED)
    finally:
        gateway.clear_faults()
    app.wait_gone(RETRY)
    assert_confirmed_once(database, offer)


CASES = [
    pairs_with_the_printed_code,
    offer_of_another_customer_is_not_confirmable,
    *[confirming(offer) for offer in OFFERS],
    used_offer_is_refused,
    confirmation_whose_answer_was_lost_is_resolved_once,
]


class Scene:
    def __init__(self):
        self.database = Database()
        self.gateway = Gateway()
        # Every inspection, preview and confirmation counts against the
        # merchant's offer checks per minute; the cases run faster than a
        # till, and must not meet that limit on a fast machine.
        self.database.execute(
            "UPDATE revodivi.merchants SET offer_checks_per_minute = 1000 WHERE id = :'merchant'",
            merchant=DEMO_MERCHANT)


def tidy(app):
    """Leaves no offer open after a failed case: an unresolved attempt is
    cancelled, an open panel removed, then the sale is cleared."""
    try:
        if app.find(CANCEL_ATTEMPT, BUTTONS) is not None:
            app.press(CANCEL_ATTEMPT, timeout=5)
        if app.find(REMOVE_OFFER, BUTTONS) is not None:
            app.press(REMOVE_OFFER, timeout=5)
    except Exception as error:
        print("could not close the offer:", error, flush=True)
    clear_sale(app)


def main():
    return run_cases(launch(TERMINAL), Scene(), CASES, tidy)


if __name__ == "__main__":
    sys.exit(main())
