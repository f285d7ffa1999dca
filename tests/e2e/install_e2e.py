#!/usr/bin/python3
"""The terminal as a shop installs it: scripts/package.sh makes the signed
release and the installer from the build, the installer puts the bundle
into the user's data folder with a menu entry, and the terminal started from
that entry pairs, takes a newer release from its update channel and
restarts into it. Uninstalled with a sale still queued, it leaves the
user's stored sales as they were; installed again, it sends that sale, and
the backend records it once.

    install_e2e.py TERMINAL BUILD_DIR BUILT_VERSION

Runs in the throw-away home of with-keyring.sh, whose XDG_DATA_HOME is the
user's data folder here."""

import hashlib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from atspi_driver import App, AttachedApp, BUTTONS  # noqa: E402
from backend_fixture import Database, Gateway  # noqa: E402
from register_actions import (COFFEE, FLUSH_TIMEOUT, LAYLA, MARK_PAID, SALE_QUEUED,  # noqa: E402
                              add_product, run_in_order, select_customer,
                              terminal_environment, the_one_sale_since)
from release_fixture import BUNDLE_NAME, ReleaseDesk, with_version  # noqa: E402

TERMINAL, BUILD_DIR, BUILT_VERSION = sys.argv[1:4]
PACKAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "package.sh")

DATA_HOME = os.environ["XDG_DATA_HOME"]
BUNDLE = os.path.join(DATA_HOME, "velto-revodivi", BUNDLE_NAME)
MENU_ENTRY = os.path.join(DATA_HOME, "applications", "velto-revodivi.desktop")
ICON = os.path.join(DATA_HOME, "icons", "hicolor", "scalable", "apps", "velto-revodivi.svg")
USER_DATA = os.path.join(DATA_HOME, "com.velto.revodivi")

CONNECTED = "Merchant connected · Register"
INSTALL = "Restart and update"
SALE_PROCEDURE = "submit_universal_pos_checkout"
# Packing, downloading and verifying the real terminal (tens of megabytes).
RELEASE_TIMEOUT = 90.0


def later_version(steps):
    major, minor, patch = BUILT_VERSION.split(".")[:3]
    return f"{major}.{minor}.{int(patch) + steps}"


def menu_command():
    """The command line of the menu entry's Exec key, as a desktop runs it,
    with the program's real path."""
    with open(MENU_ENTRY, encoding="utf-8") as file:
        (line,) = [line for line in file if line.startswith("Exec=")]
    program, *arguments = shlex.split(line[len("Exec="):].strip())
    return [os.path.realpath(program), *arguments]


def fingerprint(folder):
    """Every file below `folder` with the SHA-256 of its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as file:
                files[os.path.relpath(path, folder)] = hashlib.sha256(file.read()).hexdigest()
    return files


class Scene:
    def __init__(self, scratch):
        self.scratch = scratch
        self.desk = ReleaseDesk(os.path.join(BUILD_DIR, "host", "updates", "tool",
                                             "revodivi-release"), scratch)
        self.database = Database()
        self.gateway = Gateway()
        self.installer = None
        self.app = None
        self.sale = None

    def run_installer(self, *arguments):
        subprocess.run([os.path.join(self.installer, "install.sh"), *arguments], check=True,
                       stdout=subprocess.DEVNULL)

    def launch_from_the_menu(self):
        env = terminal_environment()
        env["REVODIVI_RELEASE_PUBLIC_KEY"] = self.desk.config_key()
        env.pop("REVODIVI_UPDATE_ENDPOINT", None)  # the backend's own latest.json
        self.app = App(menu_command(), env)

    def close(self):
        if self.app is not None:
            self.app.close()
            self.app = None


def packs_a_release_and_installs_it_with_a_menu_entry(scene):
    dist = os.path.join(scene.scratch, "dist")
    subprocess.run([PACKAGE, "--build-dir", BUILD_DIR, "--version", BUILT_VERSION,
                    "--secret-key", scene.desk.secret_key, "--public-key", scene.desk.public_key,
                    "--backend-url", os.environ["REVODIVI_BACKEND_URL"], "--output", dist],
                   check=True, stdout=subprocess.DEVNULL)
    name = f"revodivi-{BUILT_VERSION}-linux-{os.uname().machine}"
    # What a shop downloads: the installer's archive, unpacked elsewhere.
    download = os.path.join(scene.scratch, "download")
    os.makedirs(download)
    subprocess.run(["tar", "-C", download, "-xzf", os.path.join(dist, f"{name}.tar.gz")],
                   check=True)
    scene.installer = os.path.join(download, name)
    scene.run_installer()

    with open(os.path.join(BUNDLE, "revodivi"), "rb") as installed, \
            open(TERMINAL, "rb") as built:
        assert installed.read() == built.read(), "the installed terminal is not the build's"
    assert menu_command() == [os.path.realpath(os.path.join(BUNDLE, "revodivi"))], menu_command()
    assert os.path.isfile(ICON)
    if shutil.which("desktop-file-validate"):
        subprocess.run(["desktop-file-validate", MENU_ENTRY], check=True)
    # The update channel's half serves the same archive the installer holds.
    served = os.listdir(os.path.join(dist, "update-channel", "velto-terminal-updates",
                                     "production"))
    assert "latest.json" in served and any(os.path.basename(archive) in served
                                           for archive in os.listdir(scene.installer)), served


def starts_from_the_menu_entry_and_pairs(scene):
    scene.launch_from_the_menu()
    scene.app.wait_for("Pair this register", timeout=30)
    scene.app.type_into("Pairing code", os.environ["REVODIVI_PAIR_CODE"])
    scene.app.press("Pair terminal")
    scene.app.wait_for(CONNECTED, exact=False)


def the_update_channel_replaces_the_installed_terminal(scene):
    version = later_version(1)
    # The next release is the installed bundle with a newer terminal in it.
    newer = os.path.join(scene.scratch, "newer", BUNDLE_NAME)
    shutil.copytree(BUNDLE, newer, symlinks=True)
    with open(TERMINAL, "rb") as file:
        patched = with_version(file.read(), BUILT_VERSION, version)
    with open(os.path.join(newer, "revodivi"), "wb") as file:
        file.write(patched)
    with open(os.path.join(newer, "VERSION"), "w", encoding="utf-8") as file:
        file.write(version + "\n")
    scene.desk.publish(scene.desk.package_bundle(version, newer))

    old = scene.app
    old.wait_for(f"Revodivi update {version} is ready", timeout=RELEASE_TIMEOUT)
    old.press(INSTALL)
    assert old.process.wait(timeout=RELEASE_TIMEOUT) == 0
    old.check_sanitizers()
    scene.app = AttachedApp(old.process.pid, timeout=RELEASE_TIMEOUT)
    scene.app.wait_for(f"Version {version}", exact=False, timeout=RELEASE_TIMEOUT)
    scene.app.wait_for(CONNECTED, exact=False, timeout=RELEASE_TIMEOUT)
    with open(os.path.join(BUNDLE, "revodivi"), "rb") as file:
        assert file.read() == patched
    # The menu entry still starts what runs now.
    running = os.readlink(f"/proc/{scene.app.pid}/exe")
    assert menu_command() == [running], (menu_command(), running)


def uninstalling_leaves_a_queued_sale_as_it_was(scene):
    scene.gateway.add_fault(SALE_PROCEDURE, "unavailable", rate=1)
    mark = scene.database.clock()
    add_product(scene.app, COFFEE)
    select_customer(scene.app, LAYLA)
    scene.app.press(MARK_PAID)
    scene.app.wait_for(SALE_QUEUED)
    scene.app.wait_for("Recovery queue (1)", BUTTONS)
    scene.close()
    scene.sale = mark

    kept = fingerprint(USER_DATA)
    assert kept, "the terminal kept nothing in its data folder"
    subprocess.run([os.path.join(BUNDLE, "install.sh"), "--uninstall"], check=True,
                   stdout=subprocess.DEVNULL)
    for gone in (BUNDLE, MENU_ENTRY, ICON):
        assert not os.path.exists(gone), gone
    assert fingerprint(USER_DATA) == kept


def installed_again_it_sends_the_queued_sale_once(scene):
    scene.gateway.clear_faults()
    before = scene.database.balance(LAYLA.code)
    scene.run_installer()
    scene.launch_from_the_menu()
    # Still paired: the device credentials stayed in the keyring.
    scene.app.wait_for(CONNECTED, exact=False, timeout=30)
    scene.app.wait_for("Recovery queue (0)", BUTTONS, timeout=FLUSH_TIMEOUT)
    sale = the_one_sale_since(scene.database, scene.sale, LAYLA)
    assert sale["total_minor"] == COFFEE.price_minor, sale
    assert scene.database.balance(LAYLA.code) - before == sale["awarded_points"] > 0


CASES = [
    packs_a_release_and_installs_it_with_a_menu_entry,
    starts_from_the_menu_entry_and_pairs,
    the_update_channel_replaces_the_installed_terminal,
    uninstalling_leaves_a_queued_sale_as_it_was,
    installed_again_it_sends_the_queued_sale_once,
]


def main():
    scratch = tempfile.mkdtemp(prefix="install-e2e.")
    scene = Scene(scratch)
    try:
        return run_in_order(scene, CASES)
    finally:
        scene.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
