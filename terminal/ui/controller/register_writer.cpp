#include "terminal/ui/controller/register_writer.h"

#include "terminal/ui/text/register_texts.h"

namespace revodivi::ui {

RegisterWriter::RegisterWriter(Announce announce)
    : m_announce(std::move(announce)) {}

RegisterWriter::Batch::Batch(RegisterWriter& writer)
    : m_writer(writer) {
    ++m_writer.m_batchDepth;
}

RegisterWriter::Batch::~Batch() {
    if (--m_writer.m_batchDepth == 0)
        m_writer.announcePending();
}

void RegisterWriter::mark(RegisterFields fields) {
    m_pending |= fields;
    if (m_batchDepth == 0)
        announcePending();
}

void RegisterWriter::announcePending() {
    // Reactions may change fields again; each round announces what it changed.
    while (m_pending) {
        const RegisterFields fields = m_pending;
        m_pending = {};
        ++m_batchDepth;
        m_announce(fields);
        --m_batchDepth;
    }
}

void RegisterWriter::setMessage(TextKey key) {
    setMessageText(text(m_state.locale, key));
}

void RegisterWriter::setMessageText(QString text) {
    m_state.message = std::move(text);
    mark(RegisterField::message);
}

void RegisterWriter::clearMessage() {
    if (!m_state.message)
        return;
    m_state.message.reset();
    mark(RegisterField::message);
}

void RegisterWriter::setActionLock(bool held) {
    if (m_state.actionLock == held)
        return;
    m_state.actionLock = held;
    mark(RegisterField::actionLock);
}

void RegisterWriter::lockStorage() {
    m_state.storageLocked = true;
    m_state.message = text(m_state.locale, TextKey::storageFailed);
    mark(RegisterFields(RegisterField::storageLocked) | RegisterField::message);
}

void RegisterWriter::openOffer(std::string code) {
    m_state.offerCode = std::move(code);
    m_state.lookup.clear();
    m_state.message.reset();
    m_state.discountInput.clear();
    m_state.useReserved = false;
    mark(RegisterFields(RegisterField::offerCode) | RegisterField::lookup | RegisterField::message |
         RegisterField::discountInput | RegisterField::useReserved);
}

void RegisterWriter::endSaleOnScreen() {
    m_state.basket.clear();
    m_state.customer.reset();
    m_state.discountInput.clear();
    m_state.useReserved = false;
    m_state.saleKey.reset();
    m_state.saleKeyUnresolved = false;
    mark(RegisterFields(RegisterField::basket) | RegisterField::customer |
         RegisterField::discountInput | RegisterField::useReserved | RegisterField::saleKey);
}

} // namespace revodivi::ui
