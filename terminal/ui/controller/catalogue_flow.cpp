#include "terminal/ui/controller/catalogue_flow.h"

#include "core/detached_task.h"
#include "terminal/state/catalogue_cache.h"
#include "terminal/state/credential_access.h"
#include "terminal/ui/controller/demo_data.h"
#include "terminal/ui/controller/register_backend.h"
#include "terminal/ui/controller/register_services.h"
#include "terminal/ui/controller/register_writer.h"
#include "terminal/ui/text/register_texts.h"

#include <algorithm>

namespace revodivi::ui {

namespace {

using namespace std::chrono_literals;

constexpr auto kFirstRetry = 5000ms;
constexpr auto kLongestRetry = 120000ms;

/// The same paired register: what a stored record or a request was made for.
bool sameRegister(const backend::DeviceCredentials& a, const backend::DeviceCredentials& b) {
    return a.deviceId == b.deviceId && a.deviceToken == b.deviceToken &&
           a.merchantId == b.merchantId;
}

void showCatalogue(RegisterState& fields, std::optional<std::string> currency,
                   std::vector<domain::Product> products, domain::LoyaltyRule rule) {
    fields.currency = std::move(currency);
    fields.products = std::move(products);
    fields.rule = std::move(rule);
}

} // namespace

CatalogueFlow::CatalogueFlow(RegisterWriter& writer, const RegisterServices& services)
    : m_writer(writer)
    , m_services(services)
    , m_retryDelay(kFirstRetry) {}

CatalogueFlow::~CatalogueFlow() {
    cancelRetry();
}

QCoro::Task<> CatalogueFlow::refresh() {
    const std::uint64_t run = ++m_run;
    const bool retry = std::exchange(m_retryRunning, false);
    cancelRetry();
    const RegisterState& state = m_writer.state();
    RegisterState& fields = m_writer.fields();

    if (state.demoMode) {
        RegisterWriter::Batch batch(m_writer);
        showCatalogue(fields, "USD", sampleProducts(), sampleRule());
        fields.verification = Verification::Idle;
        m_writer.mark(RegisterFields(RegisterField::catalogue) | RegisterField::verification);
        co_return;
    }
    const auto* present = presentCredentials(state.credentials);
    if (present == nullptr) {
        RegisterWriter::Batch batch(m_writer);
        showCatalogue(fields, std::nullopt, {}, emptyRule());
        fields.verification = Verification::Idle;
        m_writer.mark(RegisterFields(RegisterField::catalogue) | RegisterField::verification);
        co_return;
    }
    const backend::DeviceCredentials credentials = *present;

    {
        RegisterWriter::Batch batch(m_writer);
        const std::optional<domain::BootstrapData> cached =
            m_services.catalogue.readCatalogueCache(credentials);
        if (cached) {
            showCatalogue(fields, cached->merchant.currency, cached->products, cached->rule);
            fields.merchantActive = cached->merchant.active;
        } else {
            showCatalogue(fields, std::nullopt, {}, emptyRule());
        }
        m_writer.mark(RegisterFields(RegisterField::catalogue) | RegisterField::merchantActive |
                      RegisterField::verification);

        if (!state.online) {
            if (!cached)
                m_writer.setMessage(TextKey::currencyUnavailable);
            fields.verification = Verification::Idle;
            co_return;
        }
        fields.verification = Verification::Checking;
    }
    const auto answer = co_await m_services.backend.fetchBootstrap(credentials);
    if (run != m_run)
        co_return;

    if (!answer) {
        // The cached values stay in force. A retry that fails again says
        // nothing new, so it never covers the message of a sale.
        RegisterWriter::Batch batch(m_writer);
        fields.verification = Verification::Failed;
        m_writer.mark(RegisterField::verification);
        if (!retry)
            m_writer.setMessage(TextKey::connectionError);
        scheduleRetry();
        co_return;
    }
    m_retryDelay = kFirstRetry;
    {
        RegisterWriter::Batch batch(m_writer);
        m_services.catalogue.writeCatalogueCache(credentials, *answer);
        showCatalogue(fields, answer->merchant.currency, answer->products, answer->rule);
        fields.merchantActive = answer->merchant.active;
        fields.merchantName = answer->merchant.name;
        fields.verification = Verification::Connected;
        m_writer.mark(RegisterFields(RegisterField::catalogue) | RegisterField::merchantActive |
                      RegisterField::merchantName | RegisterField::verification);
    }
    co_await storeMerchantName(run, credentials, answer->merchant.name);
}

QCoro::Task<> CatalogueFlow::storeMerchantName(std::uint64_t run,
                                               backend::DeviceCredentials askedFor,
                                               std::string name) {
    // Written only while this run is the latest and no flow holds the lock:
    // an unpairing holds it while it clears the stored credentials, so this
    // write never lands after theirs.
    const RegisterState& state = m_writer.state();
    const auto* current = presentCredentials(state.credentials);
    if (run != m_run || state.actionLock || current == nullptr ||
        !sameRegister(*current, askedFor) || current->merchantName == name)
        co_return;
    backend::DeviceCredentials renamed = *current;
    renamed.merchantName = std::move(name);
    const auto saved = co_await m_services.credentials.saveCredentials(renamed);
    // Kept in memory too, so the next refresh does not write it again; a
    // failure is ignored and tried at the next refresh.
    auto* stillPresent = std::get_if<backend::DeviceCredentials>(&m_writer.fields().credentials);
    if (saved && stillPresent != nullptr && sameRegister(*stillPresent, renamed)) {
        stillPresent->merchantName = renamed.merchantName;
        m_writer.mark(RegisterField::merchantName);
    }
}

void CatalogueFlow::dropPendingAnswer() {
    ++m_run;
    cancelRetry();
}

void CatalogueFlow::scheduleRetry() {
    const auto delay = m_retryDelay;
    m_retryDelay = std::min(m_retryDelay * 2, kLongestRetry);
    m_retry = m_services.scheduler.schedule(delay, [this] {
        m_retry.reset();
        m_retryRunning = true;
        core::launchDetached(refresh());
    });
}

void CatalogueFlow::cancelRetry() {
    if (m_retry)
        m_services.scheduler.cancel(*m_retry);
    m_retry.reset();
}

} // namespace revodivi::ui
