#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QWidget>

#include <string>
#include <unordered_map>

class QLabel;
class QVBoxLayout;

namespace revodivi::ui {

class BasketRow;
class ManualItemForm;
class RegisterController;
class SectionTitle;

/// The sale's items: the title with the item count, the manual amount
/// form, and one row per basket line (or the empty state). Rows are kept
/// per product id and redrawn in place, so a scan adds one row and leaves
/// the others alone.
class BasketSection : public QWidget {
    Q_OBJECT

public:
    explicit BasketSection(RegisterController& controller, QWidget* parent = nullptr);

    void redraw(RegisterFields fields);

    [[nodiscard]] ManualItemForm* manualForm() const { return m_form; }
    /// Every row widget made so far, removed ones included.
    [[nodiscard]] int rowsCreated() const { return m_rowsCreated; }

private:
    QWidget* buildEmptyState();
    void redrawRows();
    void bringIntoView(BasketRow* row);

    RegisterController& m_controller;
    SectionTitle* m_title = nullptr;
    QLabel* m_count = nullptr;
    ManualItemForm* m_form = nullptr;
    QWidget* m_empty = nullptr;
    QVBoxLayout* m_emptyColumn = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyBody = nullptr;
    QWidget* m_rowsBox = nullptr;
    QVBoxLayout* m_rows = nullptr;
    std::unordered_map<std::string, BasketRow*> m_rowById;
    int m_rowsCreated = 0;
};

} // namespace revodivi::ui
