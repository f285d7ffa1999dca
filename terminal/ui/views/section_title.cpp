#include "terminal/ui/views/section_title.h"

#include "terminal/ui/look/fonts.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/views/view_support.h"

#include <QEvent>

namespace revodivi::ui {

SectionTitle::SectionTitle(QWidget* parent)
    : QLabel(parent) {
    look::makePlain(this);
    look::setStyleClass(this, "section-title");
}

void SectionTitle::setTitle(Locale locale, const QString& title) {
    const bool arabic = locale == Locale::Ar;
    m_font = look::sectionTitleFont(arabic ? look::Script::Arabic : look::Script::Latin);
    // Arabic has no capitals.
    if (!arabic)
        m_font.setCapitalization(QFont::AllUppercase);
    setFont(m_font);
    setLabelText(this, title);
}

void SectionTitle::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() != QEvent::FontChange || m_applying || m_font.resolveMask() == 0)
        return;
    if (font() == m_font && font().families() == m_font.families())
        return;
    m_applying = true;
    setFont(m_font);
    m_applying = false;
}

} // namespace revodivi::ui
