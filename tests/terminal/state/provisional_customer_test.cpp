// A sale for a customer taken offline, without a verified id, end to end:
// the register queues and sends it, and the reference backend records it for
// the customer its code or international phone number names.
#include "terminal/state/queued_sale.h"
#include "tests/terminal/state/backend_test_support.h"
#include "tests/terminal/state/queue_test_support.h"

#include <gtest/gtest.h>

namespace revodivi::state {
namespace {

using namespace testing;
using namespace std::chrono;

struct ProvisionalCase {
    const char* name;
    /// What the cashier typed for the customer: the member code, the phone
    /// number in an international form, or a code nobody has.
    std::string typed;
    bool namesTheCustomer;
};

void PrintTo(const ProvisionalCase& c, std::ostream* out) {
    *out << c.name;
}

class ProvisionalCustomerSales : public ::testing::TestWithParam<ProvisionalCase> {};

TEST_P(ProvisionalCustomerSales, AreRecordedForTheCustomerTheyName) {
    ASSERT_FALSE(environment("REVODIVI_BACKEND_URL").isEmpty()) << "run through with-backend.sh";
    const ProvisionalCase& c = GetParam();
    Database database;
    ASSERT_TRUE(database.connected());
    static int next = 0;
    const std::string suffix = std::to_string(++next);
    const TestCustomer customer =
        addCustomer(database, "VT-PROVI" + suffix, "+97059777000" + suffix, 0);

    backend::BackendClient client(
        {environment("REVODIVI_BACKEND_URL"), environment("REVODIVI_ANON_KEY")});
    const DeviceCredentials credentials = pairRegister(database, client, "Provisional register");
    RealHost host;
    ClientSaleBackend backend(client);
    SaleQueue queue(host.store, backend);

    std::string typed = c.typed;
    for (const auto& [placeholder, value] :
         {std::pair{std::string("{code}"), customer.code},
          std::pair{std::string("{phone}"), customer.phone},
          std::pair{std::string("{digits}"), customer.phone.substr(1)}})
        if (const auto at = typed.find(placeholder); at != std::string::npos)
            typed.replace(at, placeholder.size(), value);
    const domain::Product item{.id = "manual-1",
                               .barcode = std::nullopt,
                               .name = "Item",
                               .nameAr = "صنف",
                               .priceMinor = 2000,
                               .currency = "USD"};
    SystemUuids uuids;
    auto built = buildSaleRecord({{item, 1}}, typed, "USD",
                                 time_point_cast<milliseconds>(system_clock::now()), uuids);
    ASSERT_TRUE(built.has_value()) << built.error();
    built->customerId = ""; // as the register holds a customer noted offline
    const Json sale = *built;
    ASSERT_FALSE(sale.contains("customerId"));

    ASSERT_TRUE(QCoro::waitFor(queue.enqueue(sale, credentials)).has_value());
    const auto processed = QCoro::waitFor(queue.process(credentials, sale, true));
    ASSERT_TRUE(processed.has_value()) << processed.error();
    ASSERT_TRUE(processed->has_value()) << "recorded, not held";
    const auto left = QCoro::waitFor(queue.list());
    ASSERT_TRUE(left.has_value());
    EXPECT_TRUE(left->empty());

    const auto recorded = database.rows(
        "SELECT coalesce(customer_id::text, ''), status, awarded_points FROM revodivi.sales "
        "WHERE idempotency_key = $1",
        {built->idempotencyKey});
    ASSERT_EQ(recorded.size(), 1u);
    const std::int64_t awarded = std::stoll(recorded[0][2]);
    if (c.namesTheCustomer) {
        EXPECT_EQ(recorded[0][0], customer.id);
        EXPECT_EQ(recorded[0][1], "processed");
        EXPECT_GT(awarded, 0);
        EXPECT_EQ((*processed)->points, awarded);
        EXPECT_EQ(walletBalance(database, customer), awarded) << "the customer got the points";
    } else {
        EXPECT_EQ(recorded[0][0], "");
        EXPECT_EQ(recorded[0][1], "unclaimed");
        EXPECT_EQ(walletBalance(database, customer), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Customers, ProvisionalCustomerSales,
                         ::testing::Values(ProvisionalCase{"MemberCode", "{code}", true},
                                           ProvisionalCase{"InternationalPhone", "{phone}", true},
                                           ProvisionalCase{"InternationalPhoneWithDoubleZero",
                                                           "00{digits}", true},
                                           ProvisionalCase{"UnknownCode", "VT-NOBODY", false}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace revodivi::state
