#pragma once

#include "terminal/ui/controller/register_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace revodivi::ui::testing {

/// The change flags that stand for the fields in which `before` and `after`
/// differ. The look-up token is the flows' own bookkeeping, shown nowhere.
inline RegisterFields differingFields(const RegisterState& before, const RegisterState& after) {
    RegisterFields differ;
    const auto note = [&](bool changed, RegisterField flag) {
        if (changed)
            differ |= flag;
    };
    using F = RegisterField;
    const RegisterState& a = before;
    const RegisterState& b = after;
    note(a.locale != b.locale, F::locale);
    note(a.windowState != b.windowState, F::windowState);
    // The name kept with the credentials is announced as the merchant's name:
    // a rename is not a new pairing.
    const auto unnamed = [](Credentials credentials) {
        if (auto* present = std::get_if<backend::DeviceCredentials>(&credentials))
            present->merchantName.reset();
        return credentials;
    };
    const auto nameOf = [](const Credentials& credentials) {
        const auto* present = presentCredentials(credentials);
        return present != nullptr ? present->merchantName : std::nullopt;
    };
    note(unnamed(a.credentials) != unnamed(b.credentials), F::credentials);
    note(nameOf(a.credentials) != nameOf(b.credentials), F::merchantName);
    note(a.demoMode != b.demoMode, F::demoMode);
    note(a.pairCode != b.pairCode, F::pairCode);
    note(a.pairingBusy != b.pairingBusy, F::pairingBusy);
    note(a.products != b.products || a.rule != b.rule || a.currency != b.currency, F::catalogue);
    note(a.merchantName != b.merchantName, F::merchantName);
    note(a.merchantActive != b.merchantActive, F::merchantActive);
    note(a.verification != b.verification, F::verification);
    note(a.online != b.online, F::online);
    note(a.basket != b.basket, F::basket);
    note(a.customer != b.customer, F::customer);
    note(a.candidates != b.candidates || a.hasMoreCandidates != b.hasMoreCandidates ||
             a.lastQuery != b.lastQuery,
         F::candidates);
    note(a.lookup != b.lookup, F::lookup);
    note(a.busyCount != b.busyCount, F::lookupBusy);
    note(a.actionLock != b.actionLock, F::actionLock);
    note(a.discountInput != b.discountInput, F::discountInput);
    note(a.useReserved != b.useReserved, F::useReserved);
    note(a.manualName != b.manualName || a.manualPrice != b.manualPrice ||
             a.manualInvalid != b.manualInvalid,
         F::manualItem);
    note(a.offerCode != b.offerCode, F::offerCode);
    note(a.saleKey != b.saleKey || a.saleKeyUnresolved != b.saleKeyUnresolved, F::saleKey);
    note(a.savedSales != b.savedSales || a.queueCount != b.queueCount, F::savedSales);
    note(a.historyOpen != b.historyOpen || a.recoveryOpen != b.recoveryOpen ||
             a.historySales != b.historySales || a.historyLoading != b.historyLoading ||
             a.historyHasMore != b.historyHasMore || a.reversalTarget != b.reversalTarget ||
             a.reversalReason != b.reversalReason,
         F::history);
    note(a.pointsSheetOpen != b.pointsSheetOpen, F::pointsSheet);
    note(a.storageLocked != b.storageLocked, F::storageLocked);
    note(a.restored != b.restored, F::restored);
    note(a.appVersion != b.appVersion, F::appVersion);
    note(a.message != b.message, F::message);
    note(a.scannerStatus != b.scannerStatus || a.scannerRequestBusy != b.scannerRequestBusy,
         F::scannerStatus);
    return differ;
}

/// Watches a controller for the whole of a test: every field that changes is
/// announced with its flag in the same round, and a rule whose answer
/// changes is announced with one of the fields it says it reads, so a view
/// that redraws on those fields never shows a stale answer.
class ChangeAudit {
public:
    explicit ChangeAudit(const RegisterController& controller)
        : m_controller(controller)
        , m_seen(controller.state())
        , m_answers(answers(controller.state())) {}

    void announced(RegisterFields fields) {
        const RegisterState& now = m_controller.state();
        const RegisterFields unannounced = differingFields(m_seen, now) & ~fields;
        EXPECT_FALSE(unannounced) << "fields changed without their flag: 0x" << std::hex
                                  << unannounced.toInt();
        const std::vector<bool> answersNow = answers(now);
        const auto rules = rules::stateRules();
        for (std::size_t index = 0; index < rules.size(); ++index) {
            EXPECT_TRUE(answersNow[index] == m_answers[index] || (fields & rules[index].reads))
                << rules[index].name << " changed while none of the fields it reads did";
        }
        m_seen = now;
        m_answers = answersNow;
    }

    /// Nothing changed after the last announcement.
    void finish() const {
        const RegisterFields unannounced = differingFields(m_seen, m_controller.state());
        EXPECT_FALSE(unannounced) << "fields changed and never announced: 0x" << std::hex
                                  << unannounced.toInt();
    }

private:
    static std::vector<bool> answers(const RegisterState& state) {
        std::vector<bool> held;
        for (const rules::StateRule& rule : rules::stateRules())
            held.push_back(rule.holds(state));
        return held;
    }

    const RegisterController& m_controller;
    RegisterState m_seen;
    std::vector<bool> m_answers;
};

} // namespace revodivi::ui::testing
