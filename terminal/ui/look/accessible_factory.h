#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QObject>

namespace revodivi::ui::look {

/// Has the accessibility layer describe every `Widget` (and every widget
/// derived from it) through `Accessible`, an interface made from a
/// `Widget*`. Qt asks its factories by class name, the object's own first
/// and then its bases', so a factory answers for one class only. The
/// widget's constructor calls this; only the first call installs anything.
template <typename Widget, typename Accessible> void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(
            [](const QString& className, QObject* object) -> QAccessibleInterface* {
                if (className != QLatin1String(Widget::staticMetaObject.className()))
                    return nullptr;
                auto* widget = qobject_cast<Widget*>(object);
                return widget != nullptr ? new Accessible(widget) : nullptr;
            });
        return true;
    }();
    (void)installed;
}

} // namespace revodivi::ui::look
