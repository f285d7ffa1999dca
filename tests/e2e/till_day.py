#!/usr/bin/python3
"""A day at the till: the real terminal, driven through the accessibility
tree under a private X server against the local backend, takes N sales of
random baskets scanned through the X server (sometimes with a manual amount)
for customers found by a scanned member code, a typed phone number or a
typed name; sometimes with a points discount, an offer code instead of a
sale, a reversal from Recent sales, a language switch, the compact bar or
the edge tab. Between and during the actions, faults: the gateway's fault
injection (answer dropped after commit, procedure unavailable, slow
answers), the gateway killed and started again, PostgreSQL restarted, the
terminal killed with SIGKILL (mid-checkout included) and started again, and
the network unreachable for a while.

At the end, after the last flush, the database is checked against the
script's own bookkeeping and the loyalty rule's arithmetic, and the
terminal's resident memory, descriptors, threads and idle CPU are printed.

    till_day.py TERMINAL [--sales N] [--seed S] [--idle-seconds S] [--strict-resources]"""

import argparse
import os
import random
import re
import signal
import sys
import threading
import time

# The helpers beside this script are imported from the source tree, which
# must not collect compiled copies of them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from atspi_driver import BUTTONS, App, wait_until  # noqa: E402
from backend_fixture import (DEMO_MERCHANT, Database, Gateway, Postgres,  # noqa: E402
                             award_points, redeemed_points)
from front_window import scan  # noqa: E402
from register_actions import (BAKLAVA, CARDAMOM_TEA, COFFEE, DATES, FIELDS,  # noqa: E402
                              FLUSH_TIMEOUT, LAYLA, LOOKUP, MARK_PAID, MAYA, OLIVE_OIL, OMAR,
                              ORANGE_JUICE, PITA, RICE, WATER, YOUSEF, come_back_to_terminal,
                              fill_field, pairs_with_the_printed_code, terminal_environment, usd,
                              xdotool)

CONNECTED = "Merchant connected · Register"
RECOVERY_BUTTON = re.compile(r"^Recovery queue \((\d+)\)$")
OFFLINE_CUSTOMER = "Customer will be verified when syncing"
NOT_VERIFIED = "Could not verify this customer or item. Check the connection and try again."
AMOUNT = "Amount (USD)"
DISCOUNT_FIELD = "Points discount (USD)"
CONFIRM_REDEMPTION = "Confirm points redemption"
COMPLETED = re.compile(r"points awarded to |^Sale recorded\. |^Sale saved safely|"
                       r"^Sale confirmed\. Points were redeemed")
OFFER_CONFIRM = "Paid — confirm offer"
OFFER_CONFIRMED = "Offer confirmed. No points were earned or spent."
OFFER_RETRY = "Check and retry original confirmation"
HISTORY = "Recent sales"
REVERSAL_HELP = ("Reverse the loyalty effects of a refunded or mistaken sale. Return any money "
                 "through your payment method separately.")
REVERSE = "Reverse sale"
REASON_FIELD = "Reason for reversal"
CONFIRM_REVERSAL = "Confirm reversal"
REVERSED = "Reversed"
REASON = "Returned at the till"
# Offer codes are written in these letters and digits.
BASE32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"
CHECKOUT_PROCEDURE = "submit_universal_pos_checkout"
RESULT_PROCEDURE = "get_universal_pos_sale_result"
OFFER_PROCEDURE = "confirm_revodivi_offer"
# Long enough for an answer held back by a slow gateway and the procedures'
# own 15-second limit behind it.
CHECKOUT_TIMEOUT = 45.0

PRODUCTS = [COFFEE, CARDAMOM_TEA, DATES, OLIVE_OIL, PITA, WATER, ORANGE_JUICE, RICE, BAKLAVA]
PHONES = {LAYLA.code: "+970591234567", OMAR.code: "+962791112233",
          YOUSEF.code: "+972541234567", MAYA.code: "+447700900123"}
CUSTOMERS = [LAYLA, OMAR, YOUSEF, MAYA]
FAULT_KINDS = ["drop_after_commit", "unavailable", "slow_answers", "gateway_killed",
               "postgres_restarted", "terminal_killed", "network_unreachable"]


class Sale:
    """One sale as the cashier rang it up. `state` is "paid" once the
    register took it (its basket cleared after Paid), "abandoned" when the
    terminal went down before Paid, "raced" when a kill came right after
    the Paid press, so that the register may or may not have queued it."""

    def __init__(self, number, basket, manual_minor, customer, discount_minor):
        self.number, self.basket, self.manual_minor = number, basket, manual_minor
        self.customer, self.discount_minor = customer, discount_minor
        self.state = "open"
        self.reversed = False

    @property
    def total_minor(self):
        return sum(product.price_minor for product in self.basket) + self.manual_minor


class Terminal:
    """The running terminal, started again after each kill."""

    def __init__(self, path):
        self.path = path
        self.app = None
        self.kills = 0
        self.start()

    def start(self):
        self.app = App([self.path], terminal_environment())

    def kill(self):
        self.kills += 1
        self.app.process.send_signal(signal.SIGKILL)
        self.app.process.wait(timeout=10)
        self.app.check_sanitizers()

    def crashed(self):
        return self.app.process.poll() is not None

    @property
    def pid(self):
        return self.app.process.pid


class Day:
    def __init__(self, terminal, arguments):
        self.random = random.Random(arguments.seed)
        self.total_sales = arguments.sales
        self.terminal = Terminal(terminal)
        self.database, self.gateway, self.postgres = Database(), Gateway(), Postgres()
        self.faults = {kind: 0 for kind in FAULT_KINDS}
        self.sales, self.offers, self.reversals = [], [], []
        self.totals_used = set()
        self.network_back_at = None
        self.samples = []
        self.sales_in_process = 0
        self.crashes = []
        self.fault_bag = []
        self.injection_failure = None
        self.mark = arguments.mark
        self.offered_again = []
        # Terminal kills stay out of the last third of a long day, so one
        # process serves enough sales to measure its growth.
        self.kills_until = arguments.sales if arguments.sales < 100 else arguments.sales * 2 // 3

    @property
    def app(self):
        return self.terminal.app

    # -- the backend's faults -------------------------------------------------

    def network_down(self):
        return self.network_back_at is not None

    def bring_network_back(self, force=False):
        if self.network_down() and (force or time.monotonic() >= self.network_back_at):
            self.gateway.start(self.database)
            self.network_back_at = None

    def calm(self):
        """No fault in the way of an action that needs the backend answering
        at once: the network is back and no injected rule is left."""
        self.bring_network_back(force=True)
        self.gateway.clear_faults()

    def inject(self, kind, sale=None):
        self.faults[kind] += 1
        print(f"  fault: {kind}", flush=True)
        if kind in ("drop_after_commit", "unavailable", "slow_answers"):
            # The gateway takes its rules only while it runs: a cut network
            # comes back for them.
            self.bring_network_back(force=True)
        if kind == "drop_after_commit":
            self.gateway.add_fault(CHECKOUT_PROCEDURE, "drop_after_commit", count=1)
        elif kind == "unavailable":
            procedure = self.random.choice([CHECKOUT_PROCEDURE, RESULT_PROCEDURE])
            self.gateway.add_fault(procedure, "unavailable", count=self.random.randint(1, 3))
        elif kind == "slow_answers":
            self.gateway.add_fault("*", "delay", count=self.random.randint(1, 4),
                                   delay_ms=self.random.randint(1500, 6000))
        elif kind == "gateway_killed":
            self.bring_network_back(force=True)
            self.gateway.stop(signal.SIGKILL)
            self.gateway.start(self.database)
        elif kind == "postgres_restarted":
            self.postgres.restart()
        elif kind == "network_unreachable":
            # No packet filter on this machine: the gateway's port refusing
            # connections is what the terminal meets when the backend's host
            # cannot be reached, and the register keeps selling offline.
            if not self.network_down():
                self.gateway.stop()
                self.network_back_at = time.monotonic() + self.random.uniform(15, 40)

    # -- the terminal ---------------------------------------------------------

    def check_alive(self, step):
        if self.terminal.crashed():
            self.crashes.append((len(self.sales), step, self.app.process.returncode))
            raise AssertionError(f"the terminal exited with status "
                                 f"{self.app.process.returncode} at {step}")

    def restart_terminal(self, raced=None):
        self.terminal.start()
        self.sales_in_process = 0
        recovery_count(self.app)
        if raced is not None:
            self.offered_again_check(raced)
        # A sale open when the power went is restored from its draft; the
        # cashier starts it over.
        clear_open_sale(self.app)

    def kill_terminal(self):
        self.faults["terminal_killed"] += 1
        print("  fault: terminal_killed", flush=True)
        self.terminal.kill()

    # -- the sale -------------------------------------------------------------

    def new_sale(self, number, discount):
        # Late in a day every customer may have spent their points or hold a
        # reserved reward; the sale then goes without a discount.
        undiscounted = None
        for _ in range(100):
            basket = [self.random.choice(PRODUCTS) for _ in range(self.random.randint(1, 5))]
            manual = 0
            if self.random.random() < 0.2:
                manual = self.random.randint(100, 3000)
            sale = Sale(number, basket, manual, self.random.choice(CUSTOMERS), 0)
            # Each sale's total is its own, which tells the sales apart in
            # the database without the terminal's keys.
            if sale.total_minor in self.totals_used:
                continue
            if discount:
                if sale.total_minor < 1000 or self.database.balance(sale.customer.code) < 2000 \
                        or self.database.has_reservation(sale.customer.code):
                    undiscounted = undiscounted or sale
                    continue
                sale.discount_minor = self.random.choice([100, 200])
            self.totals_used.add(sale.total_minor)
            return sale
        if undiscounted is None:
            raise AssertionError("no basket with a total of its own")
        print("  no customer can spend points now: sold without a discount", flush=True)
        self.totals_used.add(undiscounted.total_minor)
        return undiscounted

    def ring_up(self, sale, kill_at):
        """Scans the basket and the customer; `kill_at` is the step before
        which the terminal goes down, or None. Gives False when it went."""
        app = self.app
        steps = [("scan", product) for product in sale.basket]
        if sale.manual_minor:
            steps.insert(self.random.randint(0, len(steps)), ("manual", sale.manual_minor))
        steps.append(("customer", sale.customer))
        if sale.discount_minor:
            steps.append(("discount", sale.discount_minor))
        counts = {}
        for index, (kind, what) in enumerate(steps):
            if kill_at == index:
                self.kill_terminal()
                return False
            self.bring_network_back()
            self.check_alive(f"sale {sale.number} step {kind}")
            if kind == "scan":
                counts[what] = counts.get(what, 0) + 1
                scan_into_lookup(app, what.barcode)
                app.wait_for(f"{usd(what.price_minor)} × {counts[what]}")
            elif kind == "manual":
                fill_field(app, AMOUNT, f"{what // 100}.{what % 100:02d}")
                app.press("Add")
                app.wait_for(f"{usd(what)} × 1")
            elif kind == "customer":
                self.find_customer(what)
            else:
                app.type_into(DISCOUNT_FIELD, f"{what // 100}.{what % 100:02d}")
                app.wait_for("No points earned +0 points", exact=False)
        return True

    def find_customer(self, customer):
        """Scans or types the customer. While the backend cannot be reached
        the register says it could not verify the customer; the cashier
        closes the message, waits for the connection and tries again."""
        app = self.app
        way = "code" if self.network_down() else self.random.choice(["code", "code", "phone", "name"])
        for _ in range(6):
            if way == "code":
                fill_field(app, LOOKUP, "")
                scan(customer.code)
            else:
                fill_field(app, LOOKUP, PHONES[customer.code] if way == "phone" else customer.name)
                xdotool("key", "Return")

            def chosen():
                if app.find(LOOKUP, FIELDS) is None:
                    return "chosen"
                if app.find(NOT_VERIFIED) is not None:
                    return "refused"
                candidate = app.find(customer.name + " ", BUTTONS, exact=False)
                if candidate is not None:
                    candidate.queryAction().doAction(0)
                return None
            if wait_until(chosen, timeout=40, what=f"{customer.name} chosen by {way}") == "chosen":
                break
            print(f"  {customer.name} not verified; tried again", flush=True)
            app.press("Close", within=app.find(NOT_VERIFIED).parent)
            app.wait_gone(NOT_VERIFIED)
            wait_until(lambda: self.bring_network_back() or self.gateway.answers(), timeout=60,
                       what="the backend back for the customer")
        else:
            raise AssertionError(f"{customer.name} never verified")
        wait_until(lambda: app.find(customer.name) or app.find(OFFLINE_CUSTOMER),
                   what=f"{customer.name} on the sale")

    def pay(self, sale, kill_after_press):
        app = self.app
        app.press(CONFIRM_REDEMPTION if sale.discount_minor else MARK_PAID)
        if kill_after_press:
            time.sleep(self.random.uniform(0, 0.6))  # the kill's moment, not a wait
            sale.state = "raced"
            self.kill_terminal()
            return
        wait_until(lambda: self.checkout_done(), timeout=CHECKOUT_TIMEOUT,
                   what=f"sale {sale.number} taken by the register")
        sale.state = "paid"

    def checkout_done(self):
        self.check_alive("checkout")
        if self.app.find("Remove item", BUTTONS) is not None:
            return False
        return any(COMPLETED.search(name) for name in self.app.names())

    def one_sale(self, number):
        faults_allowed = number > 1
        discount = faults_allowed and self.random.random() < 0.1
        if discount:
            self.calm()
        sale = self.new_sale(number, discount)
        self.sales.append(sale)
        print(f"sale {number}: {usd(sale.total_minor)} for {sale.customer.code}"
              + (f", discount {usd(sale.discount_minor)}" if sale.discount_minor else ""),
              flush=True)
        kill_at, kill_at_pay, fault, fault_step = None, False, None, None
        if faults_allowed and not discount and self.random.random() < 0.45:
            # Kinds are drawn from a shuffled bag, so a short day meets each.
            if not self.fault_bag:
                self.fault_bag = self.random.sample(FAULT_KINDS, len(FAULT_KINDS))
            fault = self.fault_bag.pop()
            if fault == "terminal_killed" and number > self.kills_until:
                fault = "slow_answers"
            if fault == "terminal_killed":
                if self.random.random() < 0.5:
                    kill_at_pay = True
                else:
                    kill_at = self.random.randint(0, len(sale.basket))
                fault = None
            else:
                fault_step = self.random.choice(["before", "after_paid"])
        if fault and fault_step == "before":
            self.inject(fault)
        if not self.ring_up(sale, kill_at):
            sale.state = "abandoned"
            self.restart_terminal()
            return
        if fault and fault_step == "after_paid" and \
                fault in ("drop_after_commit", "unavailable", "slow_answers"):
            self.inject(fault)  # in place before the checkout's request goes
            fault = None
        during = None
        if fault and fault_step == "after_paid":
            # The process faults land while the checkout's request is out.
            during = threading.Timer(self.random.uniform(0, 0.5), self.inject_quietly, [fault])
            during.start()
        self.pay(sale, kill_at_pay)
        if during is not None:
            during.join()
            if self.injection_failure is not None:
                raise AssertionError(f"the fault {fault} failed: {self.injection_failure!r}")
        if kill_at_pay:
            self.restart_terminal(raced=sale)
            return
        self.sales_in_process += 1
        self.sample()

    def inject_quietly(self, kind):
        try:
            self.inject(kind)
        except Exception as error:  # raised again by the day once the sale is done
            self.injection_failure = error

    def offered_again_check(self, sale):
        """A sale raced by the kill must not come back as an open basket
        once the register has recorded or queued it: the cashier would take
        it again. Judged once the register has restored its draft, from the
        database: a restored basket of a sale that is recorded is one."""
        if self.app.find("Remove item", BUTTONS) is None:
            return
        wait_until(lambda: recovery_count(self.app) == 0 or not self.gateway.answers(),
                   timeout=FLUSH_TIMEOUT, what="the restarted register's first flush")
        if any(row["total_minor"] == sale.total_minor
               for row in self.database.sales_since(self.mark)):
            self.offered_again.append(sale.number)

    # -- the other things a cashier does ---------------------------------------

    def confirm_offer(self, number):
        self.calm()
        code = "VTO-DAY" + "".join(BASE32[(number >> shift) & 31] for shift in (20, 15, 10, 5, 0))
        owner = self.random.choice(CUSTOMERS)
        self.database.execute("""
            INSERT INTO revodivi.offers (merchant_id, customer_id, code, currency, kind,
                   validation_mode, amount_minor, minimum_spend_minor, maximum_discount_minor,
                   qualifying_item_label, title, description, starts_at, expires_at)
            SELECT :'merchant', id, :'code', 'USD', 'fixed', 'cashier', 300, 1000, 0, '',
                   :'title', '', now() - interval '1 day', now() + interval '1 day'
              FROM revodivi.customers WHERE member_code = :'owner'""",
                              merchant=DEMO_MERCHANT, code=code, owner=owner.code,
                              title=f"3.00 off, day offer {number}")
        app = self.app
        basket = [BAKLAVA] if self.random.random() < 0.5 else [OLIVE_OIL]
        for product in basket:
            scan_into_lookup(app, product.barcode)
            app.wait_for(f"{usd(product.price_minor)} × 1")
        scan_into_lookup(app, code)
        app.wait_for(f"3.00 off, day offer {number}")
        app.wait_for(f"Offer saving \u2212{usd(300)}")
        if self.random.random() < 0.5:
            kind = self.random.choice(["drop_after_commit", "slow_answers"])
            self.faults[kind] += 1
            print(f"  fault: {kind} (offer)", flush=True)
            if kind == "drop_after_commit":
                self.gateway.add_fault(OFFER_PROCEDURE, "drop_after_commit", count=1)
            else:
                self.gateway.add_fault(OFFER_PROCEDURE, "delay", count=1,
                                       delay_ms=self.random.randint(1500, 6000))
        app.press(OFFER_CONFIRM)

        def confirmed():
            if app.find(OFFER_CONFIRMED) is not None:
                return True
            retry = app.find(OFFER_RETRY, BUTTONS)
            if retry is not None and retry.getState().contains(pyatspi.STATE_ENABLED):
                retry.queryAction().doAction(0)
            return False
        wait_until(confirmed, timeout=CHECKOUT_TIMEOUT, what=f"offer {code} confirmed")
        self.offers.append((code, owner, sum(p.price_minor for p in basket)))
        print(f"offer {code} confirmed for {owner.code}", flush=True)

    def reverse_a_sale(self):
        self.calm()
        candidates = [sale for sale in reversed(self.sales[-10:])
                      if sale.state == "paid" and not sale.reversed and not sale.discount_minor]
        for sale in candidates:
            rows = self.database.rows("""
                SELECT s.id, s.awarded_points, w.balance FROM revodivi.sales s
                  JOIN revodivi.customers c ON c.id = s.customer_id
                  JOIN revodivi.wallets w ON w.customer_id = c.id AND w.merchant_id = s.merchant_id
                 WHERE s.total_minor = :'total' AND s.status = 'processed'
                   AND s.merchant_id = :'merchant'""",
                                      total=sale.total_minor, merchant=DEMO_MERCHANT)
            if len(rows) == 1 and rows[0]["balance"] >= rows[0]["awarded_points"]:
                break
        else:
            return
        app, sale_id = self.app, rows[0]["id"]
        app.press(HISTORY)
        app.wait_for(REVERSAL_HELP)
        row = wait_until(lambda: find_sale_row(app, sale_id), what=f"the row of {sale_id[:8]}")
        app.press(REVERSE, within=row)
        app.wait_for(f"{REVERSE} · {usd(sale.total_minor)}")
        app.type_into(REASON_FIELD, REASON)
        app.press(CONFIRM_REVERSAL)

        def marked():
            found = find_sale_row(app, sale_id)
            return found is not None and app.find(REVERSED, within=found) is not None
        wait_until(marked, what=f"sale {sale_id[:8]} marked reversed")
        sale.reversed = True
        self.reversals.append(sale.number)
        close_history(app)
        print(f"reversed sale {sale.number}", flush=True)

    def window_states(self):
        app = self.app
        choice = self.random.choice(["language", "compact", "edge"])
        if choice == "language":
            app.press("العربية")
            app.wait_for("التاجر متصل", exact=False)
            app.press("English")
            app.wait_for(CONNECTED, exact=False, timeout=30)
        else:
            app.press("Compact" if choice == "compact" else "Hide to edge")
            app.press("Expand terminal")
            app.wait_for("Switch merchant", BUTTONS)
        print(f"window: {choice}", flush=True)

    # -- the run ----------------------------------------------------------------

    def sample(self):
        self.samples.append((self.terminal.pid, self.sales_in_process,
                             *process_figures(self.terminal.pid)))

    def run(self):
        start = time.monotonic()
        number = 0
        while number < self.total_sales:
            number += 1
            self.one_sale(number)
            roll = self.random.random()
            if roll < 0.1:
                self.confirm_offer(number)
            elif roll < 0.18:
                self.reverse_a_sale()
            elif roll < 0.26:
                self.calm()
                self.window_states()
        self.duration = time.monotonic() - start

    def close_the_day(self):
        """Takes the faults away and waits for the last flush."""
        self.calm()
        app = self.app
        come_back_to_terminal(app)
        wait_until(lambda: recovery_count(app) == 0, timeout=FLUSH_TIMEOUT * 2,
                   what="the recovery queue to empty")
        wait_until(lambda: app.find(OFFER_RETRY, BUTTONS) is None,
                   what="no unresolved offer confirmation")


# -- what the screen shows -----------------------------------------------------

def recovery_count(app):
    def count():
        for node in app.nodes():
            match = RECOVERY_BUTTON.match(node.name or "")
            if match:
                return (int(match.group(1)),)
        return None
    return wait_until(count, timeout=30, what="the recovery queue button")[0]


def clear_open_sale(app):
    for _ in range(20):
        if app.find("Remove item", BUTTONS) is None:
            break
        app.press("Remove item", timeout=5)
    if app.find("Clear", BUTTONS) is not None:
        app.press("Clear", timeout=5)
    app.wait_for(LOOKUP, FIELDS)


def scan_into_lookup(app, code):
    """The look-up field holds the keyboard, then the scanner types."""
    app.focus(app.wait_for(LOOKUP, FIELDS), LOOKUP)
    scan(code)


def find_sale_row(app, sale_id):
    short = f" · {sale_id[:8]}"
    for node in app.nodes():
        if (node.name or "").endswith(short):
            return node.parent
    return None


def close_history(app):
    def sheet():
        for node in app.nodes():
            if node.name == HISTORY and node.getRole() not in [pyatspi.ROLE_LABEL, *BUTTONS]:
                return node
        return None
    app.press("Close", within=wait_until(sheet, what="the history sheet"))
    app.wait_gone(REVERSAL_HELP)


def process_figures(pid):
    """Resident memory in KiB, open descriptors and threads of `pid`."""
    with open(f"/proc/{pid}/status", encoding="utf-8") as file:
        status = dict(line.split(":", 1) for line in file if ":" in line)
    return (int(status["VmRSS"].split()[0]), len(os.listdir(f"/proc/{pid}/fd")),
            int(status["Threads"]))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", encoding="utf-8") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


# -- the checks against the database -------------------------------------------

def check_the_day(day, mark, balances_before):
    """Each check's name and whether it holds, with what broke it."""
    database = day.database
    recorded = database.sales_since(mark)
    rule, settings = database.loyalty_rule(), database.redemption_settings()
    by_total = {}
    for row in recorded:
        by_total.setdefault(row["total_minor"], []).append(row)
    results = []

    def check(name, problems):
        results.append((name, problems))

    paid = [sale for sale in day.sales if sale.state == "paid"]
    raced = [sale for sale in day.sales if sale.state == "raced"]
    abandoned = [sale for sale in day.sales if sale.state == "abandoned"]
    check("every paid sale recorded exactly once",
          [f"sale {sale.number} ({usd(sale.total_minor)}) recorded "
           f"{len(by_total.get(sale.total_minor, []))} times" for sale in paid
           if len(by_total.get(sale.total_minor, [])) != 1])
    check("a sale raced by a kill recorded once or not at all",
          [f"sale {sale.number} recorded {len(by_total[sale.total_minor])} times"
           for sale in raced if len(by_total.get(sale.total_minor, [])) > 1])
    check("no sale recorded that the cashier never paid",
          [f"sale {sale.number} abandoned before Paid but recorded" for sale in abandoned
           if sale.total_minor in by_total] +
          [f"unknown sale {row['total_minor']} recorded" for row in recorded
           if row["total_minor"] not in {sale.total_minor for sale in day.sales}])
    rung = {sale.total_minor: sale for sale in day.sales}
    check("each recorded sale carries its customer, discount and the rule's points",
          [f"sale {rung[row['total_minor']].number}: {row}" for row in recorded
           if row["total_minor"] in rung and not sale_matches(
               rung[row["total_minor"]], row, rule, settings)])
    check("reversals recorded once, without shortfall",
          [f"sale {sale.number} not reversed" for sale in day.sales if sale.reversed
           and [row["status"] for row in by_total[sale.total_minor]] != ["reversed"]] +
          [f"sale {rung[row['total_minor']].number} reversed unasked" for row in recorded
           if row["status"] == "reversed" and not rung[row["total_minor"]].reversed] +
          [f"shortfall {row}" for row in database.rows(
              "SELECT id, reversal_shortfall FROM revodivi.sales WHERE created_at > :'mark'"
              " AND coalesce(reversal_shortfall, 0) <> 0", mark=mark)])
    expected = dict(balances_before)
    for row in recorded:
        if row["member_code"] is None or row["status"] == "reversed":
            continue
        sale = rung.get(row["total_minor"])
        if sale is None:
            continue
        if sale.discount_minor:
            expected[row["member_code"]] -= redeemed_points(settings, sale.discount_minor)
        else:
            expected[row["member_code"]] += award_points(rule, sale.total_minor,
                                                         row["minor_digits"], row["sale_day"])
    check("every wallet equals its start plus awards minus redemptions",
          [f"{code}: {database.balance(code)}, expected {points}"
           for code, points in expected.items() if database.balance(code) != points])
    problems = []
    for code, owner, total in day.offers:
        rows = database.rows("""
            SELECT c.status, c.discount_minor, c.total_minor, cu.member_code FROM
                   revodivi.offer_confirmations c JOIN revodivi.offers o ON o.id = c.offer_id
              JOIN revodivi.customers cu ON cu.id = c.customer_id WHERE o.code = :'code'""",
                             code=code)
        want = [{"status": "confirmed", "discount_minor": 300, "total_minor": total,
                 "member_code": owner.code}]
        if rows != want:
            problems.append(f"{code}: {rows}")
    check("every offer confirmed once", problems)
    check("no basket of a raced sale offered again",
          [f"sale {number}" for number in day.offered_again])
    check("no crash but the injected kills",
          [f"at sale {number}, {step}: status {status}" for number, step, status in day.crashes])
    return results


def sale_matches(sale, row, rule, settings):
    points = award_points(rule, sale.total_minor, row["minor_digits"], row["sale_day"])
    if sale.discount_minor:
        return (row["member_code"], row["discount_minor"], row["awarded_points"],
                row["redeemed_points"]) == (sale.customer.code, sale.discount_minor, 0,
                                            redeemed_points(settings, sale.discount_minor))
    return (row["member_code"], row["discount_minor"], row["awarded_points"]) == \
        (sale.customer.code, 0, points)


# -- the figures ---------------------------------------------------------------

def resource_figures(day, strict):
    """The growth of the process that served the most sales, from its 50th
    sale (or its first, on a short day) to its last. Gives problems."""
    by_pid = {}
    for pid, served, rss, fds, threads in day.samples:
        by_pid.setdefault(pid, []).append((served, rss, fds, threads))
    if not by_pid:
        return ["no samples"]
    samples = max(by_pid.values(), key=len)
    base = next((s for s in samples if s[0] >= 50), samples[0])
    last = samples[-1]
    growth = ((last[1] - base[1]) / 1024, last[2] - base[2], last[3] - base[3])
    print(f"resources: one process over sales {base[0]}..{last[0]} of its life: "
          f"resident {base[1] / 1024:.1f} -> {last[1] / 1024:.1f} MiB "
          f"({growth[0]:+.1f} MiB), descriptors {base[2]} -> {last[2]}, "
          f"threads {base[3]} -> {last[3]}; peak resident "
          f"{max(s[1] for s in samples) / 1024:.1f} MiB", flush=True)
    if not strict or base[0] < 50:
        return []
    problems = []
    if growth[0] > 8:
        problems.append(f"resident memory grew {growth[0]:.1f} MiB")
    if growth[1] > 0:
        problems.append(f"descriptors grew by {growth[1]}")
    if growth[2] > 0:
        problems.append(f"threads grew by {growth[2]}")
    return problems


def idle_cpu(day, seconds):
    """The terminal's CPU use while nobody touches it, in percent of one
    core."""
    pid = day.terminal.pid
    before, started = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)  # the idle period being measured
    used = cpu_seconds(pid) - before
    percent = 100 * used / (time.monotonic() - started)
    print(f"idle: {used:.2f} s of CPU in {seconds} s ({percent:.2f}% of one core)", flush=True)
    return percent


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("terminal")
    parser.add_argument("--sales", type=int, default=25)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--idle-seconds", type=int, default=60)
    parser.add_argument("--strict-resources", action="store_true")
    arguments = parser.parse_args()
    if arguments.seed is None:
        arguments.seed = random.randrange(1 << 31)
    print(f"till day: {arguments.sales} sales, seed {arguments.seed}", flush=True)

    database = Database()
    # The day checks more offers than a till meets in a minute.
    database.execute("UPDATE revodivi.merchants SET offer_checks_per_minute = 1000 "
                     "WHERE id = :'merchant'", merchant=DEMO_MERCHANT)
    mark = arguments.mark = database.clock()
    balances = {customer.code: database.balance(customer.code) for customer in CUSTOMERS}
    day = Day(arguments.terminal, arguments)
    failure = None
    try:
        pairs_with_the_printed_code(day.app, None)
        day.run()
        day.close_the_day()
    except Exception as error:
        failure = error
        print(f"FAILED at sale {len(day.sales)} (seed {arguments.seed}): {error!r}", flush=True)
        if not day.terminal.crashed():
            print("on screen:", day.app.names(), flush=True)
        try:
            day.calm()
            come_back_to_terminal(day.app)
        except Exception:
            pass

    results = check_the_day(day, mark, balances)
    results.append(("resident memory, descriptors and threads flat",
                    resource_figures(day, arguments.strict_resources)))
    if failure is None and arguments.idle_seconds > 0:
        percent = idle_cpu(day, arguments.idle_seconds)
        results.append(("no busy timer while idle",
                        [f"{percent:.2f}% of one core"] if percent > 2.0 else []))
    day.app.close()

    states = {state: sum(1 for sale in day.sales if sale.state == state)
              for state in ("paid", "raced", "abandoned")}
    raced_recorded = sum(1 for sale in day.sales if sale.state == "raced" and any(
        row["total_minor"] == sale.total_minor for row in database.sales_since(mark)))
    print(f"sales: {len(day.sales)} rung up, {states['paid']} paid, {states['raced']} raced "
          f"by a kill ({raced_recorded} of them recorded), {states['abandoned']} abandoned "
          f"open; {len(day.offers)} offers, {len(day.reversals)} reversals")
    print("faults: " + ", ".join(f"{kind} {count}" for kind, count in day.faults.items()))
    print(f"kills: {day.terminal.kills}")
    if failure is None:
        print(f"pace: {len(day.sales)} sales in {day.duration:.0f} s, "
              f"{3600 * len(day.sales) / day.duration:.0f} sales per hour with the faults")
    ok = failure is None
    for name, problems in results:
        print(("ok " if not problems else "FAILED ") + name)
        for problem in problems:
            print("   ", problem)
        ok = ok and not problems
    print(f"seed {arguments.seed}: {'passed' if ok else 'FAILED'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
