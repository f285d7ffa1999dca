#include "server/admin/admin.h"
#include "server/admin/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace revodivi::admin {
namespace {

const std::vector<OptionSpec> kOptions{{"name", "TEXT", "a name", true},
                                       {"dry-run", "", "a flag"},
                                       {"register", "ID", "repeatable", false, true}};
const std::vector<PositionalSpec> kPositionals{{"FILE", "a file"}};

struct ParseCase {
    std::vector<std::string> arguments;
    const char* error; ///< "" when the arguments are fine
};

TEST(CommandLine, OptionsAndPositionalsOrAOneLineError) {
    const ParseCase cases[] = {
        {{"f.csv", "--name", "x"}, ""},
        {{"--name=x", "f.csv", "--dry-run"}, ""},
        {{"--name", "x", "--", "--odd"}, ""},
        {{"-20", "--name", "x"}, ""},
        {{"f.csv"}, "--name is required"},
        {{"f.csv", "--name"}, "--name needs a value (TEXT)"},
        {{"f.csv", "--name", "a", "--name", "b"}, "--name is given twice"},
        {{"f.csv", "--name", "x", "--nope"}, "unknown option --nope"},
        {{"f.csv", "--dry-run=yes", "--name", "x"}, "--dry-run takes no value"},
        {{"--name", "x"}, "FILE is missing"},
        {{"a", "b", "--name", "x"}, "unexpected argument \"b\""},
    };
    for (const ParseCase& testCase : cases) {
        SCOPED_TRACE(testCase.arguments.front());
        const auto parsed = parseOptions(testCase.arguments, kOptions, kPositionals);
        if (std::string(testCase.error).empty()) {
            EXPECT_TRUE(parsed.has_value()) << parsed.error();
        } else {
            ASSERT_FALSE(parsed.has_value());
            EXPECT_EQ(parsed.error(), testCase.error);
        }
    }
    const auto parsed = parseOptions(
        std::vector<std::string>{"--register", "a", "-20", "--register=b", "--name", "--x"},
        kOptions, kPositionals);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->values("register"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(parsed->value("name"), "--x");
    EXPECT_EQ(parsed->positionals(), std::vector<std::string>{"-20"});
    EXPECT_FALSE(parsed->has("dry-run"));
}

struct Invocation {
    int status;
    std::string out;
    std::string err;
};

Invocation invoke(const std::vector<std::string>& arguments, const std::string& databaseUrl = {}) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = runAdmin(arguments, Environment{.databaseUrl = databaseUrl}, out, err);
    return {status, out.str(), err.str()};
}

TEST(AdminUsage, EveryVerbHasHelpAndMisuseExitsWithTwo) {
    for (const Verb& verb : allVerbs()) {
        SCOPED_TRACE(verb.noun + " " + verb.name);
        const Invocation help = invoke({verb.noun, verb.name, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with("usage: revodivi-admin " + verb.noun + " " + verb.name));
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.find("--merchant ID|NAME") != std::string::npos, verb.perMerchant);
    }
    const Invocation overview = invoke({"--help"});
    EXPECT_EQ(overview.status, 0);
    EXPECT_NE(overview.out.find("Exit status"), std::string::npos);

    const std::vector<std::vector<std::string>> misuses{
        {},
        {"shop"},
        {"merchant"},
        {"merchant", "delete"},
        {"merchant", "show"},
        {"catalogue", "import", "--merchant", "x"},
        {"customer", "adjust", "VT-AB12CD", "--merchant", "x", "--reason", "why", "5", "6"},
        {"--verbose", "merchant", "show"},
    };
    for (const auto& arguments : misuses) {
        SCOPED_TRACE(arguments.empty() ? "(nothing)" : arguments.back());
        const Invocation misuse = invoke(arguments, "postgresql://127.0.0.1:1/none");
        EXPECT_EQ(misuse.status, 2);
        EXPECT_EQ(misuse.out, "");
        EXPECT_NE(misuse.err.find("revodivi-admin"), std::string::npos) << misuse.err;
    }
}

TEST(AdminUsage, TheDatabaseMustBeNamedAndItsPasswordIsNeverPrinted) {
    const Invocation none = invoke({"merchant", "show", "--merchant", "x"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("REVODIVI_DATABASE_URL"), std::string::npos);

    // Nothing listens on port 1.
    const Invocation unreachable = invoke({"merchant", "show", "--merchant", "x"},
                                          "postgresql://owner:s3cr3t-pw@127.0.0.1:1/db");
    EXPECT_EQ(unreachable.status, 3);
    EXPECT_NE(unreachable.err.find("cannot be reached"), std::string::npos) << unreachable.err;
    EXPECT_EQ(unreachable.err.find("s3cr3t-pw"), std::string::npos) << unreachable.err;
    EXPECT_EQ(std::count(unreachable.err.begin(), unreachable.err.end(), '\n'), 1);

    const Invocation unreadable = invoke({"merchant", "show", "--merchant", "x", "--database",
                                          "host=127.0.0.1 password=s3cr3t-pw =broken"});
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(unreadable.err.find("s3cr3t-pw"), std::string::npos) << unreadable.err;
}

} // namespace
} // namespace revodivi::admin
