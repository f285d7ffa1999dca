#!/usr/bin/python3
"""A release reaching a running, paired terminal: signed and packed by the
release tool, recorded in the local backend's releases table and announced
on the realtime channel. Tampered releases end in the banner's error while
the register stays connected; a genuine one becomes ready without a click
and "Restart and update" brings the terminal back as the new version; a
later release waits while an offer is open.

    update_e2e.py TERMINAL RELEASE_TOOL BUILT_VERSION

The terminal runs from a copy inside a bundle of its own, since the updater
replaces the bundle the running terminal came from."""

import os
import shutil
import sys
import tempfile

# The helpers beside this script are imported from the source tree, which
# must not collect compiled copies of them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from atspi_driver import App, AttachedApp, BUTTONS  # noqa: E402
from backend_fixture import Gateway  # noqa: E402
from register_actions import enter_in_lookup, run_in_order, terminal_environment  # noqa: E402
from release_fixture import (BUNDLE_NAME, EXECUTABLE_NAME, ReleaseDesk,  # noqa: E402
                             flip_byte, with_version)

TERMINAL, RELEASE_TOOL, BUILT_VERSION = sys.argv[1:4]

UPDATE_ERROR = "Could not check or install the update. Sales can continue."
UPDATE_WAIT = "Finish the current sale and sync saved sales before updating."
INSTALL = "Restart and update"
CHECK = "Check for updates"
CONNECTED = "Merchant connected"
SALE_PROCEDURE = "submit_universal_pos_checkout"
# From the reference backend's demo data.
DEMO_PRODUCT_BARCODE = "6291041500213"
DEMO_PRODUCT_NAME = "Arabic Coffee 250 g"
DEMO_CUSTOMER_CODE = "VT-AB12CD"
DEMO_CUSTOMER_NAME = "Layla Haddad"
# Downloading, verifying and installing a release of the real terminal
# (tens of megabytes) on a loaded machine.
RELEASE_TIMEOUT = 60.0
# The executable of releases the terminal never gets to install.
NOT_INSTALLED = b"#!/bin/sh\nexit 1\n"


def later_version(steps):
    """The built version with its patch number `steps` higher."""
    major, minor, patch = BUILT_VERSION.split(".")[:3]
    return f"{major}.{minor}.{int(patch) + steps}"


class Scene:
    """The terminal under test and the publisher's desk beside it."""

    def __init__(self, scratch):
        self.desk = ReleaseDesk(RELEASE_TOOL, scratch)
        with open(TERMINAL, "rb") as file:
            self.built_executable = file.read()
        self.bundle = os.path.join(scratch, "Applications", BUNDLE_NAME)
        os.makedirs(self.bundle)
        self.executable = os.path.join(self.bundle, EXECUTABLE_NAME)
        shutil.copy2(TERMINAL, self.executable)
        self.app = None
        self.release = None

    def launch(self):
        env = terminal_environment()
        env["REVODIVI_RELEASE_PUBLIC_KEY"] = self.desk.config_key()
        env.pop("REVODIVI_UPDATE_ENDPOINT", None)  # the backend's own latest.json
        self.app = App([self.executable], env)

    def close(self):
        if self.app is not None:
            self.app.close()

    def publish_tampered(self, version, tamper):
        release = self.desk.package(version, NOT_INSTALLED)
        tamper(release)
        self.desk.publish(release)


def pairs_with_the_printed_code(scene):
    app = scene.app
    app.wait_for("Pair this register")
    app.type_into("Pairing code", os.environ["REVODIVI_PAIR_CODE"])
    app.press("Pair terminal")
    app.wait_for(f"{CONNECTED} · Register", exact=False)
    app.wait_for(CHECK, BUTTONS)


def claims_a_later_version(release):
    """A manifest naming a version the archive's signature does not."""
    release.manifest["version"] = later_version(2)


def changes_an_archive_byte(release):
    flip_byte(release.archive)


def serves_the_archive_over_plain_http(release):
    """An archive address off this machine without TLS (a documentation
    network address, never reached: the terminal refuses it first)."""
    (entry,) = release.manifest["platforms"].values()
    entry["url"] = "http://192.0.2.10/updates/" + os.path.basename(release.archive)


# (name, version packed, tamper)
TAMPERING = [
    ("signature for another version", later_version(1), claims_a_later_version),
    ("changed archive byte", later_version(3), changes_an_archive_byte),
    ("plain HTTP archive", later_version(6), serves_the_archive_over_plain_http),
]


def tampered_releases_end_in_the_error_while_sales_go_on(scene):
    app = scene.app
    for name, version, tamper in TAMPERING:
        try:
            assert app.find(UPDATE_ERROR) is None, "the error shows before the release"
            scene.publish_tampered(version, tamper)
            app.wait_for(UPDATE_ERROR, timeout=RELEASE_TIMEOUT)
            app.wait_for("Retry update", BUTTONS)
            assert app.find(CONNECTED, exact=False) is not None, app.names()
            assert app.find(INSTALL, BUTTONS) is None
            # Back to a current terminal for the next case: the release is
            # withdrawn by hand and the header's check is forced (the
            # banner's retry would wait for the gap after the last check).
            scene.desk.serve_manifest_of(BUILT_VERSION)
            app.press(CHECK)
            app.wait_gone(UPDATE_ERROR, timeout=RELEASE_TIMEOUT)
        except Exception as error:
            raise AssertionError(f"{name}: {error}") from error


def a_release_waits_for_the_queue_and_a_withdrawn_one_is_not_installed(scene):
    app = scene.app
    gateway = Gateway()
    # A sale the backend cannot take stays in the queue.
    gateway.add_fault(SALE_PROCEDURE, "unavailable", rate=1)
    try:
        enter_in_lookup(app, DEMO_PRODUCT_BARCODE)
        app.wait_for(DEMO_PRODUCT_NAME, exact=False)
        enter_in_lookup(app, DEMO_CUSTOMER_CODE)
        app.wait_for(DEMO_CUSTOMER_NAME)
        app.press("Paid — award points")
        app.wait_for("Sale saved safely and queued for sync.")
        version = later_version(7)
        scene.desk.publish(scene.desk.package(version, NOT_INSTALLED))
        app.wait_for(f"Revodivi update {version} is ready", timeout=RELEASE_TIMEOUT)
        app.wait_for(UPDATE_WAIT)
        install = app.wait_for(INSTALL, BUTTONS)
        assert not install.getState().contains(pyatspi.STATE_ENABLED)
    finally:
        gateway.clear_faults()
    # The next flush sends the sale; with the queue empty the install is offered.
    app.wait_gone(UPDATE_WAIT, timeout=RELEASE_TIMEOUT)
    # Withdrawn by the publisher after the terminal downloaded it: the check
    # made at install time finds no newer release and installs nothing.
    scene.desk.serve_manifest_of(BUILT_VERSION)
    app.press(INSTALL)
    app.wait_gone(f"Revodivi update {version} is ready", timeout=RELEASE_TIMEOUT)
    assert app.find(INSTALL, BUTTONS) is None
    assert app.find(UPDATE_ERROR) is None, app.names()
    assert app.process.poll() is None, "the terminal restarted"
    with open(scene.executable, "rb") as file:
        assert file.read() == scene.built_executable


def announced_release_becomes_ready_without_a_click(scene):
    version = later_version(4)
    release = scene.desk.package(version,
                                 with_version(scene.built_executable, BUILT_VERSION, version))
    scene.desk.publish(release)
    scene.release = release
    scene.app.wait_for(f"Revodivi update {version} is ready", timeout=RELEASE_TIMEOUT)
    scene.app.wait_for(INSTALL, BUTTONS)


def restart_and_update_brings_the_new_version(scene):
    old = scene.app
    old.press(INSTALL)
    assert old.process.wait(timeout=RELEASE_TIMEOUT) == 0
    version = scene.release.version
    scene.app = AttachedApp(old.process.pid, timeout=RELEASE_TIMEOUT)
    scene.app.wait_for(f"{CONNECTED} · Register", exact=False, timeout=RELEASE_TIMEOUT)
    scene.app.wait_for(f"Version {version}", exact=False)
    with open(scene.executable, "rb") as file:
        installed = file.read()
    assert installed == with_version(scene.built_executable, BUILT_VERSION, version)
    running = os.readlink(f"/proc/{scene.app.pid}/exe")
    assert running == os.path.realpath(scene.executable), running


def install_waits_while_an_offer_is_open(scene):
    # The offer panel has no way to close it on screen yet, so this runs
    # last, on the restarted terminal, with a release that never installs.
    app = scene.app
    version = later_version(5)
    scene.desk.publish(scene.desk.package(version, NOT_INSTALLED))
    app.wait_for(f"Revodivi update {version} is ready", timeout=RELEASE_TIMEOUT)
    assert app.find(UPDATE_WAIT) is None, "the wait note shows with nothing open"
    app.press("Redeem an offer")
    app.wait_for(UPDATE_WAIT)
    install = app.find(INSTALL, BUTTONS)
    assert install is not None, app.names()
    assert not install.getState().contains(pyatspi.STATE_ENABLED), "install offered mid-sale"


CASES = [
    pairs_with_the_printed_code,
    tampered_releases_end_in_the_error_while_sales_go_on,
    a_release_waits_for_the_queue_and_a_withdrawn_one_is_not_installed,
    announced_release_becomes_ready_without_a_click,
    restart_and_update_brings_the_new_version,
    install_waits_while_an_offer_is_open,
]


def main():
    scratch = tempfile.mkdtemp(prefix="update-e2e.")
    scene = Scene(scratch)
    try:
        scene.launch()
        return run_in_order(scene, CASES)
    finally:
        scene.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
