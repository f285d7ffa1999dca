#include "host/commands/command_table.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace revodivi::host {
namespace {

Command answering(std::string name, std::string answer) {
    return {std::move(name), {}, MainThreadHandler([answer](const CommandArguments&) {
                return CommandResult(Json(answer));
            })};
}

/// Never run: only its kind differs from answering().
Command answeringLater(std::string name) {
    return {std::move(name), {}, TaskHandler([](CommandArguments) -> QCoro::Task<CommandResult> {
                co_return Json("later");
            })};
}

CommandResult run(const Command& command) {
    return std::get<MainThreadHandler>(command.handler)(CommandArguments(Json::object()));
}

TEST(CommandTable, SecondRegistrationOfANameIsRefusedAndTheFirstStays) {
    const struct {
        const char* name;
        Command second;
    } cases[] = {{"same kind", answering("get_scanner_status", "second")},
                 {"other kind", answeringLater("get_scanner_status")}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        CommandTable table;
        table.add(answering("get_scanner_status", "first"));
        try {
            table.add(entry.second);
            ADD_FAILURE() << "the second registration was accepted";
        } catch (const std::logic_error& refused) {
            EXPECT_STREQ(refused.what(), "Host command registered twice: get_scanner_status");
        }
        EXPECT_EQ(table.names(), std::vector<std::string>{"get_scanner_status"});
        const Command* kept = table.find("get_scanner_status");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(run(*kept).value(), Json("first"));
    }
}

TEST(CommandTable, NamesDifferingOnlyInCaseAreTwoCommands) {
    CommandTable table;
    table.add(answering("restart_revodivi", "lower"));
    EXPECT_NO_THROW(table.add(answering("Restart_Revodivi", "mixed")));
    EXPECT_EQ(table.names(), (std::vector<std::string>{"Restart_Revodivi", "restart_revodivi"}));
    EXPECT_EQ(run(*table.find("restart_revodivi")).value(), Json("lower"));
}

} // namespace
} // namespace revodivi::host
