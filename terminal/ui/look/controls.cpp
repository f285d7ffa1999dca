#include "terminal/ui/look/controls.h"

#include "terminal/ui/look/spinner.h"
#include "terminal/ui/look/style_sheet.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace revodivi::ui::look {

void nameAndStyle(QWidget* widget, const char* objectName, const char* styleClass) {
    if (objectName != nullptr)
        widget->setObjectName(QString::fromLatin1(objectName));
    if (styleClass != nullptr)
        setStyleClass(widget, styleClass);
}

QToolButton* iconButton(QWidget* parent, const char* objectName, const char* styleClass,
                        IconName icon, QColor tint) {
    auto* made = button<QToolButton>(parent, objectName, styleClass);
    made->setIcon(look::icon(icon, tint));
    return made;
}

Spinner* buttonSpinner(QPushButton* button) {
    auto* face = new QHBoxLayout(button);
    face->setContentsMargins(12, 0, 12, 0);
    auto* spinner = new Spinner(button, 14);
    spinner->setColor(Qt::white);
    spinner->hide();
    face->addWidget(spinner, 0, Qt::AlignVCenter);
    face->addStretch(1);
    return spinner;
}

QLabel* centredLabel(QWidget* parent, const char* objectName, const char* styleClass,
                     std::optional<int> fixedWidth) {
    QLabel* label = plainLabel(parent, objectName, styleClass, Wrap::Words);
    label->setAlignment(Qt::AlignHCenter);
    if (fixedWidth)
        label->setFixedWidth(*fixedWidth);
    return label;
}

QHBoxLayout* centredRow(QWidget* widget) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(widget);
    row->addStretch(1);
    return row;
}

} // namespace revodivi::ui::look
