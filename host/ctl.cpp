#include "host/ctl.h"

#include "host/commands/command_bridge.h"
#include "host/commands/host_commands.h"
#include "host/commands/storage_task.h"
#include "host/startup/instance_startup.h"

#include <QCoreApplication>

#include <array>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace revodivi::host {

namespace {

/// The stored credentials with the device token hidden: the tool is for
/// support staff, and a token on a screen or in a shell log is a token
/// anybody can use.
Json withoutSecrets(const std::string& command, Json answer) {
    if (command != "load_device_credentials" || !answer.is_string())
        return answer;
    Json credentials = Json::parse(answer.get<std::string>(), nullptr, false);
    if (!credentials.is_object() || !credentials.contains("deviceToken"))
        return answer;
    credentials["deviceToken"] = "(hidden)";
    return credentials.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int fail(const QString& text) {
    std::cerr << text.toStdString() << '\n';
    return 1;
}

constexpr auto kUsage = "usage: revodivi-ctl <command> [json-object | -]";

/// Everything left on `input`, read in chunks (the stream-buffer iterator
/// pair trips g++ 12's null-dereference warning at -O2).
std::string readAll(std::istream& input) {
    std::string text;
    std::array<char, 4096> chunk{};
    while (input.read(chunk.data(), chunk.size()) || input.gcount() > 0)
        text.append(chunk.data(), static_cast<std::size_t>(input.gcount()));
    return text;
}

} // namespace

std::expected<Json, QString> readCtlArguments(std::span<const char* const> rest,
                                              std::istream& input) {
    if (rest.empty())
        return Json::object();
    if (rest.size() > 1)
        return std::unexpected(QString::fromLatin1(kUsage));
    const std::string_view given = rest.front();
    std::string text;
    if (given == "-")
        text = readAll(input);
    else
        text = given;
    Json arguments = Json::parse(text, nullptr, false);
    if (arguments.is_discarded() || !arguments.is_object())
        return std::unexpected(QStringLiteral("The arguments must be one JSON object"));
    return arguments;
}

int runCtl(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return fail(QString::fromLatin1(kUsage));
    const std::vector<const char*> rest(argv + 2, argv + argc);
    auto arguments = readCtlArguments(rest, std::cin);
    if (!arguments)
        return fail(arguments.error());

    auto claimed = claimInstance();
    if (!claimed)
        return fail(claimed.error());
    if (!*claimed)
        return fail(
            QStringLiteral("VELTO Revodivi is running; close it before using revodivi-ctl"));

    core::RevodiviState state;
    EventBridge events;
    const CommandBridge bridge(buildHostCommands({.state = state,
                                                  .events = events,
                                                  .appDataDir = (*claimed)->appDataDir,
                                                  .window = nullptr,
                                                  .restart = {}}));
    const CommandResult answer = QCoro::waitFor(bridge.invoke(argv[1], std::move(*arguments)));
    // A job of the command may still run on the pool (a listener's start-up);
    // it must end before the state it uses does.
    workerPool().waitForDone();
    if (!answer)
        return fail(answer.error());
    std::cout
        << withoutSecrets(argv[1], *answer).dump(-1, ' ', false, Json::error_handler_t::replace)
        << '\n';
    return 0;
}

} // namespace revodivi::host
