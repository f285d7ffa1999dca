// What revodivi-ctl takes as a command's arguments, from its command line or
// from standard input.
#include "host/ctl.h"

#include <gtest/gtest.h>

#include <sstream>

namespace revodivi::host {
namespace {

struct ArgumentsCase {
    const char* name;
    std::vector<const char*> rest;
    std::string input;
    /// Empty when refused.
    std::string arguments;
    std::string refusal;
};

void PrintTo(const ArgumentsCase& c, std::ostream* out) {
    *out << c.name;
}

class CtlArguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(CtlArguments, ComeFromTheCommandLineOrStandardInput) {
    const ArgumentsCase& c = GetParam();
    std::istringstream input(c.input);
    const auto read = readCtlArguments(c.rest, input);
    if (c.arguments.empty()) {
        ASSERT_FALSE(read.has_value()) << read->dump();
        EXPECT_EQ(read.error().toStdString(), c.refusal);
        return;
    }
    ASSERT_TRUE(read.has_value()) << read.error().toStdString();
    EXPECT_EQ(read->dump(), c.arguments);
}

constexpr auto kCredentials =
    R"({"credentialsJson":"{\"deviceId\":\"d\",\"deviceToken\":\"s3cr3t\"}"})";
constexpr auto kNotAnObject = "The arguments must be one JSON object";
constexpr auto kUsage = "usage: revodivi-ctl <command> [json-object | -]";

INSTANTIATE_TEST_SUITE_P(
    Cases, CtlArguments,
    ::testing::Values(
        ArgumentsCase{"None", {}, "ignored", "{}", ""},
        ArgumentsCase{
            "OnTheCommandLine", {R"({"queueJson":"[]"})"}, "", R"({"queueJson":"[]"})", ""},
        // The token never appears among the process's arguments.
        ArgumentsCase{"OnStandardInput", {"-"}, kCredentials, kCredentials, ""},
        ArgumentsCase{"OnStandardInputAcrossLines",
                      {"-"},
                      "{\n  \"queueJson\": \"[]\"\n}\n",
                      R"({"queueJson":"[]"})",
                      ""},
        ArgumentsCase{"EmptyStandardInput", {"-"}, "", "", kNotAnObject},
        ArgumentsCase{"StandardInputNotAnObject", {"-"}, "[1]", "", kNotAnObject},
        ArgumentsCase{"StandardInputNotJson", {"-"}, "{\"deviceToken\":", "", kNotAnObject},
        ArgumentsCase{"CommandLineNotAnObject", {"\"x\""}, "", "", kNotAnObject},
        ArgumentsCase{"TwoArguments", {"{}", "-"}, "{}", "", kUsage}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace revodivi::host
