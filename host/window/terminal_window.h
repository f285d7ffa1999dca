#pragma once

#include <QWidget>

namespace revodivi::host {

/// The terminal's one window: frameless, always on top, with a translucent
/// background around a white rounded card that holds the interface.
class TerminalWindow : public QWidget {
    Q_OBJECT

public:
    explicit TerminalWindow(QWidget* parent = nullptr);

    /// Puts the interface's view inside the card, replacing the placeholder.
    void setContent(QWidget* content);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content = nullptr;
    bool m_paintsCard = true;
};

} // namespace revodivi::host
