#include "server/admin/release_commands.h"

#include "server/admin/child_process.h"
#include "server/admin/input_file.h"
#include "server/admin/text_table.h"
#include "server/admin/values.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <filesystem>
#include <string>
#include <string_view>

namespace revodivi::admin {

namespace {

/// Options handed to revodivi-release package unchanged.
const std::vector<OptionSpec> kPackageOptions{
    {"bundle", "DIR", "the application bundle (*.app)", true},
    {"version", "VERSION", "the release's version", true},
    {"secret-key", "FILE", "minisign secret key the archive is signed with", true},
    {"public-key", "FILE", "minisign public key the signature is checked with", true},
    {"backend-url", "URL", "backend base URL the archive is served from", true},
    {"storage-dir", "DIR", "root of the backend's public storage", true},
    {"notes", "TEXT", "release notes"},
    {"notes-file", "FILE", "file holding the release notes"},
    {"pub-date", "TIME", "publication time, RFC 3339 (default now)"},
    {"platform", "KEY", "manifest platform key (default this machine's)", false, true},
    {"legacy", "", "sign in minisign's legacy (not prehashed) form"},
    {"minisign", "PATH", "minisign executable"},
};

/// The last non-empty line of a text.
std::string lastLine(const std::string& text) {
    std::string_view rest = trimmed(text);
    const std::size_t end = rest.rfind('\n');
    return std::string(end == std::string_view::npos ? rest : rest.substr(end + 1));
}

/// Refuses a version recorded before, whether a gateway announced it yet or not.
Outcome refuseRecorded(Database& db, const std::string& version) {
    auto existing = db.query("SELECT published_at IS NOT NULL FROM revodivi.releases "
                             "WHERE version = $1 AND publish_error IS NULL",
                             {version});
    if (!existing)
        return std::unexpected(existing.error());
    if (!existing->empty())
        return refuse("release " + version + " is recorded already" +
                      (existing->flag(0, 0) ? "" : " (waiting for a gateway)") +
                      "; publish a new version");
    return {};
}

/// An archive's file name from the last segment of its URL, whose "%XX"
/// escapes the storage does not keep in the name.
std::string percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char byte = 0;
        if (text[i] == '%' && i + 2 < text.size() &&
            std::from_chars(text.data() + i + 1, text.data() + i + 3, byte, 16).ptr ==
                text.data() + i + 3) {
            decoded.push_back(static_cast<char>(byte));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

/// Records the manifest at `manifestPath` and waits for a gateway to write
/// and announce it.
Outcome recordManifest(Session& session, const std::filesystem::path& manifestPath,
                       const std::string& version) {
    auto waitFor = parseWhole(session.options.value("wait").value_or("10"), 1, 3600);
    if (!waitFor)
        return refuse("--wait " + waitFor.error());
    auto text = readInputFile(manifestPath.string());
    if (!text)
        return std::unexpected(text.error());
    const nlohmann::json manifest = nlohmann::json::parse(*text, nullptr, false);
    if (!manifest.is_object() || manifest.value("version", std::string()) != version)
        return refuse(manifestPath.string() + " does not describe release " + version +
                      "; nothing was recorded");
    // The procedure commits the release itself and waits for a gateway to
    // write the manifest and announce it to the registers.
    auto published = session.db.query(
        "CALL revodivi.publish_release_and_wait($1::jsonb, make_interval(secs => $2))",
        {manifest.dump(), std::to_string(*waitFor)});
    if (!published)
        return std::unexpected(published.error());
    session.out << "release " << version << " recorded (id " << published->text(0, 0)
                << ") and announced to the registers\n";
    return {};
}

Outcome publishRelease(Session& session) {
    const ParsedOptions& options = session.options;
    const std::string version(trimmed(*options.value("version")));
    if (auto existing = refuseRecorded(session.db, version); !existing)
        return existing;

    std::vector<std::string> arguments{"package"};
    for (const OptionSpec& spec : kPackageOptions) {
        for (const std::string& value : options.values(spec.name)) {
            arguments.push_back("--" + spec.name);
            if (!spec.valueName.empty())
                arguments.push_back(value);
        }
    }
    const std::string tool =
        options.value("release-tool").value_or(session.environment.releaseTool);
    auto run = runChild(tool, arguments);
    if (!run)
        return refuse(run.error());
    session.out << run->output;
    if (run->exitCode != 0) {
        const std::string why = lastLine(run->errors);
        return refuse("revodivi-release failed (exit status " + std::to_string(run->exitCode) +
                      ")" + (why.empty() ? std::string() : ": " + why) + "; nothing was recorded");
    }

    return recordManifest(session,
                          std::filesystem::path(*options.value("storage-dir")) /
                              "velto-terminal-updates" / "production" / "latest.json",
                          version);
}

/// Records a release packed elsewhere (scripts/package.sh) whose archives
/// were copied into the storage.
Outcome recordRelease(Session& session) {
    const std::filesystem::path manifestPath(*session.options.value("manifest"));
    const std::filesystem::path folder =
        std::filesystem::path(*session.options.value("storage-dir")) / "velto-terminal-updates" /
        "production";
    auto text = readInputFile(manifestPath.string());
    if (!text)
        return std::unexpected(text.error());
    const nlohmann::json manifest = nlohmann::json::parse(*text, nullptr, false);
    if (!manifest.is_object() || !manifest.contains("version") ||
        !manifest.at("version").is_string() || !manifest.contains("platforms") ||
        !manifest.at("platforms").is_object() || manifest.at("platforms").empty())
        return refuse(manifestPath.string() + " is not a release manifest; nothing was recorded");
    // A gateway announces the release at once: an archive missing from the
    // storage would fail every register's download.
    for (const auto& [platform, entry] : manifest.at("platforms").items()) {
        const std::string url = entry.is_object() ? entry.value("url", std::string()) : "";
        const std::string name = percentDecoded(url.substr(url.rfind('/') + 1));
        if (name.empty() || name.find('/') != std::string::npos || name == ".." ||
            !std::filesystem::is_regular_file(folder / name))
            return refuse("the archive of " + platform + " (" + name + ") is not in " +
                          folder.string() + "; nothing was recorded");
    }
    const std::string version = manifest.at("version").get<std::string>();
    if (auto existing = refuseRecorded(session.db, version); !existing)
        return existing;
    return recordManifest(session, manifestPath, version);
}

Outcome listReleases(Session& session) {
    auto rows =
        session.db.query("SELECT id, version, to_char(created_at, 'YYYY-MM-DD HH24:MI:SS'), "
                         "CASE WHEN published_at IS NOT NULL "
                         "  THEN 'published ' || to_char(published_at, 'YYYY-MM-DD HH24:MI:SS') "
                         "  WHEN publish_error IS NOT NULL THEN 'failed: ' || publish_error "
                         "  ELSE 'waiting for a gateway' END "
                         "FROM revodivi.releases ORDER BY id DESC");
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->empty()) {
        session.out << "no releases\n";
        return {};
    }
    TextTable table({"id", "version", "recorded (UTC)", "status"});
    for (std::size_t row = 0; row < rows->size(); ++row)
        table.add({rows->text(row, 0), rows->text(row, 1), rows->text(row, 2), rows->text(row, 3)});
    table.print(session.out);
    return {};
}

} // namespace

std::vector<Verb> releaseVerbs() {
    std::vector<OptionSpec> publishOptions = kPackageOptions;
    publishOptions.push_back({"wait", "SECONDS", "how long a gateway may take (default 10)"});
    publishOptions.push_back({"release-tool", "PATH",
                              "revodivi-release (default: $REVODIVI_RELEASE_TOOL, the one "
                              "beside revodivi-admin, or PATH)"});
    return {
        {.noun = "release",
         .name = "publish",
         .summary = "Pack, sign and publish a terminal release, and announce it",
         .details = "Runs revodivi-release package with the options given, then records the\n"
                    "manifest it wrote in the database and waits until a gateway has served it\n"
                    "and told the registers. A release no gateway announced in time stays\n"
                    "recorded and goes out when a gateway connects.",
         .options = publishOptions,
         .perMerchant = false,
         .run = publishRelease},
        {.noun = "release",
         .name = "record",
         .summary = "Announce a release packed elsewhere, its archive already in the storage",
         .details = "For a release made by scripts/package.sh: copy the archive and its\n"
                    ".minisig from its update-channel folder into the same folder of the\n"
                    "backend's storage, then record its latest.json, which a gateway writes\n"
                    "into the storage and announces. Refused when an archive the manifest\n"
                    "names is not in the storage.",
         .options = {{"manifest", "FILE", "the release's latest.json", true},
                     {"storage-dir", "DIR", "root of the backend's public storage", true},
                     {"wait", "SECONDS", "how long a gateway may take (default 10)"}},
         .perMerchant = false,
         .run = recordRelease},
        {.noun = "release",
         .name = "list",
         .summary = "List the recorded releases, newest first",
         .perMerchant = false,
         .run = listReleases},
    };
}

} // namespace revodivi::admin
