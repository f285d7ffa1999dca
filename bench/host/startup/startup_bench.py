#!/usr/bin/python3
"""Cold start to the first painted pairing frame, and the resident memory of
the whole process tree at that moment: the terminal beside the web-view
baseline (the same register page in a WebKitGTK shell), in one run, with the
smallest Qt Widgets window as the floor under both, and that window once more
after one keychain read (the terminal reads its credentials before it knows
to show the pairing screen).

Every program runs with a fresh HOME and XDG directories, so the terminal
finds no credentials and shows the pairing screen. The runs are interleaved
(the order turns each round) after one unmeasured warm-up of each, so the
page cache and the machine's load treat every program alike.

Each run is measured the way the baseline's measure.sh measures: the program
prints `first_frame_ms N` (milliseconds from the top of its main); half a
second after that line, the VmRSS of the process and all its descendants is
summed. More columns, not part of the goal: the first paint (the terminal's
restoring form, before it knows there are no credentials), the time from
launch to the line as seen from outside (library loading before main counts
too), the CPU time the process tree had used by the first frame (steadier
than wall time on a shared machine), and the proportional set size (shared
pages divided among their users).

Needs DISPLAY (tests/support/with-xvfb.sh) and, for the terminal, a session
bus with an unlocked keyring (tests/support/with-keyring.sh)."""

import argparse
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

FRAME_TIMEOUT_S = 10.0  # measure.sh waits 100 x 0.1 s
SAMPLE_DELAY_S = 0.5  # measure.sh samples memory half a second after the frame
TIME_GOAL = 0.3
MEMORY_GOAL = 0.2


def build_baseline(source_dir, work_dir):
    """The web-view shell, compiled as its README says; None, with the reason
    printed, when it cannot be built here."""
    shell_c = os.path.join(source_dir, "shell.c")
    page = os.path.join(source_dir, "register.html")
    if not (os.path.isfile(shell_c) and os.path.isfile(page)):
        return None, f"no shell.c and register.html in {source_dir}"
    modules = ["webkit2gtk-4.1", "gtk+-3.0"]
    if shutil.which("pkg-config") is None or shutil.which("gcc") is None:
        return None, "pkg-config or gcc is missing"
    if subprocess.run(["pkg-config", "--exists", *modules]).returncode != 0:
        return None, "webkit2gtk-4.1 is not installed (apt-get install -y libwebkit2gtk-4.1-dev)"
    binary = os.path.join(work_dir, "webview-shell")
    if not os.path.exists(binary) or os.path.getmtime(binary) < os.path.getmtime(shell_c):
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", *modules],
                               capture_output=True, text=True, check=True).stdout.split()
        built = subprocess.run(["gcc", "-O2", "-o", binary, shell_c, *flags],
                               capture_output=True, text=True)
        if built.returncode != 0:
            return None, "gcc failed: " + built.stderr.strip().splitlines()[-1]
    return [binary, page], None


def descendants(root):
    """The process and every process below it, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The name may hold spaces and parentheses; the fields after it do not.
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    tree, pending = [], [root]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending.extend(children.get(pid, []))
    return tree


def memory_kib(pid, path, field):
    try:
        with open(f"/proc/{pid}/{path}") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_ms(pid):
    """User and system time of the process, its threads included."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    ticks = int(fields[11]) + int(fields[12])  # utime and stime
    return ticks * 1000.0 / os.sysconf("SC_CLK_TCK")


def fresh_environment(scratch, extra):
    env = dict(os.environ)
    for name in ("home", "data", "config", "cache"):
        os.makedirs(os.path.join(scratch, name))
    env.update(HOME=os.path.join(scratch, "home"),
               XDG_DATA_HOME=os.path.join(scratch, "data"),
               XDG_CONFIG_HOME=os.path.join(scratch, "config"),
               XDG_CACHE_HOME=os.path.join(scratch, "cache"))
    env.update(extra)
    return env


def read_first_frame(process, deadline):
    """The program's reported lines up to first_frame_ms, as a dict."""
    reported, pending = {}, b""
    while "first_frame_ms" not in reported:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
            raise RuntimeError("no first frame within %.0f s" % FRAME_TIMEOUT_S)
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            raise RuntimeError("the program ended before its first frame")
        pending += chunk
        *lines, pending = pending.split(b"\n")
        for line in lines:
            words = line.decode(errors="replace").split()
            if len(words) == 2 and words[0].endswith("_ms"):
                reported.setdefault(words[0], float(words[1]))
    return reported


def measure(command, extra_env):
    with tempfile.TemporaryDirectory(prefix="revodivi-startup-") as scratch:
        env = fresh_environment(scratch, extra_env)
        launched = time.monotonic()
        process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            reported = read_first_frame(process, launched + FRAME_TIMEOUT_S)
            seen = time.monotonic()
            cpu = sum(cpu_ms(pid) for pid in descendants(process.pid))
            time.sleep(SAMPLE_DELAY_S)
            tree = descendants(process.pid)
            rss = sum(memory_kib(pid, "status", "VmRSS") for pid in tree)
            pss = sum(memory_kib(pid, "smaps_rollup", "Pss") for pid in tree)
        finally:
            # The whole session this run started, by its own id.
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            process.stdout.close()
    return {"first_frame_ms": reported["first_frame_ms"],
            "first_paint_ms": reported.get("first_paint_ms", reported["first_frame_ms"]),
            "launch_to_frame_ms": (seen - launched) * 1000.0,
            "cpu_ms": cpu,
            "rss_mib": rss / 1024.0,
            "pss_mib": pss / 1024.0,
            "processes": len(tree)}


COLUMNS = [("first_frame_ms", "first frame ms", "%.0f"),
           ("first_paint_ms", "first paint ms", "%.0f"),
           ("launch_to_frame_ms", "launch->frame ms", "%.0f"),
           ("cpu_ms", "CPU ms", "%.0f"),
           ("rss_mib", "RSS MiB", "%.1f"),
           ("pss_mib", "PSS MiB", "%.1f"),
           ("processes", "processes", "%.0f")]


def print_report(programs, results, runs):
    print()
    print(f"Start-up to the first painted frame, medians of {runs} interleaved runs each")
    print("%-22s" % "" + "".join("%18s" % title for _, title, _ in COLUMNS))
    medians = {}
    for name in programs:
        medians[name] = {key: statistics.median(run[key] for run in results[name])
                         for key, _, _ in COLUMNS}
        print("%-22s" % name +
              "".join("%18s" % (fmt % medians[name][key]) for key, _, fmt in COLUMNS))
    for name in programs:
        spread = [run["first_frame_ms"] for run in results[name]]
        print(f"  {name} first frame, each run: " + ", ".join("%.0f" % v for v in spread))
    for floor in ("floor (bare Qt)", "floor + keychain read"):
        if floor in medians:
            print("terminal / %s: first frame %.2fx, resident memory %.2fx, CPU %.2fx" % (
                floor, medians["terminal"]["first_frame_ms"] / medians[floor]["first_frame_ms"],
                medians["terminal"]["rss_mib"] / medians[floor]["rss_mib"],
                medians["terminal"]["cpu_ms"] / medians[floor]["cpu_ms"]))
    if "web-view baseline" not in medians:
        return True
    terminal, baseline = medians["terminal"], medians["web-view baseline"]
    time_ratio = terminal["first_frame_ms"] / baseline["first_frame_ms"]
    memory_ratio = terminal["rss_mib"] / baseline["rss_mib"]
    time_met, memory_met = time_ratio <= TIME_GOAL, memory_ratio <= MEMORY_GOAL
    print()
    print("terminal / baseline, time to first frame: %.2fx (goal <= %.1fx: %s)"
          % (time_ratio, TIME_GOAL, "met" if time_met else "NOT MET"))
    print("terminal / baseline, resident memory:     %.2fx (goal <= %.1fx: %s)"
          % (memory_ratio, MEMORY_GOAL, "met" if memory_met else "NOT MET"))
    print("(launch->frame %.2fx, CPU to first frame %.2fx, PSS %.2fx; not goals)"
          % (terminal["launch_to_frame_ms"] / baseline["launch_to_frame_ms"],
             terminal["cpu_ms"] / baseline["cpu_ms"],
             terminal["pss_mib"] / baseline["pss_mib"]))
    return time_met and memory_met


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--terminal", required=True)
    parser.add_argument("--floor", help="the bare Qt Widgets window (startup_floor)")
    parser.add_argument("--baseline-dir", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("startup bench: DISPLAY is not set; run it through tests/support/with-xvfb.sh")
    os.makedirs(args.work_dir, exist_ok=True)

    report = {"REVODIVI_REPORT_FIRST_FRAME": "1"}
    # Nothing listens there: the pairing screen shows without a backend and
    # no request leaves the machine.
    terminal_env = dict(report, REVODIVI_BACKEND_URL="http://127.0.0.1:9")
    programs = {"terminal": ([args.terminal], terminal_env)}
    baseline, reason = build_baseline(args.baseline_dir, args.work_dir)
    if baseline is None:
        print(f"web-view baseline SKIPPED: it cannot be built: {reason}")
    else:
        programs["web-view baseline"] = (baseline, {})
    if args.floor:
        programs["floor (bare Qt)"] = ([args.floor], report)
        programs["floor + keychain read"] = ([args.floor, "--keychain"], report)

    names = list(programs)
    results = {name: [] for name in names}
    load_before = os.getloadavg()[0]
    for round_number in range(args.runs + 1):
        order = names[round_number % len(names):] + names[:round_number % len(names)]
        for name in order:
            command, env = programs[name]
            try:
                run = measure(command, env)
            except RuntimeError as failure:
                sys.exit(f"startup bench: {name}: {failure}")
            if round_number > 0:  # the first round only warms the page cache
                results[name].append(run)
                print("%-22s run %d: first frame %.0f ms, RSS %.1f MiB"
                      % (name, round_number, run["first_frame_ms"], run["rss_mib"]), flush=True)
    met = print_report(names, results, args.runs)
    # A web view's several processes suffer more than one process on a busy
    # machine: read the ratios against the load they were taken under.
    print("load average (1 min) before and after: %.1f, %.1f on %d cores"
          % (load_before, os.getloadavg()[0], os.cpu_count()))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
