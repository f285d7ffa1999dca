#!/usr/bin/python3
"""Recent sales and the recovery queue on a paired terminal, driven as the
cashier drives the sheet and checked against what the reference backend
recorded: a paid sale reversed with a reason gives the customer's points
back exactly once, also when the reversal's answer was lost and the cashier
confirmed it again; an unsent sale cancelled from the recovery queue is
never recorded, and the backend refuses it under its key for good.

    history_e2e.py TERMINAL"""

import os
import re
import sys
import uuid
from datetime import datetime, timezone

# The helpers beside this script are imported from the source tree, which
# must not collect compiled copies of them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from atspi_driver import BUTTONS, wait_until  # noqa: E402
from backend_fixture import DEMO_MERCHANT, Database, Gateway  # noqa: E402
from register_actions import (COFFEE, DATES, FLUSH_TIMEOUT, LAYLA, MARK_PAID,  # noqa: E402
                              MAYA, RICE, SALE_QUEUED, YOUSEF, clear_sale,
                              come_back_to_terminal, launch, pairs_with_the_printed_code,
                              put_in_basket, run_cases, select_customer, the_one_sale_since,
                              usd, wait_for_match)

TERMINAL = sys.argv[1]

HISTORY = "Recent sales"
RECOVERY = "Recovery queue"
REVERSAL_HELP = ("Reverse the loyalty effects of a refunded or mistaken sale. Return any money "
                 "through your payment method separately.")
REVERSE = "Reverse sale"
REASON_FIELD = "Reason for reversal"
CONFIRM_REVERSAL = "Confirm reversal"
REVERSED = "Reversed"
REVERSAL_FAILED = "Could not confirm the reversal. Retry the same sale to check its result."
RECOVERY_HELP = ("Saved sales stay here until the server confirms them. Discount retries require "
                 "the customer and checkout to still be present.")
CANCEL_UNSENT = "Cancel if not recorded"
UNSENT_CANCELLED = "Unsent sale cancelled. No points were changed."
QUEUE_EMPTY = "All saved sales are confirmed."
CLOSE = "Close"
REASON = "Refunded at the till"
REVERSE_PROCEDURE = "reverse_universal_pos_sale"
SUBMIT_PROCEDURE = "submit_universal_pos_checkout"


# -- what the cashier does ---------------------------------------------------

def paid_sale(app, scene, products, customer):
    """A sale paid at the till and awarded points. Gives the backend's row
    of it and the customer's balance from before it."""
    database = scene.database
    mark, before = database.clock(), database.balance(customer.code)
    put_in_basket(app, products)
    select_customer(app, customer)
    app.press(MARK_PAID)
    wait_for_match(app, rf"^\d+ points awarded to {customer.name}\b")
    sale = the_one_sale_since(database, mark, customer)
    # Points that a reversal must take back, and a wallet that would show
    # them taken twice.
    assert sale["awarded_points"] > 0, sale
    assert database.balance(customer.code) == before + sale["awarded_points"]
    assert before >= sale["awarded_points"], (before, sale)
    return sale, before


def find_sale_row(app, sale_id):
    """The history row of a recorded sale, told from the others by the
    first 8 characters of its id; every row has the same buttons."""
    short = f" · {sale_id[:8]}"
    for node in app.nodes():
        if (node.name or "").endswith(short):
            return node.parent
    return None


def sale_row(app, sale_id):
    return wait_until(lambda: find_sale_row(app, sale_id),
                      what=f"the row of sale {sale_id[:8]}")


def close_sheet(app, title, help_text):
    """Closes the sheet with its own button: the message line beneath it
    has a "Close" of its own."""
    def sheet():
        for node in app.nodes():
            if node.name == title and node.getRole() not in [pyatspi.ROLE_LABEL, *BUTTONS]:
                return node
        return None
    app.press(CLOSE, within=wait_until(sheet, what=f"the sheet '{title}'"))
    app.wait_gone(help_text)


def choose_for_reversal(app, sale):
    app.press(HISTORY)
    app.wait_for(REVERSAL_HELP)
    app.press(REVERSE, within=sale_row(app, sale["id"]))
    app.wait_for(f"{REVERSE} · {usd(sale['total_minor'])}")
    app.type_into(REASON_FIELD, REASON)


def wait_for_reversed_row(app, sale):
    """The reloaded history marks the sale reversed and offers no reversal
    of it any more."""
    def marked():
        row = find_sale_row(app, sale["id"])
        return row is not None and app.find(REVERSED, within=row) is not None and \
            app.find(REVERSE, BUTTONS, within=row) is None
    wait_until(marked, what=f"sale {sale['id'][:8]} marked reversed")


# -- what the backend recorded -----------------------------------------------

def sale_state(database, sale):
    return database.rows("""
        SELECT status, reversal_reason, reversed_at IS NOT NULL AS reversed
          FROM revodivi.sales WHERE id = :'id'""", id=sale["id"])[0]


def cancelled_sale_keys_since(database, mark):
    return [row["idempotency_key"] for row in database.rows("""
        SELECT idempotency_key FROM revodivi.cancelled_keys
         WHERE kind = 'sale' AND cancelled_at > :'mark'::timestamptz AND merchant_id = :'merchant'
        """, mark=mark, merchant=DEMO_MERCHANT)]


def sales_under_key(database, key):
    return database.rows("SELECT id FROM revodivi.sales WHERE idempotency_key = :'key'", key=key)


def sale_record(database, key, product, customer):
    """A whole sale record as a register sends it, for another register of
    the demo merchant, under `key`."""
    ids = database.rows("""
        SELECT (SELECT id FROM revodivi.products
                 WHERE merchant_id = :'merchant' AND barcode = :'barcode') AS product_id,
               (SELECT id FROM revodivi.customers WHERE member_code = :'code') AS customer_id
        """, merchant=DEMO_MERCHANT, barcode=product.barcode, code=customer.code)[0]
    now = datetime.now(timezone.utc)
    return {
        "id": str(uuid.uuid4()), "idempotencyKey": key, "customerCodeOrPhone": customer.code,
        "totalMinor": product.price_minor, "currency": "USD",
        "lineItems": [{"product_id": ids["product_id"], "barcode": product.barcode,
                       "name": product.name, "quantity": 1,
                       "unit_price_minor": product.price_minor}],
        "occurredAt": now.isoformat(timespec="milliseconds").replace("+00:00", "Z"),
        "createdAt": int(now.timestamp() * 1000), "status": "pending",
        "customerId": ids["customer_id"], "discountMinor": 0, "redemptionId": None,
        "merchantId": DEMO_MERCHANT, "deviceId": os.environ["REVODIVI_TEST_DEVICE_ID"],
    }


def submit_from_another_register(gateway, sale):
    return gateway.call(SUBMIT_PROCEDURE, {
        "p_device_id": os.environ["REVODIVI_TEST_DEVICE_ID"],
        "p_device_token": os.environ["REVODIVI_TEST_DEVICE_TOKEN"], "p_sale": sale})


# -- the cases ---------------------------------------------------------------

def reversal_gives_the_points_back_once(app, scene):
    database = scene.database
    sale, before = paid_sale(app, scene, [COFFEE], LAYLA)
    choose_for_reversal(app, sale)
    app.press(CONFIRM_REVERSAL)
    wait_for_reversed_row(app, sale)
    app.wait_gone(REASON_FIELD)
    assert sale_state(database, sale) == \
        {"status": "reversed", "reversal_reason": REASON, "reversed": True}
    assert database.balance(LAYLA.code) == before
    close_sheet(app, HISTORY, REVERSAL_HELP)


def reversal_confirmed_again_after_a_lost_answer_reverses_once(app, scene):
    database, gateway = scene.database, scene.gateway
    sale, before = paid_sale(app, scene, [RICE], YOUSEF)
    choose_for_reversal(app, sale)
    # Every answer is dropped after the backend committed the reversal: Qt's
    # HTTP layer quietly sends a request again when the first connection
    # closes before any answer, so this reversal already arrives twice.
    gateway.add_fault(REVERSE_PROCEDURE, "drop_after_commit", rate=1)
    try:
        app.press(CONFIRM_REVERSAL)
        app.wait_for(REVERSAL_FAILED)
        assert sale_state(database, sale)["status"] == "reversed"
    finally:
        gateway.clear_faults()
    # The sale and the reason stay, so the cashier confirms the same again.
    app.wait_for(REASON_FIELD, [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY])
    app.press(CONFIRM_REVERSAL)
    wait_for_reversed_row(app, sale)
    assert database.balance(YOUSEF.code) == before
    close_sheet(app, HISTORY, REVERSAL_HELP)


def cancelled_unsent_sale_is_refused_for_good(app, scene):
    database, gateway = scene.database, scene.gateway
    mark, before = database.clock(), database.balance(LAYLA.code)
    # The backend cannot take sales: they wait in the queue for the flush.
    gateway.add_fault(SUBMIT_PROCEDURE, "unavailable", rate=1)
    try:
        put_in_basket(app, [COFFEE])
        select_customer(app, LAYLA)
        app.press(MARK_PAID)
        app.wait_for(SALE_QUEUED)
        app.press("Recovery queue (1)")
        app.wait_for(RECOVERY_HELP)
        row = app.wait_for(usd(COFFEE.price_minor)).parent
        shown = [node.name for node in app.nodes(within=row)]
        assert len([name for name in shown
                    if re.fullmatch(r"[0-9a-f]{8} · pending", name or "")]) == 1, shown
        app.press(CANCEL_UNSENT, within=row)
        app.wait_for(UNSENT_CANCELLED)
        app.wait_for(QUEUE_EMPTY)
        app.wait_for("Recovery queue (0)", BUTTONS)
        keys = cancelled_sale_keys_since(database, mark)
        assert len(keys) == 1, keys
        cancelled = keys[0]
        assert re.fullmatch(r"revodivi-[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}", cancelled)
        close_sheet(app, RECOVERY, RECOVERY_HELP)
        # A second sale waits in the queue beside it, to see the flush run.
        put_in_basket(app, [DATES])
        select_customer(app, MAYA)
        app.press(MARK_PAID)
        app.wait_for(SALE_QUEUED)
        app.wait_for("Recovery queue (1)", BUTTONS)
    finally:
        gateway.clear_faults()
    come_back_to_terminal(app)
    app.wait_for("Recovery queue (0)", BUTTONS, timeout=FLUSH_TIMEOUT)
    sent = the_one_sale_since(database, mark, MAYA)
    assert sent["idempotency_key"] != cancelled
    assert sales_under_key(database, cancelled) == []
    assert database.balance(LAYLA.code) == before
    # Sent again by anyone, the cancelled sale is refused under its key,
    # while the same sale under a new key is taken.
    status, answer = submit_from_another_register(
        gateway, sale_record(database, cancelled, COFFEE, LAYLA))
    assert (status, answer.get("message")) == (400, "This sale request was cancelled"), answer
    assert sales_under_key(database, cancelled) == []
    fresh = f"revodivi-{uuid.uuid4()}"
    status, answer = submit_from_another_register(
        gateway, sale_record(database, fresh, COFFEE, LAYLA))
    assert status == 200, answer
    assert len(sales_under_key(database, fresh)) == 1


CASES = [
    pairs_with_the_printed_code,
    reversal_gives_the_points_back_once,
    reversal_confirmed_again_after_a_lost_answer_reverses_once,
    cancelled_unsent_sale_is_refused_for_good,
]


class Scene:
    def __init__(self):
        self.database = Database()
        self.gateway = Gateway()


def tidy(app):
    """Closes the sheet a failed case left open, then clears the sale."""
    try:
        Gateway().clear_faults()
        if app.find(REVERSAL_HELP) is not None:
            close_sheet(app, HISTORY, REVERSAL_HELP)
        if app.find(RECOVERY_HELP) is not None:
            close_sheet(app, RECOVERY, RECOVERY_HELP)
    except Exception as error:
        print("could not close the sheet:", error, flush=True)
    clear_sale(app)


def main():
    return run_cases(launch(TERMINAL), Scene(), CASES, tidy)


if __name__ == "__main__":
    sys.exit(main())
