#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QWidget>

#include <vector>

class QPushButton;
class QVBoxLayout;

namespace revodivi::ui {

class RegisterController;

/// The customers a search found, one button each in search order, and the
/// button that asks for the next page. The buttons are kept and refilled
/// as the results change.
class CandidateList : public QWidget {
    Q_OBJECT

public:
    explicit CandidateList(RegisterController& controller, QWidget* parent = nullptr);

    void redraw(RegisterFields fields);

private:
    [[nodiscard]] QPushButton* candidateButton(std::size_t index);

    RegisterController& m_controller;
    QVBoxLayout* m_buttons = nullptr;
    std::vector<QPushButton*> m_candidates;
    QPushButton* m_loadMore = nullptr;
};

} // namespace revodivi::ui
