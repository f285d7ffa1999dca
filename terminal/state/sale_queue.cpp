#include "terminal/state/sale_queue.h"

#include "terminal/domain/redemption.h"

#include <QPromise>

namespace revodivi::state {

namespace {

constexpr auto kNeedsReview = "needs_review";
constexpr auto kWrongDevice = "wrong_device";
constexpr auto kDiscountUnconfirmed = "discount_unconfirmed";
constexpr auto kServerRejected = "server_rejected";

std::optional<std::string> textMember(const Json& sale, const char* name) {
    const auto found = sale.find(name);
    if (found == sale.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::string keyOf(const Json& sale) {
    return textMember(sale, "idempotencyKey").value_or(std::string());
}

/// Only the number 0 means no discount. Anything else, the text "500" or a
/// missing member included, counts as a discount: such a sale is never sent
/// in the background, where a discount could not be confirmed.
bool isDiscounted(const Json& sale) {
    const auto found = sale.find("discountMinor");
    return found == sale.end() || !found->is_number() || found->get<double>() != 0;
}

bool isHeld(const Json& sale) {
    return textMember(sale, "status") == kNeedsReview;
}

bool stampDiffers(const Json& sale, const char* member, const std::string& current) {
    const auto found = sale.find(member);
    return found != sale.end() && !found->is_null() && *found != current;
}

BackendError storeFailure(std::string text) {
    return BackendError{.code = {}, .message = std::move(text), .details = {}, .hint = {}};
}

} // namespace

/// One run of the engine for one key, shared by every call that arrives while
/// it is in progress.
struct SaleQueue::Run {
    bool checkingOnly = false;
    QPromise<void> finished;
    std::optional<ProcessResult> outcome;
};

const Json* findQueuedSale(const QueueDocument& queue, std::string_view key) {
    const auto found =
        std::ranges::find_if(queue, [&](const Json& sale) { return keyOf(sale) == key; });
    return found == queue.end() ? nullptr : &*found;
}

bool isServerRejection(const BackendError& failure) {
    const std::string_view code = failure.code;
    return code == "P0001" || code.starts_with("22") || code.starts_with("23") ||
           code.starts_with("28") || code.starts_with("42");
}

QCoro::Task<StoreResult<void>>
SaleQueue::mutate(std::function<QueueDocument(QueueDocument)> change) {
    return m_mutations.enqueue<StoreResult<void>>(
        [this, change = std::move(change)]() -> QCoro::Task<StoreResult<void>> {
            auto document = co_await m_store.load();
            if (!document)
                co_return std::unexpected(document.error());
            co_return co_await m_store.save(change(std::move(*document)));
        });
}

QCoro::Task<StoreResult<void>> SaleQueue::enqueue(Json sale, DeviceCredentials credentials) {
    return mutate([sale = std::move(sale), credentials](QueueDocument document) {
        const std::string key = keyOf(sale);
        if (std::ranges::any_of(document, [&](const Json& entry) { return keyOf(entry) == key; }))
            return document;
        Json stamped = sale;
        stamped["merchantId"] = credentials.merchantId;
        stamped["deviceId"] = credentials.deviceId;
        document.push_back(std::move(stamped));
        return document;
    });
}

QCoro::Task<StoreResult<void>> SaleQueue::acknowledge(std::string idempotencyKey) {
    return mutate([key = std::move(idempotencyKey)](QueueDocument document) {
        std::erase_if(document, [&](const Json& entry) { return keyOf(entry) == key; });
        return document;
    });
}

QCoro::Task<StoreResult<void>> SaleQueue::mark(std::string idempotencyKey, std::string reason) {
    return mutate(
        [key = std::move(idempotencyKey), reason = std::move(reason)](QueueDocument document) {
            for (Json& entry : document) {
                if (keyOf(entry) == key) {
                    entry["status"] = kNeedsReview;
                    entry["reviewReason"] = reason;
                }
            }
            return document;
        });
}

QCoro::Task<StoreResult<QueueDocument>> SaleQueue::list() {
    co_await m_mutations.drain();
    co_return co_await m_store.load();
}

QCoro::Task<SaleQueue::ProcessResult> SaleQueue::process(DeviceCredentials credentials, Json sale,
                                                         bool explicitRequest) {
    const std::string key = keyOf(sale);
    if (const auto existing = m_inFlight.find(key); existing != m_inFlight.end()) {
        const std::shared_ptr<Run> shared = existing->second;
        co_await shared->finished.future();
        const ProcessResult outcome = *shared->outcome;
        // The cashier's request does not settle for a background check that
        // found nothing: it sends the sale itself.
        if (explicitRequest && shared->checkingOnly && outcome && !*outcome)
            co_return co_await process(std::move(credentials), std::move(sale), true);
        co_return outcome;
    }

    auto current = std::make_shared<Run>();
    current->checkingOnly = isDiscounted(sale) && !explicitRequest;
    current->finished.start();
    m_inFlight.emplace(key, current);
    struct Unregister {
        SaleQueue* queue;
        std::string key;
        std::shared_ptr<Run> run;
        ~Unregister() {
            queue->m_inFlight.erase(key);
            if (!run->outcome)
                run->outcome = std::unexpected(std::string("The sale could not be processed"));
            run->finished.finish();
        }
    } unregister{this, key, current};

    ProcessResult outcome = co_await run(std::move(credentials), std::move(sale), explicitRequest,
                                         current->checkingOnly);
    // Returned as a local copy: the task's promise moves from any non-const
    // lvalue it is given, which would empty the outcome the sharers read.
    current->outcome = outcome;
    co_return outcome;
}

QCoro::Task<backend::BackendResult<std::optional<SaleResult>>>
SaleQueue::recordedResult(DeviceCredentials credentials, std::string idempotencyKey) {
    auto checked = co_await m_backend.check(std::move(credentials), std::move(idempotencyKey));
    co_return checked;
}

QCoro::Task<SaleQueue::ProcessResult> SaleQueue::run(DeviceCredentials credentials, Json sale,
                                                     bool explicitRequest, bool checkingOnly) {
    const std::string key = keyOf(sale);

    if (stampDiffers(sale, "merchantId", credentials.merchantId) ||
        stampDiffers(sale, "deviceId", credentials.deviceId)) {
        auto marked = co_await mark(key, kWrongDevice);
        if (!marked)
            co_return std::unexpected(marked.error());
        co_return std::optional<SaleResult>();
    }

    const bool held = isHeld(sale);
    if (held && !explicitRequest && !isDiscounted(sale))
        co_return std::optional<SaleResult>();

    if (!explicitRequest || held) {
        auto checked = co_await m_backend.check(credentials, key);
        if (!checked)
            co_return co_await settleFailure(sale, checked.error());
        if (*checked) {
            auto acknowledged = co_await acknowledge(key);
            if (!acknowledged)
                co_return co_await settleFailure(sale, storeFailure(acknowledged.error()));
            co_return *checked;
        }
        if (checkingOnly) {
            // Computed apart from the co_await: g++ 12 destroys temporaries of
            // a conditional expression inside an awaited call twice.
            std::string reason = textMember(sale, "reviewReason").value_or(std::string());
            if (!reason.starts_with("redemption_"))
                reason = kDiscountUnconfirmed;
            auto marked = co_await mark(key, std::move(reason));
            if (!marked)
                co_return co_await settleFailure(sale, storeFailure(marked.error()));
            co_return std::optional<SaleResult>();
        }
    }

    auto sent = co_await m_backend.send(credentials, sale);
    if (!sent)
        co_return co_await settleFailure(sale, sent.error());
    auto acknowledged = co_await acknowledge(key);
    if (!acknowledged)
        co_return co_await settleFailure(sale, storeFailure(acknowledged.error()));
    co_return std::optional<SaleResult>(*sent);
}

QCoro::Task<SaleQueue::ProcessResult> SaleQueue::settleFailure(const Json& sale,
                                                               BackendError failure) {
    std::optional<std::string> reason;
    if (isDiscounted(sale)) {
        const auto redemption = domain::redemptionReviewReason(failure);
        reason = redemption ? std::string(*redemption) : std::string(kDiscountUnconfirmed);
    } else if (isServerRejection(failure)) {
        reason = kServerRejected;
    }
    if (reason) {
        // A marking that cannot be written fails the run: the sale's state
        // would otherwise be lost from view.
        auto marked = co_await mark(keyOf(sale), *reason);
        if (!marked)
            co_return std::unexpected(marked.error());
    }
    co_return std::optional<SaleResult>();
}

QCoro::Task<StoreResult<QueueDocument>> SaleQueue::flush(DeviceCredentials credentials) {
    auto before = co_await list();
    if (!before)
        co_return before;
    for (Json& sale : *before) {
        auto processed = co_await process(credentials, std::move(sale));
        if (!processed)
            co_return std::unexpected(processed.error());
    }
    co_return co_await list();
}

} // namespace revodivi::state
