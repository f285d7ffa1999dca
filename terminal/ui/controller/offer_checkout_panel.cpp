#include "terminal/ui/controller/offer_checkout_panel.h"

#include "core/detached_task.h"
#include "terminal/domain/json_fields.h"
#include "terminal/domain/json_number.h"
#include "terminal/domain/money_format.h"
#include "terminal/domain/offer_code.h"
#include "terminal/domain/offer_text.h"
#include "terminal/state/offer_attempt_store.h"
#include "terminal/ui/text/register_texts.h"

namespace revodivi::ui {

namespace {

using namespace std::chrono_literals;

/// Typing a code is looked up once the cashier pauses.
constexpr auto kInspectionPause = 200ms;
/// Amounts and basket changes are previewed once they settle.
constexpr auto kPreviewPause = 350ms;

std::optional<OfferPreview> readPreview(const state::Json& answer) {
    if (!answer.is_object())
        return std::nullopt;
    const auto number = [&](const char* name) -> domain::JsonNumber {
        const auto found = answer.find(name);
        return found != answer.end() && found->is_number() ? found->get<double>() : 0;
    };
    return OfferPreview{.currency = domain::readText(answer, "currency"),
                        .discount_minor = number("discount_minor"),
                        .net_minor = number("net_minor")};
}

} // namespace

OfferCheckoutPanel::OfferCheckoutPanel(const RegisterState& registerState, Seams seams, Hooks hooks,
                                       QObject* parent)
    : QObject(parent)
    , m_register(registerState)
    , m_seams(seams)
    , m_hooks(std::move(hooks))
    , m_rules(m_register, m_state)
    , m_confirmation(m_register, m_state, m_rules, m_seams, m_hooks,
                     OfferConfirmation::Panel{.rerun = [this] { rerunChanged(); },
                                              .changed = [this] { emit changed(); }}) {
    m_state.codeText = QString::fromStdString(m_register.offerCode.value_or(std::string()));
}

OfferCheckoutPanel::~OfferCheckoutPanel() {
    *m_alive = false;
    cancelTimer(m_inspectionTimer);
    cancelTimer(m_previewTimer);
}

void OfferCheckoutPanel::open() {
    rerunChanged();
}

void OfferCheckoutPanel::registerChanged(RegisterFields fields) {
    constexpr RegisterFields kInputs =
        RegisterFields(RegisterField::basket) | RegisterField::customer | RegisterField::online |
        RegisterField::credentials | RegisterField::catalogue | RegisterField::locale |
        RegisterField::lookupBusy | RegisterField::actionLock;
    if (!(fields & kInputs))
        return;
    rerunChanged();
    emit changed();
}

QString OfferCheckoutPanel::inspectionKey() const {
    const auto* device = m_rules.credentials();
    const state::Json key = state::Json::array(
        {m_state.codeText.toStdString(),
         m_state.activeAttempt ? m_state.activeAttempt->id : std::string(), m_register.online,
         device ? device->deviceId : std::string(), device ? device->deviceToken : std::string(),
         m_register.currency.value_or(std::string()),
         m_rules.selectedCustomerId() ? state::Json(*m_rules.selectedCustomerId())
                                      : state::Json(nullptr),
         m_state.retryCount, m_rules.localeWord()});
    return QString::fromStdString(key.dump());
}

QString OfferCheckoutPanel::previewKey() const {
    const state::Json key = state::Json::array(
        {m_rules.fingerprint().toStdString(), m_register.online, m_rules.customerMatches(),
         m_state.activeAttempt ? m_state.activeAttempt->id : std::string(), m_state.retryCount});
    return QString::fromStdString(key.dump());
}

void OfferCheckoutPanel::rerunChanged() {
    const QString loadKey =
        QString::number(m_state.retryCount) + u'|' + QString::fromStdString(m_rules.localeWord());
    if (loadKey != m_lastLoadKey) {
        m_lastLoadKey = loadKey;
        core::launchDetached(loadAttempts(m_alive));
    }
    const QString inspection = inspectionKey();
    if (inspection != m_lastInspectionKey) {
        m_lastInspectionKey = inspection;
        startInspection();
    }
    const QString previewed = previewKey();
    if (previewed != m_lastPreviewKey) {
        m_lastPreviewKey = previewed;
        startPreview();
    }
}

QCoro::Task<> OfferCheckoutPanel::loadAttempts(std::shared_ptr<bool> alive) {
    const std::uint64_t run = ++m_loadRun;
    m_state.attemptsLoaded = false;
    const auto loaded = co_await m_seams.attempts.loadAttempts();
    if (!*alive || run != m_loadRun)
        co_return;
    if (loaded) {
        m_state.savedAttempts = *loaded;
        m_state.attemptsLoaded = true;
        m_state.storageError.reset();
    } else {
        m_state.storageError = text(m_register.locale, domain::OfferText::storage);
    }
    emit changed();
}

void OfferCheckoutPanel::cancelTimer(std::optional<core::Scheduler::TimerId>& timer) {
    if (timer)
        m_seams.scheduler.cancel(*timer);
    timer.reset();
}

void OfferCheckoutPanel::startInspection() {
    // The older run's start and answer are dropped.
    const std::uint64_t run = ++m_inspectionRun;
    cancelTimer(m_inspectionTimer);
    m_state.details.reset();
    m_state.preview.reset();
    m_state.inspecting = false;
    // An error shown before stays.
    if (m_state.activeAttempt || !m_register.online ||
        !domain::isOfferCode(m_state.codeText.toStdString())) {
        emit changed();
        return;
    }
    m_state.inspecting = true;
    m_state.error.reset();
    m_inspectionTimer = m_seams.scheduler.schedule(kInspectionPause, [this, run] {
        m_inspectionTimer.reset();
        core::launchDetached(inspect(run, m_alive));
    });
    emit changed();
}

QCoro::Task<> OfferCheckoutPanel::inspect(std::uint64_t run, std::shared_ptr<bool> alive) {
    const auto* device = m_rules.credentials();
    std::optional<backend::BackendError> failure;
    std::optional<domain::OfferDetails> details;
    if (device == nullptr) {
        failure = backend::checkFailure(state::kOfferUnavailable);
    } else {
        state::Json parameters = state::Json::object();
        parameters["p_offer_code"] = domain::normalizeOfferCode(m_state.codeText.toStdString());
        const auto answer = co_await m_seams.backend.callOfferProcedure(
            *device, backend::OfferProcedure::Inspect, std::move(parameters));
        if (!*alive || run != m_inspectionRun)
            co_return;
        // An offer in another currency, or of nobody, is no offer here.
        if (!answer) {
            failure = answer.error();
        } else {
            try {
                details = answer->json.get<domain::OfferDetails>();
            } catch (const std::exception&) {
                details.reset();
            }
            if (!details || details->currency != m_register.currency || !details->customer ||
                details->customer->id.empty()) {
                details.reset();
                failure = backend::checkFailure(state::kOfferUnavailable);
            }
        }
    }
    if (details) {
        m_state.details = std::move(details);
        if (!m_rules.customerMatches()) {
            const bool noted =
                m_rules.selectedCustomerId() && m_rules.selectedCustomerId()->empty();
            m_state.error = text(m_register.locale, noted ? domain::OfferText::unresolvedCustomer
                                                          : domain::OfferText::customerMismatch);
        }
    } else if (failure) {
        m_state.error = m_rules.failureText(*failure);
    }
    m_state.inspecting = false;
    rerunChanged();
    emit changed();
}

void OfferCheckoutPanel::startPreview() {
    const std::uint64_t run = ++m_previewRun;
    cancelTimer(m_previewTimer);
    m_state.preview.reset();
    m_state.previewing = false;
    if (!m_rules.request() || !m_register.online || !m_rules.customerMatches() ||
        m_state.activeAttempt) {
        emit changed();
        return;
    }
    m_state.previewing = true;
    m_state.error.reset();
    const QString asked = m_rules.fingerprint();
    m_previewTimer = m_seams.scheduler.schedule(kPreviewPause, [this, run, asked] {
        m_previewTimer.reset();
        core::launchDetached(preview(run, asked, m_alive));
    });
    emit changed();
}

QCoro::Task<> OfferCheckoutPanel::preview(std::uint64_t run, QString fingerprint,
                                          std::shared_ptr<bool> alive) {
    const auto* device = m_rules.credentials();
    const std::optional<domain::OfferRequest> asked = m_rules.request();
    if (device == nullptr || !asked)
        co_return;
    const auto answer = co_await m_seams.backend.callOfferProcedure(
        *device, backend::OfferProcedure::Preview, state::Json(*asked));
    if (!*alive || run != m_previewRun)
        co_return;
    std::optional<OfferPreview> previewed = answer ? readPreview(answer->json) : std::nullopt;
    if (answer && (!previewed || previewed->currency != m_register.currency)) {
        m_state.error = m_rules.failureText(backend::checkFailure(state::kOfferUnavailable));
    } else if (!answer) {
        m_state.error = m_rules.failureText(answer.error());
    } else {
        m_state.preview = std::move(previewed);
        m_state.previewFingerprint = std::move(fingerprint);
    }
    m_state.previewing = false;
    emit changed();
}

void OfferCheckoutPanel::setCodeText(const QString& text) {
    m_state.codeText = text;
    rerunChanged();
    emit changed();
}

void OfferCheckoutPanel::setPartOnly(bool partOnly) {
    m_state.partOnly = partOnly;
    const std::string currency = m_register.currency.value_or(std::string());
    try {
        m_state.eligibleText =
            QString::fromStdString(domain::formatFixedDecimal(m_rules.displayTotal(), currency));
    } catch (const std::exception&) {
        m_state.eligibleText.clear();
    }
    rerunChanged();
    emit changed();
}

void OfferCheckoutPanel::setEligibleText(const QString& text) {
    m_state.eligibleText = text;
    rerunChanged();
    emit changed();
}

void OfferCheckoutPanel::setFreeItemText(const QString& text) {
    m_state.freeItemText = text;
    rerunChanged();
    emit changed();
}

void OfferCheckoutPanel::remove() {
    if (!m_rules.canRemove())
        return;
    m_hooks.close();
}

} // namespace revodivi::ui
