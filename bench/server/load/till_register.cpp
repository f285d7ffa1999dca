#include "till_register.h"

#include "realtime_connection.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace revodivi::bench {

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

constexpr auto kRetryAfter = 200ms;
constexpr std::int64_t kDiscountMinor = 100;

std::string utcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(millis));
    return text;
}

Json parsed(const std::string& text) {
    return Json::parse(text, nullptr, false);
}

// A member of an object, or null for anything else.
Json member(const Json& value, const char* name) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(name);
    return found == value.end() ? Json() : *found;
}

} // namespace

class TillRegister::CallAwaiter {
public:
    CallAwaiter(TillRegister& owner, ProcedureCall call)
        : m_owner(owner)
        , m_call(std::move(call)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        const auto started = Clock::now();
        m_owner.m_transport->call(m_call, [this, handle, started](CallAnswer answer) {
            LoadStats& stats = m_owner.m_stats;
            if (answer.kind == CallAnswer::Kind::Done) {
                stats.done(m_call.procedure, Clock::now() - started);
            } else if (answer.kind == CallAnswer::Kind::Unknown) {
                stats.unknown(m_call.procedure);
            } else {
                stats.refused(m_call.procedure, answer.code + " " + answer.body);
            }
            m_answer = std::move(answer);
            // Nothing of this awaiter may be touched once the register goes on.
            handle.resume();
        });
    }
    CallAnswer await_resume() { return std::move(m_answer); }

private:
    TillRegister& m_owner;
    ProcedureCall m_call;
    CallAnswer m_answer;
};

class TillRegister::PauseAwaiter {
public:
    PauseAwaiter(EventLoop& loop, Clock::duration delay)
        : m_loop(loop)
        , m_delay(delay) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        m_loop.after(m_delay, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}

private:
    EventLoop& m_loop;
    Clock::duration m_delay;
};

TillRegister::TillRegister(int number, EventLoop& loop, std::unique_ptr<Transport> transport,
                           const ShopPlan& plan, Ledger& ledger, LoadStats& stats,
                           const RunControl& control, std::string runTag)
    : m_number(number)
    , m_loop(loop)
    , m_transport(std::move(transport))
    , m_device(plan.registers[static_cast<std::size_t>(number)])
    , m_merchant(plan.merchants[static_cast<std::size_t>(m_device.merchant)])
    , m_ledger(ledger)
    , m_stats(stats)
    , m_control(control)
    , m_runTag(std::move(runTag))
    , m_random(static_cast<std::mt19937::result_type>(number * 7919 + 17)) {}

TillRegister::~TillRegister() = default;

void TillRegister::start(std::unique_ptr<RealtimeConnection> realtime) {
    m_realtime = std::move(realtime);
    if (m_realtime) {
        m_realtime->start();
    }
    life();
}

bool TillRegister::subscribed() const {
    return m_realtime && m_realtime->joined();
}

void TillRegister::close() {
    if (m_realtime) {
        m_realtime->stop();
    }
    m_transport->reset();
}

TillRegister::CallAwaiter TillRegister::send(ProcedureCall call) {
    return CallAwaiter(*this, std::move(call));
}

TillRegister::PauseAwaiter TillRegister::pause(Clock::duration delay) {
    return PauseAwaiter(m_loop, delay);
}

ProcedureCall TillRegister::withDevice(std::string procedure) const {
    ProcedureCall call{std::move(procedure)};
    call.arguments["p_device_id"] = m_device.deviceId;
    call.arguments["p_device_token"] = m_device.deviceToken;
    return call;
}

std::string TillRegister::newKey(const char* kind) {
    return "load-" + m_runTag + "-" + kind + "-" + std::to_string(m_number) + "-" +
           std::to_string(++m_keys);
}

bool TillRegister::expect(bool holds, const std::string& what) {
    if (!holds) {
        m_stats.problem("register " + std::to_string(m_number) + ": " + what);
    }
    return holds;
}

TillRegister::Detached TillRegister::life() {
    const auto customers = static_cast<int>(m_merchant.customers.size());
    const auto products = static_cast<int>(m_merchant.products.size());
    for (int cycle = 0; m_control.open; ++cycle) {
        // Registers refresh, list and reverse at different cycles, so each
        // of these goes on all through a short run.
        const int phase = cycle + m_number;
        CallAnswer answer;
        if (cycle == 0 || phase % 25 == 0) {
            const ProcedureCall bootstrap = withDevice("get_universal_pos_bootstrap");
            answer = co_await send(bootstrap);
            if (answer.kind == CallAnswer::Kind::Done) {
                const Json catalogue = parsed(answer.body);
                expect(catalogue.is_object() &&
                           member(member(catalogue, "merchant"), "id") == m_merchant.id &&
                           member(catalogue, "products").size() == m_merchant.products.size(),
                       "bootstrap: " + answer.body.substr(0, 200));
            }
        }

        const int customerIndex = std::uniform_int_distribution<int>(0, customers - 1)(m_random);
        const PlanCustomer& customer =
            m_merchant.customers[static_cast<std::size_t>(customerIndex)];
        ProcedureCall search = withDevice("search_universal_pos_customers");
        search.arguments["p_query"] = cycle % 5 == 0   ? customer.phone
                                      : cycle % 5 == 1 ? customer.name
                                                       : customer.code;
        answer = co_await send(search);
        if (answer.kind == CallAnswer::Kind::Done) {
            const Json found = parsed(answer.body);
            expect(found.is_array() && found.size() == 1 && member(found[0], "id") == customer.id,
                   "search " + search.arguments["p_query"].get<std::string>() + ": " +
                       answer.body.substr(0, 200));
        }

        Json lines = Json::array();
        Json offerItems = Json::array();
        std::int64_t total = 0;
        const int lineCount = 1 + cycle % 3;
        for (int line = 0; line < lineCount; ++line) {
            const PlanProduct& product = m_merchant.products[static_cast<std::size_t>(
                std::uniform_int_distribution<int>(0, products - 1)(m_random))];
            ProcedureCall lookUp = withDevice("find_universal_pos_product");
            lookUp.arguments["p_barcode"] = product.barcode;
            answer = co_await send(lookUp);
            if (answer.kind == CallAnswer::Kind::Done) {
                const Json found = parsed(answer.body);
                expect(found.is_object() && member(found, "id") == product.id &&
                           member(found, "priceMinor") == product.priceMinor,
                       "product " + product.barcode + ": " + answer.body.substr(0, 200));
            }
            const int quantity = 1 + (line + cycle) % 2;
            total += product.priceMinor * quantity;
            lines.push_back({{"product_id", product.id},
                             {"barcode", product.barcode},
                             {"name", product.name},
                             {"quantity", quantity},
                             {"unit_price_minor", product.priceMinor}});
            offerItems.push_back({{"product_id", product.id},
                                  {"quantity", quantity},
                                  {"unit_price_minor", product.priceMinor}});
        }

        // The sale is in the ledger before it is sent, as the terminal
        // queues it before sending.
        const std::int64_t discount = phase % 8 == 3 ? kDiscountMinor : 0;
        const std::string key = newKey("sale");
        SaleEntry& entry = m_ledger.sales[key];
        entry.merchant = m_device.merchant;
        entry.customer = customerIndex;
        entry.totalMinor = total;
        entry.discountMinor = discount;
        entry.awarded = discount ? 0 : awardPoints(m_merchant.rule, total);
        entry.redeemed =
            discount ? (discount * m_merchant.redeemPoints + m_merchant.redeemValueMinor - 1) /
                           m_merchant.redeemValueMinor
                     : 0;
        ProcedureCall checkout = withDevice("submit_universal_pos_checkout");
        checkout.arguments["p_sale"] = {
            {"idempotencyKey", key},     {"customerCodeOrPhone", customer.code},
            {"totalMinor", total},       {"currency", "USD"},
            {"lineItems", lines},        {"occurredAt", utcNow()},
            {"status", "pending"},       {"customerId", customer.id},
            {"discountMinor", discount}, {"redemptionId", nullptr}};
        ProcedureCall resultCall = withDevice("get_universal_pos_sale_result");
        resultCall.arguments["p_key"] = key;
        answer = co_await send(checkout);
        bool replayed = false;
        while (answer.kind == CallAnswer::Kind::Unknown) {
            // The answer was lost: ask for the sale by its key before sending
            // it again under the same key.
            replayed = true;
            co_await pause(kRetryAfter);
            CallAnswer asked = co_await send(resultCall);
            if (asked.kind == CallAnswer::Kind::Done && asked.body != "null") {
                ++m_ledger.replaysFoundRecorded;
                answer = std::move(asked);
                break;
            }
            if (asked.kind == CallAnswer::Kind::Refused) {
                answer = std::move(asked);
                break;
            }
            if (asked.kind == CallAnswer::Kind::Done) {
                answer = co_await send(checkout);
            }
        }
        if (replayed) {
            ++m_ledger.replayedCheckouts;
        }
        if (answer.kind != CallAnswer::Kind::Done) {
            m_ledger.sales.erase(key);
            continue;
        }
        const Json sale = parsed(answer.body);
        const char* status = discount ? "redeemed" : entry.awarded > 0 ? "processed" : "recorded";
        expect(sale.is_object() && member(sale, "status") == status &&
                   member(sale, "points") == entry.awarded &&
                   member(sale, "redeemed_points") == entry.redeemed,
               "sale " + key + " of " + std::to_string(total) + ": " + answer.body +
                   ", the rule gives " + std::to_string(entry.awarded) + " points");
        entry.saleId = sale.value("id", "");
        m_unreversed.push_back(key);

        // The flush loop asks for a sale's result by its key.
        if (!replayed) {
            do {
                answer = co_await send(resultCall);
            } while (answer.kind == CallAnswer::Kind::Unknown);
            expect(answer.kind == CallAnswer::Kind::Done && parsed(answer.body) == sale,
                   "result of " + key + ": " + answer.body);
        }

        if (phase % 4 == 1) {
            ProcedureCall inspect = withDevice("inspect_revodivi_offer");
            inspect.arguments["p_offer_code"] = m_device.offerCode;
            answer = co_await send(inspect);
            if (answer.kind == CallAnswer::Kind::Done) {
                const Json offer = parsed(answer.body);
                expect(offer.is_object() && member(offer, "code") == m_device.offerCode,
                       "inspect " + m_device.offerCode + ": " + answer.body.substr(0, 200));
            }
            const std::int64_t saving = total * m_device.offerPercentBps / 10000;
            ProcedureCall preview = withDevice("preview_revodivi_offer");
            preview.arguments["p_offer_code"] = m_device.offerCode;
            preview.arguments["p_total_minor"] = total;
            preview.arguments["p_eligible_minor"] = total;
            preview.arguments["p_free_item_minor"] = 0;
            preview.arguments["p_cashier_confirmed"] = true;
            preview.arguments["p_items"] = offerItems;
            answer = co_await send(preview);
            if (answer.kind == CallAnswer::Kind::Done) {
                expect(member(parsed(answer.body), "discount_minor") == saving,
                       "preview: " + answer.body.substr(0, 200));
            }
            ProcedureCall confirm = preview;
            confirm.procedure = "confirm_revodivi_offer";
            const std::string offerKey = newKey("offer");
            confirm.arguments["p_idempotency_key"] = offerKey;
            do {
                answer = co_await send(confirm);
                if (answer.kind == CallAnswer::Kind::Unknown) {
                    co_await pause(kRetryAfter);
                }
            } while (answer.kind == CallAnswer::Kind::Unknown);
            if (answer.kind == CallAnswer::Kind::Done) {
                const Json confirmed = parsed(answer.body);
                if (expect(confirmed.is_object() && member(confirmed, "status") == "confirmed" &&
                               member(confirmed, "discount_minor") == saving,
                           "confirm: " + answer.body.substr(0, 200))) {
                    m_ledger.offerConfirmations.insert(offerKey);
                }
            }
        }

        if (phase % 10 == 5) {
            const ProcedureCall history = withDevice("list_universal_pos_sales");
            answer = co_await send(history);
            if (answer.kind == CallAnswer::Kind::Done) {
                const Json rows = parsed(answer.body);
                expect(rows.is_array() && !rows.empty() && member(rows[0], "id") == entry.saleId,
                       "history does not start with the last sale " + entry.saleId);
            }
        }

        if (phase % 10 == 8 && !m_unreversed.empty()) {
            const std::string oldest = m_unreversed.front();
            m_unreversed.erase(m_unreversed.begin());
            SaleEntry& reversed = m_ledger.sales[oldest];
            ProcedureCall reversal = withDevice("reverse_universal_pos_sale");
            reversal.arguments["p_sale_id"] = reversed.saleId;
            reversal.arguments["p_reason"] = "Returned goods";
            do {
                answer = co_await send(reversal);
                if (answer.kind == CallAnswer::Kind::Unknown) {
                    co_await pause(kRetryAfter);
                }
            } while (answer.kind == CallAnswer::Kind::Unknown);
            if (answer.kind == CallAnswer::Kind::Done &&
                expect(member(parsed(answer.body), "status") == "reversed",
                       "reversal of " + oldest + ": " + answer.body)) {
                reversed.reversed = true;
            }
        }
    }
    m_finished = true;
}

} // namespace revodivi::bench
