#include "support/backend_test.h"

#include <atomic>
#include <thread>

namespace revodivi::gateway::test {
namespace {

class ConcurrencyTest : public BackendTest {};

// The same checkout sent from eight connections at once is recorded once and
// awards its points once; every sender gets the same answer.
TEST_F(ConcurrencyTest, SameCheckoutFromEightConnectionsRecordsOneSale) {
    constexpr int senders = 8;
    const Customer customer = merchant.addCustomer("Concurrent", 100);
    for (int round = 0; round < 3; ++round) {
        const std::string key = newKey();
        const Json arguments =
            reg.args({{"p_sale", makeSale(reg, key, customer.code, customer.id, 4321)}});
        std::vector<std::string> bodies(senders);
        std::vector<int> statuses(senders, 0);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < senders; ++i) {
            threads.emplace_back([&, i] {
                HttpClient client;
                // Connect first, then send together.
                (void)client.request("GET", "/health");
                ++ready;
                while (ready.load() < senders) {
                    std::this_thread::yield();
                }
                const auto answer = client.rpc("submit_universal_pos_checkout", arguments);
                if (answer) {
                    statuses[i] = answer->status;
                    bodies[i] = answer->body;
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (int i = 0; i < senders; ++i) {
            EXPECT_EQ(statuses[i], 200) << bodies[i];
            EXPECT_EQ(bodies[i], bodies[0]);
        }
        EXPECT_EQ(
            db.scalar("SELECT count(*) FROM revodivi.sales WHERE idempotency_key = $1", {key}),
            "1");
        EXPECT_EQ(merchant.balance(customer), 100 + 43 * (round + 1));
    }
}

} // namespace
} // namespace revodivi::gateway::test
