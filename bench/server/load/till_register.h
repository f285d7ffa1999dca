#pragma once

#include "event_loop.h"
#include "load_stats.h"
#include "procedure_call.h"
#include "shop_plan.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace revodivi::bench {

class RealtimeConnection;

/// Whether registers may start another customer.
struct RunControl {
    bool open = true;
};

/// One simulated register playing the till's mix of procedures in a closed
/// loop: a bootstrap, then customer after customer (search, product look-ups,
/// checkout, its result, and now and then an offer, the history, a reversal
/// and a catalogue refresh). It checks every answer against the rule, keeps
/// its sales in the ledger and, like the terminal, sends a sale whose answer
/// was lost again under the same idempotency key once it has asked for its
/// result.
class TillRegister {
public:
    TillRegister(int number, EventLoop& loop, std::unique_ptr<Transport> transport,
                 const ShopPlan& plan, Ledger& ledger, LoadStats& stats, const RunControl& control,
                 std::string runTag);
    ~TillRegister();
    TillRegister(const TillRegister&) = delete;
    TillRegister& operator=(const TillRegister&) = delete;

    /// Starts its loop; the realtime subscription, when given, beside it.
    void start(std::unique_ptr<RealtimeConnection> realtime);
    [[nodiscard]] bool finished() const { return m_finished; }
    [[nodiscard]] int releasesHeard() const { return m_releases; }
    [[nodiscard]] bool subscribed() const;
    /// Closes the register's connections once its loop has finished.
    void close();

private:
    struct Detached {
        struct promise_type {
            Detached get_return_object() { return {}; }
            std::suspend_never initial_suspend() noexcept { return {}; }
            std::suspend_never final_suspend() noexcept { return {}; }
            void return_void() {}
            void unhandled_exception() { std::terminate(); }
        };
    };
    class CallAwaiter;
    class PauseAwaiter;

    Detached life();
    CallAwaiter send(ProcedureCall call);
    PauseAwaiter pause(Clock::duration delay);

    [[nodiscard]] ProcedureCall withDevice(std::string procedure) const;
    [[nodiscard]] std::string newKey(const char* kind);
    bool expect(bool holds, const std::string& what);

    int m_number;
    EventLoop& m_loop;
    std::unique_ptr<Transport> m_transport;
    const PlanRegister& m_device;
    const PlanMerchant& m_merchant;
    Ledger& m_ledger;
    LoadStats& m_stats;
    const RunControl& m_control;
    std::string m_runTag;
    std::unique_ptr<RealtimeConnection> m_realtime;
    std::mt19937 m_random;
    int m_keys = 0;
    std::vector<std::string> m_unreversed;
    bool m_finished = false;
    int m_releases = 0;
};

} // namespace revodivi::bench
