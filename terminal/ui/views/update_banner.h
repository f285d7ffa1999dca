#pragma once

#include "terminal/ui/text/locale.h"
#include "terminal/updates/update_state.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace revodivi::ui {

namespace look {
class Spinner;
} // namespace look

/// The line under the header that tells the cashier about an update: what
/// is happening, and the install or retry button when there is something to
/// do. Hidden while there is nothing to say (idle, current). Assistive
/// technology hears it as an alert on error and as a status otherwise. Its
/// direction follows the application's.
class UpdateBanner : public QFrame {
    Q_OBJECT

public:
    explicit UpdateBanner(QWidget* parent = nullptr);

    void setUpdateState(const updates::UpdateState& state);
    void setLocale(Locale locale);
    /// The register's gate: while false the install button is disabled and
    /// a note says what to finish first.
    void setCanInstall(bool canInstall);

    [[nodiscard]] const updates::UpdateState& updateState() const { return m_state; }

signals:
    /// The retry button: an unforced check.
    void retryRequested();
    /// The install button.
    void installRequested();

private:
    void redraw();
    void announce();

    updates::UpdateState m_state;
    Locale m_locale = Locale::En;
    bool m_canInstall = false;

    look::Spinner* m_spinner;
    QLabel* m_text;
    QLabel* m_waitNote;
    QPushButton* m_install;
    QPushButton* m_retry;

    /// What was last announced: the kind, version and gate, not the percent,
    /// which would read out every chunk.
    QString m_announced;
};

} // namespace revodivi::ui
