"""What a cashier does at the paired register, shared by the end-to-end
scripts: start the terminal, pair it, put products and a customer on the
sale, hand the keyboard to another program and back (which runs the flush
of saved sales at once), clear what a failed case left; the demo data's
products and customers; and the loop that runs a script's cases in order."""

import os
import re
import subprocess
import time
import traceback

import pyatspi

from atspi_driver import App, BUTTONS, wait_until
from front_window import FrontWindow

LOOKUP = "Barcode, phone number, or customer name"
MARK_PAID = "Paid — award points"
SALE_QUEUED = "Sale saved safely and queued for sync."
FIELDS = [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY]
# Enough for the flush loop's 15-second period and one pass over the queue.
FLUSH_TIMEOUT = 40.0


class Product:
    def __init__(self, barcode, name, price_minor):
        self.barcode, self.name, self.price_minor = barcode, name, price_minor


class Customer:
    def __init__(self, code, name):
        self.code, self.name = code, name


# From the reference backend's demo data.
COFFEE = Product("6291041500213", "Arabic Coffee 250 g", 850)
CARDAMOM_TEA = Product("6291041500220", "Cardamom Tea 20 bags", 425)
DATES = Product("6291041500237", "Medjool Dates 500 g", 1299)
OLIVE_OIL = Product("6291041500244", "Olive Oil 1 L", 1575)
PITA = Product("6291041500282", "Pita Bread 6 pcs", 199)
WATER = Product("6291041500312", "Mineral Water 1.5 L", 89)
ORANGE_JUICE = Product("6291041500329", "Orange Juice 1 L", 349)
RICE = Product("6291041500336", "Basmati Rice 2 kg", 1150)
BAKLAVA = Product("6291041500350", "Baklava Box", 2499)
LAYLA = Customer("VT-AB12CD", "Layla Haddad")
OMAR = Customer("VT-QX7K2M", "Omar Saleh")
YOUSEF = Customer("VT-ZK81TT", "Yousef Nassar")
MAYA = Customer("VT-MM3E8W", "Maya Aziz")


def usd(minor):
    """An amount in US dollars as the English register shows it."""
    return f"${minor // 100:,}.{minor % 100:02d}"


def terminal_environment():
    """The environment the terminal runs in under test: reachable through
    the accessibility bus, on the private X server rather than offscreen,
    and without animations that would move controls while they are read."""
    env = dict(os.environ)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["QT_ACCESSIBILITY"] = "1"
    env["REVODIVI_REDUCED_MOTION"] = "1"
    env.pop("QT_QPA_PLATFORM", None)
    return env


def launch(terminal):
    return App([terminal], terminal_environment())


# -- what the cashier does ---------------------------------------------------

def pairs_with_the_printed_code(app, scene):
    app.wait_for("Pair this register")
    app.type_into("Pairing code", os.environ["REVODIVI_PAIR_CODE"])
    app.press("Pair terminal")
    app.wait_for("Merchant connected · Register", exact=False)


def fill_field(app, name, text):
    """Clicks the field named `name` and replaces what it holds with
    `text`, with keys through the X server."""
    app.focus(app.wait_for(name, FIELDS), name)
    xdotool("key", "ctrl+a", "BackSpace")
    xdotool("type", "--delay", "30", text)


def enter_in_lookup(app, text):
    fill_field(app, LOOKUP, text)
    xdotool("key", "Return")


def add_product(app, product):
    enter_in_lookup(app, product.barcode)
    app.wait_for(product.name, exact=False)


def put_in_basket(app, products):
    """Adds `products` one look-up at a time; a product listed twice ends
    as one line of quantity 2, which is waited for before going on."""
    for product in products:
        add_product(app, product)
    for product in set(products):
        app.wait_for(f"{usd(product.price_minor)} × {products.count(product)}")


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


# -- what the backend recorded -----------------------------------------------

def the_one_sale_since(database, mark, customer):
    sales = database.sales_since(mark)
    assert len(sales) == 1, f"expected one sale, the backend recorded {sales}"
    sale = sales[0]
    assert sale["member_code"] == customer.code, sale
    assert re.fullmatch(r"revodivi-[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}",
                        sale["idempotency_key"]), sale
    return sale


# -- running the cases -------------------------------------------------------

def run_cases(app, scene, cases, tidy=clear_sale, keep_going=True):
    """Runs `cases` in order against one terminal, printing ok or FAILED
    with the screen's texts for each. After a failure `tidy` brings the
    register back to an empty sale for the next case; a failed pairing, a
    terminal that exited, or any failure when the cases build on each other
    (not `keep_going`) ends the run. Gives the script's exit status."""
    passed = failed = 0
    try:
        for case in cases:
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
                if case is pairs_with_the_printed_code or not keep_going:
                    break  # the later cases need what this one left
                tidy(app)
    finally:
        app.close()
    return report(passed, failed, len(cases))


def run_in_order(scene, cases):
    """Runs `cases`, each given `scene`, in order, printing ok with its time
    or FAILED with the screen's texts. Each case builds on the one before,
    so the first failure ends the run. Gives the script's exit status."""
    passed = failed = 0
    for case in cases:
        started = time.monotonic()
        try:
            case(scene)
            passed += 1
            print(f"ok {case.__name__} ({time.monotonic() - started:.1f} s)", flush=True)
        except Exception:
            failed += 1
            print(f"FAILED {case.__name__}", flush=True)
            traceback.print_exc()
            if scene.app is not None:
                print("on screen:", scene.app.names(), flush=True)
            break
    return report(passed, failed, len(cases))


def report(passed, failed, total):
    """Prints the run's tally. Gives the exit status: a case that failed or
    never ran fails the script."""
    skipped = total - passed - failed
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    return 0 if failed == 0 and skipped == 0 else 1
