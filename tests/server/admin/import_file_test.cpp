#include "server/admin/catalogue_file.h"
#include "server/admin/customer_file.h"

#include <gtest/gtest.h>

#include <map>

namespace revodivi::admin {
namespace {

/// The errors by line; each must mention the phrases given for its line.
void expectErrors(const std::vector<LineError>& errors,
                  const std::map<std::size_t, std::vector<std::string>>& expected) {
    std::map<std::size_t, std::string> byLine;
    for (const LineError& error : errors) {
        EXPECT_FALSE(byLine.contains(error.line)) << "line " << error.line << " reported twice";
        byLine[error.line] = error.text;
    }
    ASSERT_EQ(byLine.size(), expected.size());
    for (const auto& [line, phrases] : expected) {
        ASSERT_TRUE(byLine.contains(line)) << "no error on line " << line;
        for (const std::string& phrase : phrases)
            EXPECT_NE(byLine[line].find(phrase), std::string::npos)
                << "line " << line << ": " << byLine[line];
    }
}

TEST(CatalogueFile, EveryBadLineIsReportedAndOnlyGoodLinesKept) {
    const std::string text = "barcode,name,Arabic name,price\n"
                             "6291041500213,\"Coffee, Arabic 250 g\",قهوة عربية,8.50\n"
                             "111,Tea,4.25\n"
                             "222,Rice,,12.505\n"
                             "6291041500213,Other coffee,,1.00\n"
                             "333,\"Caf\xE9\",,1.00\n"
                             ",,,1.00\n"
                             "444,\"12\"\" Pizza\",بيتزا,0\n"
                             "555,\"Two\nlines\",,1\n"
                             "666 7,Soap,,abc\n";
    const CatalogueFile file = readCatalogue(text, 2);
    expectErrors(file.errors, {{3, {"has 3 fields; the header has 4"}},
                               {4, {"price \"12.505\" has more than 2 decimals"}},
                               {5, {"barcode \"6291041500213\" is on line 2 already"}},
                               {6, {"field 2 is not valid UTF-8"}},
                               {7, {"the barcode is empty", "the name is empty"}},
                               {9, {"the name holds a control character"}},
                               {11, {"holds a space", "price \"abc\" is not an amount"}}});
    ASSERT_EQ(file.products.size(), 2U);
    EXPECT_EQ(file.products[0].line, 2U);
    EXPECT_EQ(file.products[0].name, "Coffee, Arabic 250 g");
    EXPECT_EQ(file.products[0].nameAr, "قهوة عربية");
    EXPECT_EQ(file.products[0].priceMinor, 850);
    EXPECT_EQ(file.products[1].name, "12\" Pizza");
    EXPECT_EQ(file.products[1].priceMinor, 0);
}

TEST(CatalogueFile, ColumnsAreNamedByTheHeaderInAnyOrder) {
    const CatalogueFile file = readCatalogue("Price,NAME_AR,barcode,Name\n1.250,,X1,Salt\n", 3);
    ASSERT_TRUE(file.errors.empty()) << file.errors.front().text;
    ASSERT_EQ(file.products.size(), 1U);
    EXPECT_EQ(file.products[0].barcode, "X1");
    EXPECT_EQ(file.products[0].priceMinor, 1250);

    struct BadHeader {
        std::string text;
        const char* phrase;
    };
    const BadHeader headers[] = {
        {"", "the file is empty"},
        {"barcode,name,name_ar\n1,a,b\n", "lacks the column \"price\""},
        {"barcode,name,name_ar,price,colour\n", "unknown column \"colour\""},
        {"barcode,name,Name,price\n", "is named twice"},
        {"\"barcode,name\n", "never closed"},
    };
    for (const BadHeader& header : headers) {
        SCOPED_TRACE(header.text);
        const CatalogueFile bad = readCatalogue(header.text, 2);
        ASSERT_EQ(bad.errors.size(), 1U);
        EXPECT_EQ(bad.errors[0].line, 1U);
        EXPECT_NE(bad.errors[0].text.find(header.phrase), std::string::npos) << bad.errors[0].text;
        EXPECT_TRUE(bad.products.empty());
    }
}

TEST(CustomerFile, RowsNeedANameAndACodeOrPhoneEachOnce) {
    const std::string text = "member_code,phone,name\n"
                             "vt-ab12cd,,Layla\n"
                             ",+970 59 123 4567,Omar\n"
                             ",,Sara\n"
                             "VT-AB12CD,,Layla again\n"
                             ",00970591234567,Omar again\n"
                             "VT-XYZ,0591234567,Bad\n"
                             "VT-QQ11QQ,+447700900123,\n";
    const CustomerFile file = readCustomers(text);
    expectErrors(file.errors,
                 {{4, {"give a member code or a phone number"}},
                  {5, {"member code VT-AB12CD is on line 2 already"}},
                  {6, {"phone +970591234567 is on line 3 already"}},
                  {7, {"member code \"VT-XYZ\" is not a member code", "has no country code"}},
                  {8, {"the name is empty"}}});
    ASSERT_EQ(file.customers.size(), 2U);
    EXPECT_EQ(file.customers[0].code, "VT-AB12CD");
    EXPECT_FALSE(file.customers[0].phone.has_value());
    EXPECT_FALSE(file.customers[1].code.has_value());
    EXPECT_EQ(file.customers[1].phone, "+970591234567");

    const CustomerFile nameOnly = readCustomers("name\nLayla\n");
    ASSERT_EQ(nameOnly.errors.size(), 1U);
    EXPECT_NE(nameOnly.errors[0].text.find("member_code or a phone column"), std::string::npos);
}

} // namespace
} // namespace revodivi::admin
