"""Releases of the terminal as a publisher makes them: a minisign key,
bundles packed and signed by the real release tool, the archive put into
the local backend's public storage and the manifest recorded in the
releases table, which makes the gateway write latest.json and announce
the release. Tampering happens between packing and publishing."""

import base64
import json
import os
import shutil
import subprocess
import urllib.parse

UPDATES_FOLDER = os.path.join("velto-terminal-updates", "production")
BUNDLE_NAME = "VELTO Revodivi.app"
EXECUTABLE_NAME = "revodivi"


class Release:
    def __init__(self, manifest, archive):
        self.manifest = manifest
        self.archive = archive

    @property
    def version(self):
        return self.manifest["version"]


class ReleaseDesk:
    def __init__(self, release_tool, scratch):
        self.release_tool = release_tool
        self.scratch = scratch
        self.public_key = os.path.join(scratch, "release.pub")
        self.secret_key = os.path.join(scratch, "release.key")
        subprocess.run(["minisign", "-G", "-p", self.public_key, "-s", self.secret_key, "-W"],
                       check=True, stdout=subprocess.DEVNULL)
        self.storage = os.environ["REVODIVI_STORAGE_DIR"]
        self.packed = 0

    def config_key(self):
        """The terminal's release public key setting."""
        with open(self.public_key, "rb") as key:
            return base64.b64encode(key.read()).decode()

    def package(self, version, executable):
        """Packs a bundle holding `executable` (bytes) with the release tool,
        into a storage of its own so nothing reaches the terminal before
        publish()."""
        bundle = os.path.join(self._next_work(), "bundle", BUNDLE_NAME)
        os.makedirs(bundle)
        program = os.path.join(bundle, EXECUTABLE_NAME)
        with open(program, "wb") as file:
            file.write(executable)
        os.chmod(program, 0o755)
        return self.package_bundle(version, bundle)

    def package_bundle(self, version, bundle):
        """Packs the bundle directory `bundle` as package() does."""
        storage = os.path.join(self._next_work(), "storage")
        subprocess.run([self.release_tool, "package", "--bundle", bundle, "--version", version,
                        "--secret-key", self.secret_key, "--public-key", self.public_key,
                        "--backend-url", os.environ["REVODIVI_BACKEND_URL"],
                        "--storage-dir", storage, "--notes", f"Release {version}"],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(storage, UPDATES_FOLDER, "latest.json"), encoding="utf-8") as file:
            manifest = json.load(file)
        (entry,) = manifest["platforms"].values()
        name = urllib.parse.unquote(entry["url"].rsplit("/", 1)[1])
        return Release(manifest, os.path.join(storage, UPDATES_FOLDER, name))

    def _next_work(self):
        self.packed += 1
        return os.path.join(self.scratch, f"release-{self.packed}")

    def publish(self, release):
        """Serves the archive from the backend's storage and records the
        release; returns once the gateway wrote latest.json and announced
        it."""
        served = os.path.join(self.storage, UPDATES_FOLDER, os.path.basename(release.archive))
        os.makedirs(os.path.dirname(served), exist_ok=True)
        shutil.copyfile(release.archive, served)
        subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1",
                        "-v", "manifest=" + json.dumps(release.manifest),
                        os.environ["REVODIVI_DATABASE_URL"]],
                       input="CALL revodivi.publish_release_and_wait(:'manifest'::jsonb);\n",
                       text=True, check=True, stdout=subprocess.DEVNULL)

    def serve_manifest_of(self, version):
        """Puts a manifest naming only `version` where the terminal looks,
        as the local backend does at start: a terminal of that version
        finds itself current. The gateway leaves it while no release is new
        to it."""
        path = os.path.join(self.storage, UPDATES_FOLDER, "latest.json")
        staged = path + ".staged"
        with open(staged, "w", encoding="utf-8") as file:
            json.dump({"version": version}, file)
        os.replace(staged, path)


def with_version(executable, built, new):
    """The built terminal as version `new`: its version text is patched in
    place, so the copy runs and reports `new` without a second build. Both
    versions must be equally long."""
    if len(built) != len(new):
        raise ValueError(f"{new} must be as long as {built}")
    old_text = built.encode() + b"\0"
    if old_text not in executable:
        raise ValueError(f"the terminal holds no version text {built}")
    return executable.replace(old_text, new.encode() + b"\0")


def flip_byte(path):
    """Changes one byte in the middle of the file at `path`."""
    with open(path, "r+b") as file:
        file.seek(0, os.SEEK_END)
        middle = file.tell() // 2
        file.seek(middle)
        byte = file.read(1)
        file.seek(middle)
        file.write(bytes([byte[0] ^ 0x5A]))
