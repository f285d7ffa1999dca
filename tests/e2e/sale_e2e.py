#!/usr/bin/python3
"""Whole sales on a paired terminal, driven as the cashier drives them and
checked against what the reference backend recorded: a paid sale awarding
points, a sale paid partly with points, a sale taken while the backend is
down and sent later, a sale whose answer was lost after the backend
committed it, and a scanner typing into another program while the terminal
listens in the background.

    sale_e2e.py TERMINAL"""

import os
import re
import subprocess
import sys
import traceback

# The helpers beside this script are imported from the source tree, which
# must not collect compiled copies of them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from atspi_driver import App, BUTTONS, wait_until  # noqa: E402
from backend_fixture import (Database, Gateway, award_points,  # noqa: E402
                             redeemed_points)
from front_window import FrontWindow, scan  # noqa: E402

TERMINAL = sys.argv[1]

LOOKUP = "Barcode, phone number, or customer name"
MARK_PAID = "Paid — award points"
CONFIRM_REDEMPTION = "Confirm points redemption"
DISCOUNT_FIELD = "Points discount (USD)"
REDEMPTION_COMPLETE = "Sale confirmed. Points were redeemed and the wallet was updated."
SALE_QUEUED = "Sale saved safely and queued for sync."
SCANNER_PROBLEMS = ["Scanner access is needed while another POS is active",
                    "Scanner listener is unavailable"]
FIELDS = [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY]
# Enough for the flush loop's 15-second period and one pass over the queue.
FLUSH_TIMEOUT = 40.0


class Product:
    def __init__(self, barcode, name):
        self.barcode, self.name = barcode, name


class Customer:
    def __init__(self, code, name):
        self.code, self.name = code, name


# From the reference backend's demo data.
COFFEE = Product("6291041500213", "Arabic Coffee 250 g")
CARDAMOM_TEA = Product("6291041500220", "Cardamom Tea 20 bags")
DATES = Product("6291041500237", "Medjool Dates 500 g")
OLIVE_OIL = Product("6291041500244", "Olive Oil 1 L")
RICE = Product("6291041500336", "Basmati Rice 2 kg")
LAYLA = Customer("VT-AB12CD", "Layla Haddad")
YOUSEF = Customer("VT-ZK81TT", "Yousef Nassar")
MAYA = Customer("VT-MM3E8W", "Maya Aziz")


def launch():
    env = dict(os.environ)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["QT_ACCESSIBILITY"] = "1"
    env["REVODIVI_REDUCED_MOTION"] = "1"
    env.pop("QT_QPA_PLATFORM", None)
    return App([TERMINAL], env)


# -- what the cashier does ---------------------------------------------------

def enter_in_lookup(app, text):
    """Clicks the look-up field, replaces what it holds with `text` and
    presses Enter, with keys through the X server."""
    field = app.wait_for(LOOKUP, FIELDS)
    app.click(field)
    wait_until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED),
               what="focus in the look-up field")
    xdotool("key", "ctrl+a", "BackSpace")
    xdotool("type", "--delay", "30", text)
    xdotool("key", "Return")


def add_product(app, product):
    enter_in_lookup(app, product.barcode)
    app.wait_for(product.name, exact=False)


def select_customer(app, customer):
    enter_in_lookup(app, customer.code)
    app.wait_for(customer.name)
    app.wait_gone(LOOKUP, FIELDS)


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, env=os.environ)


def wait_for_match(app, pattern, timeout=20.0):
    """The first match of `pattern` in a name on screen."""
    regex = re.compile(pattern)

    def matched():
        for name in app.names():
            match = regex.search(name)
            if match:
                return match
        return None
    return wait_until(matched, timeout, what=f"a text matching {pattern!r}")


def points_preview(app):
    """The points the footer says the customer will earn."""
    return int(wait_for_match(app, r"^Customer earns \+(\d+) points$").group(1))


def terminal_span(app):
    """The left edge and width of the terminal's window on the screen."""
    frame = next(node for node in app.nodes() if node.getRole() == pyatspi.ROLE_FRAME)
    extents = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x, extents.width


def come_back_to_terminal(app):
    """Another program takes the keyboard, then the window system hands it
    back to the terminal, as when the cashier switches back after serving
    at the till. Done through the window rather than a click on a control,
    which a banner coming or going could move under the pointer."""
    with FrontWindow(terminal_span(app)):
        pass
    (window,) = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                str(app.process.pid)], check=True, capture_output=True,
                               text=True, env=os.environ).stdout.split()
    xdotool("windowfocus", "--sync", window)
    wait_until(lambda: focused_window() == window, what="the terminal to have the keyboard again")


def focused_window():
    return subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True,
                          env=os.environ, check=False).stdout.strip()


# -- what the backend recorded -----------------------------------------------

def the_one_sale_since(database, mark, customer):
    sales = database.sales_since(mark)
    assert len(sales) == 1, f"expected one sale, the backend recorded {sales}"
    sale = sales[0]
    assert sale["member_code"] == customer.code, sale
    assert re.fullmatch(r"revodivi-[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}",
                        sale["idempotency_key"]), sale
    return sale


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

def pairs_with_the_printed_code(app, scene):
    app.wait_for("Pair this register")
    app.type_into("Pairing code", os.environ["REVODIVI_PAIR_CODE"])
    app.press("Pair terminal")
    app.wait_for("Merchant connected · Register", exact=False)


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


CASES = [
    pairs_with_the_printed_code,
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
    scene = Scene()
    app = launch()
    passed = failed = 0
    try:
        for case in CASES:
            try:
                case(app, scene)
                passed += 1
                print(f"ok {case.__name__}", flush=True)
            except Exception:
                failed += 1
                print(f"FAILED {case.__name__}", flush=True)
                traceback.print_exc()
                print("on screen:", app.names(), flush=True)
                if app.process.poll() is not None:
                    print("the terminal exited with status", app.process.returncode, flush=True)
                    break
                if case is pairs_with_the_printed_code:
                    break  # every later case needs a paired register
                # The next case starts from an empty sale, whatever this one left.
                clear_sale(app)
    finally:
        app.close()
    skipped = len(CASES) - passed - failed
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    return 0 if failed == 0 and skipped == 0 else 1


def clear_sale(app):
    try:
        for _ in range(10):
            if app.find("Remove item", BUTTONS) is None:
                break
            app.press("Remove item", timeout=2)
        if app.find("Clear", BUTTONS) is not None:
            app.press("Clear", timeout=2)
    except Exception:
        traceback.print_exc()


if __name__ == "__main__":
    sys.exit(main())
