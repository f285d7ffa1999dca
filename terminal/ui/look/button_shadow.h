#pragma once

class QAbstractButton;

namespace revodivi::ui::look {

/// The primary button's soft red shadow, shown only while the button is
/// enabled. It falls outside the button: leave a few pixels of margin
/// below it in the layout.
void addPrimaryButtonShadow(QAbstractButton* button);

} // namespace revodivi::ui::look
