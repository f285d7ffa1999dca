#pragma once

#include "terminal/ui/controller/register_field.h"
#include "terminal/ui/controller/register_state.h"
#include "terminal/ui/text/text_key.h"

#include <QString>

#include <functional>
#include <string>

namespace revodivi::ui {

/// Holds the register's fields for the controller and is how its flows
/// change them: a flow edits fields(), then marks what it changed. Every
/// mark outside a Batch is announced at once; inside one, the changes are
/// announced together when the outermost batch ends, and whatever the
/// announcement's reactions change is announced in a round of its own.
class RegisterWriter {
public:
    /// Told each round of changes, once.
    using Announce = std::function<void(RegisterFields fields)>;

    explicit RegisterWriter(Announce announce);

    RegisterWriter(const RegisterWriter&) = delete;
    RegisterWriter& operator=(const RegisterWriter&) = delete;

    [[nodiscard]] const RegisterState& state() const { return m_state; }
    /// The fields to change; mark() says which changed.
    [[nodiscard]] RegisterState& fields() { return m_state; }
    void mark(RegisterFields fields);

    /// Groups the changes made while it lives into one announcement.
    class Batch {
    public:
        explicit Batch(RegisterWriter& writer);
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();

    private:
        RegisterWriter& m_writer;
    };

    // Changes every flow makes.
    void setMessage(TextKey key);
    /// One finished text, kept in the locale it was made in.
    void setMessageText(QString text);
    void clearMessage();
    void setActionLock(bool held);
    /// A store could not be read or written: nothing is stored for the rest
    /// of this run, and the cashier is told.
    void lockStorage();
    /// Opens the offer panel with `code` (empty: one is to be typed); the
    /// look-up, the message and the points discount make way for it.
    void openOffer(std::string code);
    /// Ends the sale on screen as a checkout does: basket, customer, discount
    /// and the sale's key; the manual form and the look-up stay.
    void endSaleOnScreen();

private:
    void announcePending();

    RegisterState m_state;
    Announce m_announce;
    int m_batchDepth = 0;
    RegisterFields m_pending;
};

} // namespace revodivi::ui
