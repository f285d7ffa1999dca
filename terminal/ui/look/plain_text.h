#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace revodivi::ui::look {

/// Whether a label breaks a text too long for its width over lines.
enum class Wrap : bool { None, Words };

/// A label that shows its text as written. Qt reads a label's text that
/// looks like markup as markup, and the register shows names, titles and
/// messages that come from the backend, the stores and the cashier: a `<b>`
/// in a customer's name would change the layout, an `<img>` would load a
/// local file. Every label of the register, pictures included, is made here
/// or passed through makePlain(). No object name or style class when null.
[[nodiscard]] QLabel* plainLabel(QWidget* parent, const char* objectName = nullptr,
                                 const char* styleClass = nullptr, Wrap wrap = Wrap::None);

/// Makes a label built elsewhere (a subclass's own constructor, a widget
/// that holds one) show its text as written.
void makePlain(QLabel* label);

/// Shows `text` as written, whatever the label's format was.
void setPlainText(QLabel* label, const QString& text);

/// A tooltip that shows `text` as written. Qt reads a tooltip that looks
/// like markup as markup, and a tooltip has no plain format: such a text is
/// turned into markup that shows it character for character, spaces and
/// line breaks kept. Any other text comes back unchanged.
[[nodiscard]] QString plainToolTip(const QString& text);

/// Sets plainToolTip(text) as the widget's tooltip.
void setPlainToolTip(QWidget* widget, const QString& text);

} // namespace revodivi::ui::look
