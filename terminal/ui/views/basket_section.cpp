#include "terminal/ui/views/basket_section.h"

#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/views/basket_row.h"
#include "terminal/ui/views/manual_item_form.h"
#include "terminal/ui/views/sale_view_support.h"
#include "terminal/ui/views/section_title.h"
#include "terminal/ui/views/view_support.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <unordered_set>

namespace revodivi::ui {

namespace {

/// Room kept under a line scrolled into view.
constexpr int kScrollMargin = 12;

constexpr QSize kEmptyIconSize{22, 22};

constexpr RegisterFields kSectionFields =
    RegisterFields(RegisterField::locale) | RegisterField::basket;

} // namespace

BasketSection::BasketSection(RegisterController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("basketSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(7);
    m_title = new SectionTitle(this);
    m_title->setObjectName(QStringLiteral("itemsTitle"));
    m_count = look::plainLabel(this, "itemsCount", "count-badge");
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_count, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    m_form = new ManualItemForm(controller, this);
    column->addWidget(m_form);
    column->addWidget(buildEmptyState());

    m_rowsBox = new QWidget(this);
    m_rowsBox->setObjectName(QStringLiteral("basketRows"));
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // Every line keeps its own height. A line added or removed reaches the
    // layouts above one event after another; until then the box grows at
    // once to hold every line (the minimum constraint) and a surplus stays
    // below the last line (the stretch), so no line is squeezed or
    // stretched into the old height and repainted for it. Growing, the box
    // and this section repaint only the strip they gain.
    m_rows->setSizeConstraint(QLayout::SetMinimumSize);
    m_rows->addStretch(1);
    m_rowsBox->setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_StaticContents);
    column->addWidget(m_rowsBox);
    redraw(kSectionFields);
}

QWidget* BasketSection::buildEmptyState() {
    m_empty = new QFrame(this);
    m_empty->setObjectName(QStringLiteral("basketEmpty"));
    look::setStyleClass(m_empty, "empty-state");
    auto* column = new QVBoxLayout(m_empty);
    m_emptyColumn = column;
    QLabel* icon = look::plainLabel(m_empty, "emptyIcon");
    icon->setPixmap(look::iconPixmap(look::IconName::ScanBarcode, look::kMutedText, kEmptyIconSize,
                                     devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_emptyTitle = look::plainLabel(m_empty, "emptyTitle", "value");
    m_emptyTitle->setAlignment(Qt::AlignHCenter);
    m_emptyBody = look::plainLabel(m_empty, "emptyBody", "muted small", look::Wrap::Words);
    m_emptyBody->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_emptyTitle);
    column->addWidget(m_emptyBody);
    return m_empty;
}

void BasketSection::redraw(RegisterFields fields) {
    m_form->redraw(fields);
    if (!(fields & kSectionFields))
        return;
    const RegisterState& state = m_controller.state();
    const Locale locale = state.locale;
    if (fields & RegisterField::locale) {
        m_title->setTitle(locale, text(locale, TextKey::items));
        const int room = verticalRoom(locale, 14, 8);
        m_emptyColumn->setContentsMargins(12, room, 12, room);
        m_emptyColumn->setSpacing(verticalRoom(locale, 4, 1));
        setLabelText(m_emptyTitle, text(locale, TextKey::emptyTitle));
        setLabelText(m_emptyBody, text(locale, TextKey::emptyBody));
    }
    std::int64_t count = 0;
    for (const domain::BasketLine& line : state.basket)
        count += domain::toSafeInteger(line.quantity).value_or(0);
    setLabelTextIfChanged(m_count, asciiNumber(count));
    m_empty->setVisible(state.basket.empty());
    m_rowsBox->setVisible(!state.basket.empty());
    redrawRows();
}

void BasketSection::redrawRows() {
    const RegisterState& state = m_controller.state();
    std::unordered_set<std::string> present;
    present.reserve(state.basket.size());
    for (const domain::BasketLine& line : state.basket)
        present.insert(line.product.id);
    for (auto it = m_rowById.begin(); it != m_rowById.end();) {
        if (present.contains(it->first)) {
            ++it;
            continue;
        }
        // Later: the click that removed the line may still be running in it.
        m_rows->removeWidget(it->second);
        it->second->hide();
        it->second->deleteLater();
        it = m_rowById.erase(it);
    }

    BasketRow* added = nullptr;
    for (std::size_t index = 0; index < state.basket.size(); ++index) {
        const domain::BasketLine& line = state.basket[index];
        BasketRow*& row = m_rowById[line.product.id];
        if (row == nullptr) {
            row = new BasketRow(m_controller, line.product.id, m_rowsBox);
            row->show();
            ++m_rowsCreated;
            added = row;
        }
        row->setLine(line, state.locale);
        const int position = static_cast<int>(index);
        QLayoutItem* item = m_rows->itemAt(position);
        if (item == nullptr || item->widget() != row) {
            m_rows->removeWidget(row);
            m_rows->insertWidget(position, row);
        }
        // The first row needs no rule above it.
        look::setStyleProperty(row, "first",
                               position == 0 ? QStringLiteral("true") : QStringLiteral("false"));
    }
    if (added != nullptr)
        bringIntoView(added);
}

void BasketSection::bringIntoView(BasketRow* row) {
    // The cashier looks up to see what was just scanned; with a long basket
    // that line is below the fold. Once the layout has placed it.
    QWidget* ancestor = parentWidget();
    while (ancestor != nullptr && qobject_cast<QScrollArea*>(ancestor) == nullptr)
        ancestor = ancestor->parentWidget();
    auto* scroll = qobject_cast<QScrollArea*>(ancestor);
    if (scroll == nullptr)
        return;
    QTimer::singleShot(0, scroll, [scroll, shown = QPointer<BasketRow>(row)] {
        if (shown != nullptr)
            scroll->ensureWidgetVisible(shown, 0, kScrollMargin);
    });
}

} // namespace revodivi::ui
