"""The local reference backend as an end-to-end test sees it from outside
the terminal: what the database recorded, faults injected into the gateway,
and the gateway process itself stopped and started again. Everything comes
from the variables that tests/support/with-backend.sh exports."""

import json
import os
import secrets
import signal
import subprocess
import urllib.error
import urllib.parse
import urllib.request
from datetime import date
from decimal import ROUND_CEILING, ROUND_DOWN, Decimal

from atspi_driver import wait_until

DEMO_MERCHANT = os.environ.get("REVODIVI_DEMO_MERCHANT_ID", "")


class Database:
    """Reads the reference backend's tables as its superuser, through psql."""

    def __init__(self):
        self.url = os.environ["REVODIVI_DATABASE_URL"]

    def rows(self, query, **variables):
        """The rows of `query` as dictionaries. `variables` are psql
        variables, written :'name' in the query so psql quotes them."""
        wrapped = f"SELECT coalesce(json_agg(row_to_json(t)), '[]'::json) FROM ({query}) t;\n"
        return json.loads(self._run(wrapped, variables), parse_float=Decimal)

    def execute(self, statement, **variables):
        self._run(statement.rstrip().rstrip(";") + ";\n", variables)

    def _run(self, script, variables):
        command = ["psql", "-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1"]
        for name, value in variables.items():
            command += ["-v", f"{name}={value}"]
        command.append(self.url)
        return subprocess.run(command, input=script, text=True, check=True,
                              capture_output=True).stdout

    def clock(self):
        """The database's own clock, to tell later rows from earlier ones."""
        return self.rows("SELECT clock_timestamp()::text AS now")[0]["now"]

    def balance(self, member_code):
        rows = self.rows("""
            SELECT coalesce(w.balance, 0) AS balance
              FROM revodivi.customers c
              LEFT JOIN revodivi.wallets w ON w.customer_id = c.id AND w.merchant_id = :'merchant'
             WHERE c.member_code = :'code'""", merchant=DEMO_MERCHANT, code=member_code)
        return rows[0]["balance"]

    def has_reservation(self, member_code):
        """Whether the customer holds a reward reserved in the customer app,
        which stands in for a typed points discount on the register."""
        rows = self.rows("""
            SELECT (revodivi.active_reservation(:'merchant', c.id)).id IS NOT NULL AS reserved
              FROM revodivi.customers c
             WHERE c.member_code = :'code'""", merchant=DEMO_MERCHANT, code=member_code)
        return rows[0]["reserved"] in (True, "t")

    def sales_since(self, mark):
        """Sales recorded after `mark` (a clock() reading), oldest first,
        with the customer's member code and the UTC day the backend counts
        the sale on."""
        return self.rows("""
            SELECT s.id, s.idempotency_key, s.total_minor, s.currency, s.discount_minor,
                   s.status, s.awarded_points, s.redeemed_points, c.member_code,
                   (least(s.occurred_at, s.created_at) AT TIME ZONE 'UTC')::date::text AS sale_day,
                   cur.minor_digits
              FROM revodivi.sales s
              LEFT JOIN revodivi.customers c ON c.id = s.customer_id
              JOIN revodivi.currencies cur ON cur.code = s.currency
             WHERE s.created_at > :'mark'::timestamptz AND s.merchant_id = :'merchant'
             ORDER BY s.created_at""", mark=mark, merchant=DEMO_MERCHANT)

    def loyalty_rule(self):
        return self.rows("SELECT * FROM revodivi.loyalty_rules WHERE merchant_id = :'merchant'",
                         merchant=DEMO_MERCHANT)[0]

    def redemption_settings(self):
        return self.rows(
            "SELECT * FROM revodivi.redemption_settings WHERE merchant_id = :'merchant'",
            merchant=DEMO_MERCHANT)[0]


def award_points(rule, total_minor, minor_digits, day):
    """The points a sale earns under the loyalty rule, worked out here from
    the rule's row rather than taken from the backend: whole points of the
    amount in major units, the bonus multiplier on days inside its window,
    nothing below the minimum spend, at most the per-sale maximum."""
    if not rule["enabled"] or total_minor < rule["min_spend_minor"]:
        return 0
    major = Decimal(total_minor) / (Decimal(10) ** minor_digits)
    base = (major * Decimal(rule["points_per_currency_unit"])).to_integral_value(ROUND_DOWN)
    multiplier = Decimal(1)
    start, end = rule["bonus_start_date"], rule["bonus_end_date"]
    if rule["bonus_enabled"] and start and end and \
            date.fromisoformat(start) <= date.fromisoformat(day) <= date.fromisoformat(end):
        multiplier = Decimal(rule["bonus_multiplier"])
    boosted = int((base * multiplier).to_integral_value(ROUND_DOWN))
    cap = rule["max_points_per_transaction"]
    return min(boosted, cap) if cap > 0 else boosted


def redeemed_points(settings, discount_minor):
    """The points a points discount costs: rounded up to whole points."""
    points = Decimal(discount_minor) * settings["redemption_points"] / \
        Decimal(settings["redemption_value_minor"])
    return int(points.to_integral_value(ROUND_CEILING))


class Gateway:
    """The running revodivi-gateway: its test endpoints, and the process."""

    def __init__(self):
        self.base_url = os.environ["REVODIVI_BACKEND_URL"]
        self.admin_url = os.environ["REVODIVI_GATEWAY_ADMIN_URL"]
        self.key = os.environ["REVODIVI_ANON_KEY"]
        self.state_dir = os.environ["REVODIVI_BACKEND_STATE_DIR"]
        self.command = None

    # -- faults --------------------------------------------------------------

    def add_fault(self, procedure, fault, count=1, rate=None, delay_ms=None):
        """A fault for the next `count` calls of `procedure` ("*" for any),
        or with `rate` for each call (1 for every one) until clear_faults().
        A "delay" holds each answer back by `delay_ms`."""
        rule = {"procedure": procedure, "fault": fault}
        rule.update({"rate": rate} if rate is not None else {"count": count})
        if delay_ms is not None:
            rule["delay_ms"] = delay_ms
        return self._admin("POST", "faults", rule)["faults"]

    def faults(self):
        return self._admin("GET", "faults")["faults"]

    def clear_faults(self):
        self._admin("DELETE", "faults")

    def arrivals(self, procedure):
        """How many requests for `procedure` have reached the gateway, each
        one counted whatever became of it."""
        return self._admin("GET", "stats")["arrivals"].get(procedure, 0)

    def _admin(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(
            self.admin_url + path, data=data, method=method,
            headers={"apikey": self.key, "Authorization": f"Bearer {self.key}",
                     "Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.load(answer)

    # -- remote procedures ---------------------------------------------------

    def call(self, procedure, arguments):
        """Calls a remote procedure as any client of the backend would, with
        the anonymous key. Gives the HTTP status and the decoded answer."""
        request = urllib.request.Request(
            f"{self.base_url}rest/v1/rpc/{procedure}", data=json.dumps(arguments).encode(),
            method="POST", headers={"apikey": self.key, "Authorization": f"Bearer {self.key}",
                                    "Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=15) as answer:
                return answer.status, json.loads(answer.read() or b"null")
        except urllib.error.HTTPError as refusal:
            return refusal.code, json.loads(refusal.read() or b"null")

    # -- the process ---------------------------------------------------------

    def answers(self):
        try:
            with urllib.request.urlopen(self.base_url + "health", timeout=2) as answer:
                return answer.status == 200
        except (urllib.error.URLError, OSError):
            return False

    def stop(self, signal_number=signal.SIGTERM):
        """Ends the gateway as a crash or a network cut would look to the
        terminal: its port refuses connections until start(). SIGKILL ends
        it mid-request, as a crash does."""
        pid = self._pid()
        self.command = self._command_line(pid)
        os.kill(pid, signal_number)
        wait_until(lambda: not _alive(pid), timeout=10, what="the gateway to stop")
        wait_until(lambda: not self.answers(), timeout=5, what="the gateway's port to close")

    def start(self, database):
        """Starts the gateway again with the command line it had, on the
        port the terminal knows. The start script hands the gateway its
        database password once and keeps it to itself, so the gateway's
        login role gets a new password here, set as the superuser."""
        password = secrets.token_hex(24)
        database.execute("ALTER ROLE authenticator WITH LOGIN PASSWORD :'password'",
                         password=password)
        superuser = urllib.parse.urlsplit(database.url)
        login = f"postgresql://authenticator:{password}@{superuser.hostname}:{superuser.port}" \
                f"{superuser.path}"
        env = {name: value for name, value in os.environ.items() if not name.startswith("PG")}
        env["REVODIVI_ANON_KEY"] = self.key
        env["REVODIVI_GATEWAY_DATABASE_URL"] = login
        with open(os.path.join(self.state_dir, "gateway.log"), "ab") as log:
            process = subprocess.Popen(self._same_port(self.command), env=env, stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        # with-backend.sh stops whatever this file names when the test ends.
        with open(os.path.join(self.state_dir, "gateway.pid"), "w", encoding="utf-8") as file:
            file.write(f"{process.pid}\n")
        wait_until(self.answers, timeout=20, what="the restarted gateway to answer")

    def _pid(self):
        with open(os.path.join(self.state_dir, "gateway.pid"), encoding="utf-8") as file:
            return int(file.read().strip())

    @staticmethod
    def _command_line(pid):
        with open(f"/proc/{pid}/cmdline", "rb") as file:
            arguments = [part.decode() for part in file.read().split(b"\0") if part]
        if not arguments or "revodivi-gateway" not in os.path.basename(arguments[0]):
            raise RuntimeError(f"process {pid} is not the gateway: {arguments}")
        return arguments

    def _same_port(self, command):
        """The command with the port it actually listened on in place of
        --port 0 (any free port), which would move the gateway elsewhere."""
        port = str(urllib.parse.urlsplit(self.base_url).port)
        command = list(command)
        if "--port" in command:
            command[command.index("--port") + 1] = port
        else:
            command += ["--port", port]
        return command


class Postgres:
    """The backend's private PostgreSQL server, as its owner runs it."""

    def __init__(self):
        state_dir = os.environ["REVODIVI_BACKEND_STATE_DIR"]
        with open(os.path.join(state_dir, "pgdata"), encoding="utf-8") as file:
            self.data_dir = file.read().strip()
        # The server's own log beside its cluster: the state directory is
        # closed to the server's user.
        self.log = os.path.join(os.path.dirname(self.data_dir), "postgres.log")

    def restart(self):
        """Stops the server, ending every session, and starts it again with
        the options it was started with; returns once it accepts sessions."""
        pg_ctl = os.path.join(os.environ.get("REVODIVI_PG_BIN", "/usr/lib/postgresql/15/bin"),
                              "pg_ctl")
        command = [pg_ctl, "-D", self.data_dir, "-m", "fast",
                   "-w", "-t", "60", "-l", self.log, "restart"]
        if os.getuid() == 0:  # the server refuses to run as root
            command = ["runuser", "-u", "postgres", "--", *command]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def _alive(pid):
    """True while `pid` runs; a zombie waiting for its parent counts as gone."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as file:
            return file.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False

