#pragma once

#include "terminal/ui/text/locale.h"

#include <QFont>
#include <QLabel>

namespace revodivi::ui {

/// A section's title: the table's text drawn in small spaced capitals in
/// Latin script and plainly in Arabic. The text itself, and so the name
/// assistive technology reads, stays as the table has it.
///
/// The application's style sheet puts back the font a widget had when it
/// was first styled whenever it styles it again (a language switch, a new
/// parent), so the title keeps its own font and takes it back.
class SectionTitle : public QLabel {
    Q_OBJECT

public:
    explicit SectionTitle(QWidget* parent = nullptr);

    void setTitle(Locale locale, const QString& title);

protected:
    void changeEvent(QEvent* event) override;

private:
    QFont m_font;
    bool m_applying = false;
};

} // namespace revodivi::ui
