#include "terminal/ui/views/wrapping_button.h"

#include "terminal/ui/look/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>

namespace revodivi::ui {

namespace {

constexpr int kMinimumHeight = 23;

} // namespace

WrappingButton::WrappingButton(QWidget* parent)
    : QPushButton(parent)
    , m_label(look::plainLabel(this, nullptr, nullptr, look::Wrap::Words)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_label);
}

void WrappingButton::setLabel(const QString& text) {
    m_label->setText(text);
    setAccessibleName(text);
    updateGeometry();
}

QString WrappingButton::label() const {
    return m_label->text();
}

QSize WrappingButton::sizeHint() const {
    // Not QPushButton's hints: they ask sizeHint() again.
    return layout()->sizeHint().expandedTo(QSize(0, kMinimumHeight));
}

QSize WrappingButton::minimumSizeHint() const {
    return layout()->minimumSize().expandedTo(QSize(0, kMinimumHeight));
}

} // namespace revodivi::ui
