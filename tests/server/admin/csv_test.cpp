#include "server/admin/csv.h"

#include <gtest/gtest.h>

namespace revodivi::admin {
namespace {

struct Expected {
    std::size_t line;
    std::vector<std::string> fields;
};

struct WellFormed {
    const char* name;
    std::string text;
    std::vector<Expected> records;
};

TEST(CsvReader, ReadsQuotedFieldsLineBreaksAndLineNumbers) {
    const WellFormed cases[] = {
        {"CRLF and LF", "a,b\r\nc,d\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"byte-order mark", "\xEF\xBB\xBFx,y\n", {{1, {"x", "y"}}}},
        {"commas and quotes inside quotes",
         "\"a,b\",\"say \"\"hi\"\"\",c",
         {{1, {"a,b", "say \"hi\"", "c"}}}},
        {"a line break inside quotes counts as a line",
         "h\n\"one\ntwo\",x\nnext,y\n",
         {{1, {"h"}}, {2, {"one\ntwo", "x"}}, {4, {"next", "y"}}}},
        {"empty lines are skipped", "a\n\n\r\nb", {{1, {"a"}}, {4, {"b"}}}},
        {"empty fields", ",,\n\"\"\n", {{1, {"", "", ""}}, {2, {""}}}},
        {"CR alone ends a line", "a\rb", {{1, {"a"}}, {2, {"b"}}}},
        {"UTF-8 text", "قهوة عربية,\"شاي, بالهيل\"", {{1, {"قهوة عربية", "شاي, بالهيل"}}}},
    };
    for (const WellFormed& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::vector<CsvRecord> records = readCsv(testCase.text);
        ASSERT_EQ(records.size(), testCase.records.size());
        for (std::size_t index = 0; index < records.size(); ++index) {
            EXPECT_EQ(records[index].error, "");
            EXPECT_EQ(records[index].line, testCase.records[index].line);
            EXPECT_EQ(records[index].fields, testCase.records[index].fields);
        }
    }
}

struct Malformed {
    const char* name;
    std::string text;
    std::size_t badLine;
    const char* error;
    /// The good record read after the bad one ("" when none follows).
    std::size_t nextLine;
};

TEST(CsvReader, ReportsABrokenRecordAtItsLineAndReadsOn) {
    const Malformed cases[] = {
        {"text after a closing quote", "ok\n\"ab\"c,d\nnext\n", 2, "text after the closing quote",
         3},
        {"a quote inside an unquoted field", "ok\nab\"c\nnext\n", 2, "a quote inside a field", 3},
        {"a quoted field never closed", "ok\nx,\"open\nmore\n", 2, "never closed", 0},
        {"invalid UTF-8 byte", "ok\n\"caf\xE9\",1\nnext\n", 2, "field 1 is not valid UTF-8", 3},
        {"overlong form", "ok\na,\xC0\xAF\nnext\n", 2, "field 2 is not valid UTF-8", 3},
        {"lone continuation byte", "ok\n\x80\nnext\n", 2, "field 1 is not valid UTF-8", 3},
        {"surrogate", "ok\n\xED\xA0\x80\nnext\n", 2, "not valid UTF-8", 3},
        {"truncated sequence at the end", "ok\nx\xE2\x82", 2, "not valid UTF-8", 0},
    };
    for (const Malformed& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::vector<CsvRecord> records = readCsv(testCase.text);
        ASSERT_GE(records.size(), 2U);
        EXPECT_EQ(records[0].error, "");
        EXPECT_EQ(records[1].line, testCase.badLine);
        EXPECT_NE(records[1].error.find(testCase.error), std::string::npos) << records[1].error;
        if (testCase.nextLine == 0) {
            EXPECT_EQ(records.size(), 2U);
        } else {
            ASSERT_EQ(records.size(), 3U);
            EXPECT_EQ(records[2].error, "");
            EXPECT_EQ(records[2].line, testCase.nextLine);
            EXPECT_EQ(records[2].fields, std::vector<std::string>{"next"});
        }
    }
}

TEST(CsvWriter, WhatItWritesReadsBackUnchanged) {
    const std::vector<std::string> fields{
        "plain", "a,b", "say \"hi\"", "two\r\nlines", " padded ", "", "قهوة، عربية", "\"", "x"};
    const std::string line = csvLine(fields);
    EXPECT_TRUE(line.ends_with("\r\n"));
    const std::vector<CsvRecord> records = readCsv(line + csvLine(fields));
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].fields, fields);
    EXPECT_EQ(records[1].fields, fields);
    EXPECT_EQ(records[1].line, 3U); // the quoted CRLF is a line of its own
    EXPECT_EQ(csvLine(std::vector<std::string>{"a", "b"}), "a,b\r\n");
}

} // namespace
} // namespace revodivi::admin
