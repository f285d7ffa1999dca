#include "terminal/ui/views/candidate_list.h"

#include "core/detached_task.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/views/elided_label.h"
#include "terminal/ui/views/view_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace revodivi::ui {

namespace {

constexpr RegisterFields kListFields =
    RegisterFields(RegisterField::candidates) | RegisterField::locale | RegisterField::lookupBusy;

} // namespace

CandidateList::CandidateList(RegisterController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("candidateList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    m_buttons = new QVBoxLayout();
    m_buttons->setSpacing(5);
    column->addLayout(m_buttons);
    m_loadMore = look::button(this, "loadMore", "link-button");
    column->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    connect(m_loadMore, &QPushButton::clicked, this,
            [this] { core::launchDetached(m_controller.entries().loadMoreCustomers()); });
    redraw(kListFields);
}

QPushButton* CandidateList::candidateButton(std::size_t index) {
    while (m_candidates.size() <= index) {
        QPushButton* button = look::button(this, "candidate", "candidate-button");
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(10, 0, 10, 0);
        row->setSpacing(8);
        auto* name = look::styled<ElidedLabel>(button, "candidateName", "row-name");
        QLabel* phone = look::plainLabel(button, "candidatePhone", "muted");
        for (QLabel* label : {static_cast<QLabel*>(name), phone})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(name, 1);
        row->addWidget(phone);
        const std::size_t position = m_candidates.size();
        connect(button, &QPushButton::clicked, this, [this, position] {
            const auto& candidates = m_controller.state().candidates;
            if (position < candidates.size())
                m_controller.entries().selectCustomer(domain::Customer(candidates[position]));
        });
        m_buttons->addWidget(button);
        m_candidates.push_back(button);
    }
    return m_candidates[index];
}

void CandidateList::redraw(RegisterFields fields) {
    if (!(fields & kListFields))
        return;
    const RegisterState& state = m_controller.state();
    if (fields & RegisterField::candidates) {
        const auto& candidates = state.candidates;
        for (std::size_t index = 0; index < candidates.size(); ++index) {
            QPushButton* button = candidateButton(index);
            const QString name = QString::fromStdString(candidates[index].name);
            const QString phone = QString::fromStdString(candidates[index].maskedPhone);
            button->findChild<ElidedLabel*>(QStringLiteral("candidateName"))->setText(name);
            look::setPlainText(button->findChild<QLabel*>(QStringLiteral("candidatePhone")), phone);
            button->setAccessibleName(phone.isEmpty() ? name : name + u' ' + phone);
            button->show();
        }
        for (std::size_t index = candidates.size(); index < m_candidates.size(); ++index)
            m_candidates[index]->hide();
        setVisible(!candidates.empty());
    }
    if (fields & RegisterField::locale)
        setButtonText(m_loadMore, text(state.locale, TextKey::loadMore));
    m_loadMore->setVisible(state.hasMoreCandidates);
    m_loadMore->setEnabled(m_controller.canLoadMoreCustomers());
}

} // namespace revodivi::ui
