#include "server/admin/release_commands.h"

#include "server/admin/child_process.h"
#include "server/admin/input_file.h"
#include "server/admin/text_table.h"
#include "server/admin/values.h"

#include <nlohmann/json.hpp>

#include <filesystem>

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

Outcome publishRelease(Session& session) {
    const ParsedOptions& options = session.options;
    const std::string version(trimmed(*options.value("version")));
    auto waitFor = parseWhole(options.value("wait").value_or("10"), 1, 3600);
    if (!waitFor)
        return refuse("--wait " + waitFor.error());
    Database& db = session.db;
    auto existing = db.query("SELECT published_at IS NOT NULL FROM revodivi.releases "
                             "WHERE version = $1 AND publish_error IS NULL",
                             {version});
    if (!existing)
        return std::unexpected(existing.error());
    if (!existing->empty())
        return refuse("release " + version + " is recorded already" +
                      (existing->flag(0, 0) ? "" : " (waiting for a gateway)") +
                      "; publish a new version");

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

    const std::filesystem::path manifestPath =
        std::filesystem::path(*options.value("storage-dir")) / "velto-terminal-updates" /
        "production" / "latest.json";
    auto text = readInputFile(manifestPath.string());
    if (!text)
        return std::unexpected(text.error());
    const nlohmann::json manifest = nlohmann::json::parse(*text, nullptr, false);
    if (!manifest.is_object() || manifest.value("version", std::string()) != version)
        return refuse(manifestPath.string() + " does not describe release " + version +
                      "; nothing was recorded");
    // The procedure commits the release itself and waits for a gateway to
    // write the manifest and announce it to the registers.
    auto published =
        db.query("CALL revodivi.publish_release_and_wait($1::jsonb, make_interval(secs => $2))",
                 {manifest.dump(), std::to_string(*waitFor)});
    if (!published)
        return std::unexpected(published.error());
    session.out << "release " << version << " recorded (id " << published->text(0, 0)
                << ") and announced to the registers\n";
    return {};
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
         .name = "list",
         .summary = "List the recorded releases, newest first",
         .perMerchant = false,
         .run = listReleases},
    };
}

} // namespace revodivi::admin
