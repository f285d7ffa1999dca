#include "server/admin/admin.h"

#include "server/admin/catalogue_commands.h"
#include "server/admin/customer_commands.h"
#include "server/admin/merchant_commands.h"
#include "server/admin/offer_commands.h"
#include "server/admin/register_commands.h"
#include "server/admin/release_commands.h"
#include "server/admin/sale_commands.h"

#include <algorithm>

namespace revodivi::admin {

namespace {

constexpr std::string_view kProgram = "revodivi-admin";

const OptionSpec kDatabaseOption{
    .name = "database",
    .valueName = "URL",
    .help = "libpq URL of the backend's database (default: $REVODIVI_DATABASE_URL)"};
const OptionSpec kMerchantOption{.name = "merchant",
                                 .valueName = "ID|NAME",
                                 .help = "the merchant: its id, or its name when unique",
                                 .required = true};

bool isHelp(const std::string& argument) {
    return argument == "--help" || argument == "-h";
}

int exitWith(ExitCode code) {
    return static_cast<int>(code);
}

int report(std::ostream& err, const Failure& failure) {
    for (const std::string& line : failure.lines)
        err << line << '\n';
    err << kProgram << ": " << failure.text << '\n';
    return exitWith(failure.code);
}

int usage(std::ostream& err, const std::string& text, const std::string& helpCommand) {
    err << kProgram << ": " << text << " (see " << helpCommand << " --help)\n";
    return exitWith(ExitCode::Usage);
}

void printOverview(std::ostream& out) {
    out << "usage: revodivi-admin [--database URL] NOUN VERB [arguments] [options]\n"
           "A merchant's own data in the backend's database, without SQL.\n\n";
    std::string noun;
    for (const Verb& verb : allVerbs()) {
        if (verb.noun != noun) {
            noun = verb.noun;
            out << '\n';
        }
        const std::string command = verb.noun + " " + verb.name;
        out << "  " << command << std::string(command.size() < 22 ? 22 - command.size() : 1, ' ')
            << verb.summary << '\n';
    }
    out << "\nEach verb has --help. Verbs of one merchant take --merchant ID|NAME.\n"
           "The database comes from --database or $REVODIVI_DATABASE_URL (an owner's or\n"
           "superuser's connection); its password is never printed.\n\n"
           "Exit status: 0 done; 1 refused (invalid input or a bad file row, an unknown\n"
           "merchant, or the database refused; nothing was written); 2 usage (unknown\n"
           "verb or option, missing argument); 3 the database could not be reached.\n";
}

void printNoun(std::ostream& out, const std::string& noun) {
    out << "usage: revodivi-admin " << noun << " VERB [arguments] [options]\n\n";
    for (const Verb& verb : allVerbs()) {
        if (verb.noun == noun)
            out << "  " << verb.name
                << std::string(verb.name.size() < 12 ? 12 - verb.name.size() : 1, ' ')
                << verb.summary << '\n';
    }
}

std::vector<OptionSpec> optionsOf(const Verb& verb) {
    std::vector<OptionSpec> options;
    if (verb.perMerchant)
        options.push_back(kMerchantOption);
    options.insert(options.end(), verb.options.begin(), verb.options.end());
    options.push_back(kDatabaseOption);
    return options;
}

void printVerb(std::ostream& out, const Verb& verb) {
    const std::vector<OptionSpec> options = optionsOf(verb);
    out << optionHelp(std::string(kProgram) + " " + verb.noun + " " + verb.name, options,
                      verb.positionals)
        << '\n'
        << verb.summary << ".\n";
    if (!verb.details.empty())
        out << verb.details << (verb.details.ends_with('\n') ? "" : "\n");
}

} // namespace

const std::vector<Verb>& allVerbs() {
    static const std::vector<Verb> verbs = [] {
        std::vector<Verb> all;
        for (auto* group : {&merchantVerbs, &catalogueVerbs, &customerVerbs, &offerVerbs,
                            &registerVerbs, &saleVerbs, &releaseVerbs}) {
            std::vector<Verb> some = (*group)();
            std::ranges::move(some, std::back_inserter(all));
        }
        return all;
    }();
    return verbs;
}

int runAdmin(std::span<const std::string> arguments, const Environment& environment,
             std::ostream& out, std::ostream& err) {
    std::size_t at = 0;
    std::string databaseUrl = environment.databaseUrl;
    bool help = false;
    for (; at < arguments.size() && arguments[at].starts_with("-"); ++at) {
        const std::string& argument = arguments[at];
        if (isHelp(argument)) {
            help = true;
        } else if (argument == "--database" && at + 1 < arguments.size()) {
            databaseUrl = arguments[++at];
        } else if (argument.starts_with("--database=")) {
            databaseUrl = argument.substr(11);
        } else {
            return usage(err, "unknown option " + argument, std::string(kProgram));
        }
    }
    if (at == arguments.size()) {
        printOverview(help ? out : err);
        return exitWith(help ? ExitCode::Done : ExitCode::Usage);
    }
    const std::string& noun = arguments[at++];
    const auto& verbs = allVerbs();
    if (std::ranges::find(verbs, noun, &Verb::noun) == verbs.end())
        return usage(err, "unknown command " + noun, std::string(kProgram));
    if (help || at == arguments.size() || isHelp(arguments[at])) {
        const bool asked = help || at < arguments.size();
        printNoun(asked ? out : err, noun);
        return exitWith(asked ? ExitCode::Done : ExitCode::Usage);
    }
    const std::string& name = arguments[at++];
    const auto verb = std::ranges::find_if(verbs, [&](const Verb& candidate) {
        return candidate.noun == noun && candidate.name == name;
    });
    const std::string command = std::string(kProgram) + " " + noun;
    if (verb == verbs.end())
        return usage(err, "unknown verb " + noun + " " + name, command);

    const std::span<const std::string> rest = arguments.subspan(at);
    const auto end = std::ranges::find(rest, std::string("--"));
    if (std::any_of(rest.begin(), end, isHelp)) {
        printVerb(out, *verb);
        return exitWith(ExitCode::Done);
    }
    const std::vector<OptionSpec> options = optionsOf(*verb);
    auto parsed = parseOptions(rest, options, verb->positionals);
    if (!parsed)
        return usage(err, noun + " " + name + ": " + parsed.error(), command + " " + name);
    if (auto given = parsed->value("database"))
        databaseUrl = *given;
    if (databaseUrl.empty())
        return usage(err, "no database: give --database URL or set REVODIVI_DATABASE_URL",
                     command + " " + name);

    auto db = Database::connect(databaseUrl);
    if (!db)
        return report(err, db.error());
    std::optional<Merchant> merchant;
    if (verb->perMerchant) {
        auto found = findMerchant(**db, *parsed->value("merchant"));
        if (!found)
            return report(err, found.error());
        merchant = std::move(*found);
    }
    Session session{.db = **db,
                    .options = *parsed,
                    .merchant = merchant ? &*merchant : nullptr,
                    .out = out,
                    .err = err,
                    .environment = environment};
    if (Outcome outcome = verb->run(session); !outcome)
        return report(err, outcome.error());
    return exitWith(ExitCode::Done);
}

} // namespace revodivi::admin
