#pragma once

#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/plain_text.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>

#include <optional>
#include <type_traits>

class QHBoxLayout;
class QToolButton;

namespace revodivi::ui::look {

class Spinner;

// The register's small controls, made one way. The object names are what
// the end-to-end tests and the screenshots find a control by; the style
// class is what the style sheet draws it by. A label made here shows its
// text as written (see plainLabel), whatever the widget type.

/// Gives `widget` its object name and style class; none where null.
void nameAndStyle(QWidget* widget, const char* objectName, const char* styleClass);

/// A new `W` under `parent`, named and styled. A label among them shows its
/// text as written.
template <typename W>
[[nodiscard]] W* styled(QWidget* parent, const char* objectName, const char* styleClass) {
    auto* widget = new W(parent);
    if constexpr (std::is_base_of_v<QLabel, W>)
        makePlain(widget);
    nameAndStyle(widget, objectName, styleClass);
    return widget;
}

/// A button with the pointing hand every button of the register shows. Its
/// text and accessible name come later, together (setButtonText).
template <typename Button = QPushButton>
[[nodiscard]] Button* button(QWidget* parent, const char* objectName, const char* styleClass) {
    auto* made = styled<Button>(parent, objectName, styleClass);
    made->setCursor(Qt::PointingHandCursor);
    return made;
}

/// An icon-only button in `tint`, with the pointing hand. It has no text:
/// its title (tooltip and accessible name) comes later (setButtonTitle).
[[nodiscard]] QToolButton* iconButton(QWidget* parent, const char* objectName,
                                      const char* styleClass, IconName icon, QColor tint);

/// A white spinner at the leading end of a primary button's face, hidden
/// until the button's work runs.
[[nodiscard]] Spinner* buttonSpinner(QPushButton* button);

/// A label whose lines wrap at words and sit in the middle of its width.
/// Given a width, the label keeps it: a wrapping label takes the width it
/// is given, not its maximum.
[[nodiscard]] QLabel* centredLabel(QWidget* parent, const char* objectName, const char* styleClass,
                                   std::optional<int> fixedWidth = std::nullopt);

/// A row that holds `widget` in the middle of the column, between two
/// stretches. Not through the layout's alignment: an aligned item gets its
/// size hint, and a wrapping label's hint need not fit its text once the
/// font changes.
[[nodiscard]] QHBoxLayout* centredRow(QWidget* widget);

} // namespace revodivi::ui::look
