#include "host/commands/command_bridge.h"
#include "host/commands/host_commands.h"

#include <gtest/gtest.h>

#include <QThread>

namespace revodivi::host {
namespace {

CommandResult call(const CommandBridge& bridge, std::string name, Json arguments) {
    return QCoro::waitFor(bridge.invoke(std::move(name), std::move(arguments)));
}

/// A table with one command of each kind that records whether it ran.
struct RecordingTable {
    int mainThreadRuns = 0;
    int taskRuns = 0;
    QString seenText;

    CommandBridge bridge() {
        CommandTable table;
        table.add({"echo_text",
                   {{"windowState", ArgumentType::Text}},
                   MainThreadHandler([this](const CommandArguments& arguments) {
                       ++mainThreadRuns;
                       seenText = arguments.text("windowState");
                       return CommandResult(Json(seenText.toStdString()));
                   })});
        table.add({"flag",
                   {{"openSettings", ArgumentType::Boolean}},
                   TaskHandler([this](CommandArguments arguments) -> QCoro::Task<CommandResult> {
                       ++taskRuns;
                       co_return Json(arguments.boolean("openSettings"));
                   })});
        return CommandBridge(std::move(table));
    }
};

struct RefusalCase {
    const char* name;
    const char* command;
    Json arguments;
    const char* text;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class BridgeRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BridgeRefusals, RefusedBeforeAnyCommandCodeRuns) {
    const RefusalCase& c = GetParam();
    RecordingTable recording;
    const CommandResult answer = call(recording.bridge(), c.command, c.arguments);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().toStdString(), c.text);
    EXPECT_EQ(recording.mainThreadRuns + recording.taskRuns, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BridgeRefusals,
    ::testing::Values(RefusalCase{"UnknownName", "Echo_text", Json::object(),
                                  "Unknown command Echo_text"},
                      RefusalCase{"MissingKey", "echo_text", Json::object(),
                                  "Command echo_text is missing the argument windowState"},
                      RefusalCase{"KeyOfOtherCase", "echo_text", Json{{"windowstate", "compact"}},
                                  "Command echo_text is missing the argument windowState"},
                      RefusalCase{"NumberForText", "echo_text", Json{{"windowState", 1}},
                                  "Argument windowState of command echo_text must be a text"},
                      RefusalCase{"NullForText", "echo_text", Json{{"windowState", nullptr}},
                                  "Argument windowState of command echo_text must be a text"},
                      RefusalCase{"TextForBoolean", "flag", Json{{"openSettings", "true"}},
                                  "Argument openSettings of command flag must be a boolean"},
                      RefusalCase{"NotAnObject", "flag", Json::array({true}),
                                  "Command flag takes one JSON object of arguments"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CommandBridge, MainThreadCommandCompletesInsideTheDispatch) {
    RecordingTable recording;
    const CommandBridge bridge = recording.bridge();
    auto task = bridge.invoke("echo_text", Json{{"windowState", "compact"}, {"extra", 1}});
    EXPECT_EQ(recording.mainThreadRuns, 1) << "ran before the caller awaited";
    const CommandResult answer = QCoro::waitFor(std::move(task));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, Json("compact"));
}

TEST(CommandBridge, TaskCommandAnswersItsValue) {
    RecordingTable recording;
    const CommandResult answer = call(recording.bridge(), "flag", Json{{"openSettings", false}});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, Json(false));
}

TEST(HostCommands, TableHasTheFourteenCommandsByExactName) {
    core::RevodiviState state;
    EventBridge events;
    const CommandTable table = buildHostCommands(
        {.state = state, .events = events, .appDataDir = {}, .window = nullptr, .restart = {}});
    EXPECT_EQ(table.names(),
              (std::vector<std::string>{
                  "clear_device_credentials", "get_scanner_status", "load_device_credentials",
                  "load_encrypted_queue", "load_offer_attempts", "load_register_draft",
                  "request_scanner_access", "restart_revodivi", "save_device_credentials",
                  "save_encrypted_queue", "save_offer_attempts", "save_register_draft",
                  "set_revodivi_window_state", "start_revodivi_drag"}));
}

TEST(HostCommands, WindowCommandsWithoutAWindowSayTheyNeedIt) {
    core::RevodiviState state;
    EventBridge events;
    const CommandBridge bridge(buildHostCommands(
        {.state = state, .events = events, .appDataDir = {}, .window = nullptr, .restart = {}}));
    for (const auto& [name, arguments] : std::vector<std::pair<std::string, Json>>{
             {"set_revodivi_window_state", {{"windowState", "compact"}}},
             {"start_revodivi_drag", Json::object()},
             {"restart_revodivi", Json::object()}}) {
        const CommandResult answer = call(bridge, name, arguments);
        ASSERT_FALSE(answer.has_value()) << name;
        EXPECT_EQ(answer.error(), QStringLiteral("This command needs the terminal window")) << name;
    }
}

} // namespace
} // namespace revodivi::host
