#include "terminal/ui/look/style_sheet.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <array>
#include <utility>

namespace revodivi::ui::look {

namespace {

// Sizes are logical pixels; widths and heights count the content only, so
// padding and border come on top (an 84 wide strip action is 92 in all).
// Colours are @names@ filled in from palette.h.
constexpr auto kRules = R"qss(
QAbstractButton[class~="primary-button"] {
    min-height: 33px;
    padding: 0 14px;
    border: 2px solid transparent;
    border-radius: 11px;
    color: @card@;
    font-size: 14px;
    font-weight: 700;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @brand@, stop:1 @brandDark@);
}
QAbstractButton[class~="primary-button"]:hover {
    background: @brand@;
}
QAbstractButton[class~="primary-button"]:pressed {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @brandDark@, stop:1 @brandDeep@);
}
QAbstractButton[class~="primary-button"]:focus {
    border-color: rgba(255, 255, 255, 150);
}
QAbstractButton[class~="primary-button"]:disabled {
    color: @disabledText@;
    background: @disabledGround@;
    border-color: transparent;
}

QAbstractButton[class~="secondary-button"] {
    min-height: 29px;
    padding: 0 10px;
    border: 1px solid @controlBorder@;
    border-radius: 10px;
    color: @body@;
    font-size: 12px;
    font-weight: 600;
    background: @card@;
}
QAbstractButton[class~="action-button"] {
    padding: 0 4px;
    font-size: 11px;
}
QAbstractButton[class~="secondary-button"]:hover {
    background: @softBrand@;
    border-color: @errorBorder@;
}
QAbstractButton[class~="secondary-button"]:pressed {
    background: @errorGround@;
}
QAbstractButton[class~="secondary-button"]:focus {
    border-color: @brand@;
}
QAbstractButton[class~="secondary-button"]:disabled {
    color: @disabledText@;
    background: @neutralGround@;
    border-color: @border@;
}

QAbstractButton[class~="icon-button"] {
    min-width: 29px;
    max-width: 29px;
    min-height: 29px;
    max-height: 29px;
    padding: 0;
    border: none;
    border-radius: 9px;
    background: transparent;
    qproperty-iconSize: 16px 16px;
}
QAbstractButton[class~="icon-button"]:hover,
QAbstractButton[class~="icon-button"]:focus {
    background: @hover@;
}
QAbstractButton[class~="icon-button"]:pressed {
    background: @softBrand@;
}
QAbstractButton[class~="icon-button"]:disabled {
    background: transparent;
}

QAbstractButton[class~="link-button"] {
    padding: 4px 6px;
    border: none;
    background: transparent;
    color: @brand@;
    font-size: 12px;
    font-weight: 700;
}
QAbstractButton[class~="link-button"]:hover,
QAbstractButton[class~="link-button"]:focus {
    text-decoration: underline;
}
QAbstractButton[class~="link-button"]:disabled {
    color: @disabledText@;
}

QAbstractButton[class~="strip-action"] {
    max-width: 84px;
    min-height: 23px;
    padding: 0 3px;
    border: 1px solid @controlBorder@;
    border-radius: 8px;
    background: rgba(255, 255, 255, 210);
    font-size: 12px;
    font-weight: 700;
}
QAbstractButton[class~="strip-action"]:hover,
QAbstractButton[class~="strip-action"]:focus {
    background: @card@;
}
QAbstractButton[class~="strip-action"]:disabled {
    color: @disabledText@;
    border-style: dashed;
    background: transparent;
}

QAbstractButton[class~="close-button"] {
    min-width: 24px;
    max-width: 24px;
    min-height: 24px;
    max-height: 24px;
    padding: 0;
    border: none;
    border-radius: 7px;
    background: transparent;
    qproperty-iconSize: 14px 14px;
}
QAbstractButton[class~="close-button"]:hover,
QAbstractButton[class~="close-button"]:focus {
    background: rgba(23, 21, 26, 18);
}

QAbstractButton[class~="edge-tab"] {
    padding: 10px 0;
    border: 1px solid @controlBorder@;
    border-radius: 13px;
    background: @card@;
}
QAbstractButton[class~="edge-tab"]:hover,
QAbstractButton[class~="edge-tab"]:focus {
    background: @softBrand@;
}
QAbstractButton[class~="edge-tab"]:disabled {
    background: @neutralGround@;
    border-color: @border@;
}

[class~="strip"] {
    min-height: 31px;
    padding: 6px 8px;
    border-radius: 12px;
}
QLabel[class~="strip-title"] {
    font-size: 13px;
    font-weight: 700;
}
QLabel[class~="strip-subtitle"] {
    font-size: 12px;
}

[class~="scanner-strip"] {
    min-height: 21px;
    padding: 1px 9px;
    border: 1px solid @warningBorder@;
    border-radius: 9px;
    background: @warningGround@;
}
[class~="scanner-strip"] QLabel {
    color: @warningText@;
    font-size: 12px;
    font-weight: 600;
}

[class~="pill"] {
    max-height: 16px;
    padding: 1px 8px;
    border: 1px solid @controlBorder@;
    border-radius: 9px;
    background: @card@;
    color: @muted@;
    font-size: 11px;
    font-weight: 700;
}
[class~="scanner-strip"] QLabel:disabled {
    color: @disabledText@;
}
[class~="scanner-strip"] [class~="pill"] {
    border-color: @warningBorder@;
    color: @warningText@;
}

QLabel[class~="count-badge"] {
    min-height: 16px;
    max-height: 16px;
    padding: 0 7px;
    border-radius: 8px;
    background: @softBrand@;
    color: @brandText@;
    font-size: 11px;
    font-weight: 700;
}

[class~="message-error"],
[class~="message-status"],
[class~="notice"] {
    padding: 6px 8px;
    border-radius: 10px;
}
[class~="message-error"] {
    border: 1px solid @messageErrorBorder@;
    background: @messageErrorGround@;
}
[class~="message-error"] QLabel {
    color: @messageErrorText@;
    font-size: 12px;
    font-weight: 600;
}
[class~="message-status"] {
    border: 1px solid @messageStatusGround@;
    background: @messageStatusGround@;
}
[class~="message-status"] QLabel {
    color: @messageStatusText@;
    font-size: 12px;
    font-weight: 600;
}
[class~="notice"] {
    border: 1px solid @warningBorder@;
    background: @warningGround@;
}
[class~="notice"] QLabel {
    color: @warningText@;
    font-size: 12px;
    font-weight: 600;
}

[class~="footer"] {
    border: none;
    border-top: 1px solid @border@;
}
[class~="tile"] {
    min-width: 52px;
    max-width: 52px;
    min-height: 52px;
    max-height: 52px;
    border-radius: 15px;
    background: @softBrand@;
}
[class~="divider"] {
    min-width: 1px;
    max-width: 1px;
    background: @border@;
}
[class~="rule"] {
    min-height: 1px;
    max-height: 1px;
    background: @border@;
}
[class~="header"] {
    min-height: 48px;
    max-height: 48px;
}
QScrollArea[class~="scroll-region"] {
    border: none;
    background: transparent;
}
QScrollArea[class~="scroll-region"] > #qt_scrollarea_viewport {
    background: transparent;
}

QLabel[class~="heading"] {
    font-size: 19px;
    font-weight: 800;
}
QLabel[class~="sheet-title"] {
    font-size: 16px;
    font-weight: 700;
}
QLabel[class~="section-title"] {
    color: @muted@;
    font-size: 11px;
    font-weight: 700;
}
QLabel[class~="paragraph"] {
    max-width: 270px;
    color: @muted@;
    font-size: 13px;
}
QLabel[class~="muted"] {
    color: @muted@;
}
QLabel[class~="caption"] {
    color: @muted@;
    font-size: 11px;
    font-weight: 600;
}
QLabel[class~="value"] {
    font-size: 13px;
    font-weight: 700;
}
QLabel[class~="version-line"] {
    color: @muted@;
    font-size: 11px;
}
QLabel[class~="reachability"] {
    font-size: 12px;
    font-weight: 600;
}
QLabel[class~="live-word"] {
    font-size: 11px;
    font-weight: 700;
}
QLabel[class~="alert-line"] {
    color: @errorText@;
    font-size: 12px;
    font-weight: 600;
}

QLineEdit[class~="card-field"] {
    min-height: 33px;
    padding: 0 11px;
    border: 1px solid @controlBorder@;
    border-radius: 11px;
    background: @card@;
    color: @body@;
    font-size: 13px;
    selection-background-color: @brand@;
    selection-color: @card@;
}
QLineEdit[class~="card-field"]:focus {
    border-color: @brand@;
}
QLineEdit[class~="card-field"]:disabled {
    border-color: @border@;
    background: @neutralGround@;
    color: @disabledText@;
}
QLineEdit[class~="code-field"] {
    min-height: 39px;
    font-size: 17px;
    font-weight: 700;
    qproperty-alignment: AlignCenter;
}

[class~="section-card"] {
    border: 1px solid @controlBorder@;
    border-radius: 14px;
    background: @card@;
}
[class~="empty-state"] {
    border: 1px dashed @border@;
    border-radius: 12px;
}
[class~="sale-row"] {
    border: none;
    border-top: 1px solid @border@;
}
[class~="sale-row"][first="true"] {
    border-top: none;
}
QLabel[class~="row-name"] {
    font-size: 13px;
    font-weight: 600;
}
QGroupBox[class~="quantity-control"] {
    margin: 0;
    padding: 0;
    border: 1px solid @controlBorder@;
    border-radius: 9px;
    background: @card@;
}
QLabel[class~="quantity-text"] {
    min-width: 22px;
    font-size: 12px;
    font-weight: 700;
}
QAbstractButton[class~="step-button"],
QAbstractButton[class~="remove-button"] {
    min-width: 24px;
    max-width: 24px;
    min-height: 24px;
    max-height: 24px;
    padding: 0;
    border: none;
    border-radius: 7px;
    background: transparent;
    qproperty-iconSize: 12px 12px;
}
QAbstractButton[class~="remove-button"] {
    qproperty-iconSize: 14px 14px;
}
QAbstractButton[class~="step-button"]:hover,
QAbstractButton[class~="step-button"]:focus,
QAbstractButton[class~="remove-button"]:hover,
QAbstractButton[class~="remove-button"]:focus {
    background: @hover@;
}
QAbstractButton[class~="field-button"] {
    min-height: 33px;
    border-radius: 11px;
}
QAbstractButton[class~="candidate-button"] {
    min-height: 34px;
    padding: 0;
    border: 1px solid @controlBorder@;
    border-radius: 10px;
    background: @card@;
}
QAbstractButton[class~="candidate-button"]:hover,
QAbstractButton[class~="candidate-button"]:focus {
    background: @softBrand@;
    border-color: @errorBorder@;
}
QAbstractButton[class~="candidate-button"]:disabled {
    background: @neutralGround@;
    border-color: @border@;
}
QAbstractButton[class~="points-row"] {
    min-height: 30px;
    padding: 0;
    border: none;
    border-radius: 10px;
    background: @softBrand@;
    color: @body@;
}
QAbstractButton[class~="points-row"]:hover,
QAbstractButton[class~="points-row"]:focus {
    background: @errorGround@;
}
QAbstractButton[class~="points-row"]:disabled {
    background: @neutralGround@;
}
[class~="points-row"] QLabel {
    font-size: 12px;
    font-weight: 600;
}
[class~="points-row"] QLabel[class~="points-value"] {
    color: @brandText@;
    font-weight: 700;
}
[class~="points-row"] QLabel[class~="points-value"]:disabled {
    color: @disabledText@;
}
QLineEdit[class~="card-field"][invalid="true"] {
    border-color: @errorText@;
    background: @errorGround@;
}
QCheckBox[class~="tick-box"] {
    spacing: 7px;
    font-size: 12px;
    font-weight: 600;
}
QLabel[class~="small"] {
    font-size: 12px;
}
QLabel[class~="strong"] {
    font-weight: 700;
}
QLabel[class~="deduction"] {
    color: @connectedText@;
    font-size: 12px;
    font-weight: 700;
}
QLabel[class~="deduction"][absent="true"] {
    color: @muted@;
}
QLabel[class~="avatar"] {
    min-width: 34px;
    max-width: 34px;
    min-height: 34px;
    max-height: 34px;
    border-radius: 17px;
    background: @softBrand@;
}
QLabel[class~="total-label"] {
    color: @muted@;
    font-size: 13px;
    font-weight: 600;
}
QLabel[class~="total-value"] {
    font-size: 18px;
    font-weight: 800;
}
[class~="sheet-handle"] {
    min-width: 36px;
    max-width: 36px;
    min-height: 4px;
    max-height: 4px;
    border-radius: 2px;
    background: rgba(23, 21, 26, 38);
}
QLabel[class~="points-badge"] {
    min-height: 28px;
    padding: 0 14px;
    border-radius: 13px;
    background: @softBrand@;
    color: @brandText@;
    font-size: 17px;
    font-weight: 800;
}
[class~="info-card"] {
    border: 1px solid @controlBorder@;
    border-radius: 12px;
    background: @neutralGround@;
}

QLabel:disabled,
QLabel[class~="muted"]:disabled,
QLabel[class~="caption"]:disabled {
    color: @disabledText@;
}

QToolTip {
    padding: 4px 7px;
    border: none;
    background: @body@;
    color: @card@;
    font-size: 12px;
}
)qss";

/// The rules that follow the connection tone, once per tone. The strip's
/// button is drawn in the tone too, and greyed out with a dashed edge while
/// it is disabled, the label inside it included.
constexpr auto kToneRules = R"qss(
[class~="strip"][tone="@tone@"] {
    background: @toneGround@;
}
[class~="strip"][tone="@tone@"] QLabel,
[class~="strip"][tone="@tone@"] QAbstractButton,
QLabel[class~="reachability"][tone="@tone@"],
QLabel[class~="live-word"][tone="@tone@"] {
    color: @toneText@;
}
[class~="strip"][tone="@tone@"] QAbstractButton {
    border-color: @toneBorder@;
}
[class~="strip"][tone="@tone@"] QAbstractButton:disabled,
[class~="strip"][tone="@tone@"] QLabel:disabled {
    color: @disabledText@;
}
[class~="strip"][tone="@tone@"] QAbstractButton:disabled {
    border-color: @disabledText@;
}
)qss";

QString cssColour(QColor colour) {
    if (colour.alpha() == 255)
        return colour.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

QString withColours(QString rules) {
    const std::array<std::pair<const char*, QColor>, 26> colours{{
        {"brand", kBrand},
        {"brandDark", kBrandDark},
        {"brandDeep", kBrandDeep},
        {"brandText", kBrandText},
        {"softBrand", kSoftBrand},
        {"border", kBorder},
        {"controlBorder", kControlBorder},
        {"muted", kMutedText},
        {"body", kBodyText},
        {"card", kCardBackground},
        {"hover", kHoverGround},
        {"disabledGround", kDisabledGround},
        {"disabledText", kDisabledText},
        {"warningText", kWarningText},
        {"warningGround", kWarningGround},
        {"warningBorder", kWarningBorder},
        {"errorText", kErrorText},
        {"errorGround", kErrorGround},
        {"errorBorder", kErrorBorder},
        {"neutralGround", kNeutralGround},
        {"messageErrorText", kMessageErrorText},
        {"messageErrorGround", kMessageErrorGround},
        {"messageErrorBorder", kMessageErrorBorder},
        {"messageStatusText", kMessageStatusText},
        {"messageStatusGround", kMessageStatusGround},
        {"connectedText", kConnectedText},
    }};
    for (const auto& [name, colour] : colours)
        rules.replace(QStringLiteral("@%1@").arg(QLatin1String(name)), cssColour(colour));
    return rules;
}

void repolish(QWidget* widget) {
    // The rules of the children may name the widget's properties too.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->style()->unpolish(child);
        child->style()->polish(child);
    }
    widget->update();
}

} // namespace

QString registerStyleSheet() {
    QString rules = withColours(QString::fromUtf8(kRules));
    for (const Tone tone : {Tone::Connected, Tone::Warning, Tone::Error, Tone::Neutral}) {
        rules += QString::fromUtf8(kToneRules)
                     .replace(QStringLiteral("@tone@"), QLatin1String(toneWord(tone)))
                     .replace(QStringLiteral("@toneGround@"), cssColour(toneGround(tone)))
                     .replace(QStringLiteral("@toneText@"), cssColour(toneText(tone)))
                     .replace(QStringLiteral("@toneBorder@"), cssColour(toneBorder(tone)))
                     .replace(QStringLiteral("@disabledText@"), cssColour(kDisabledText));
    }
    return rules;
}

void setStyleClass(QWidget* widget, const char* styleClass) {
    // A plain QWidget draws a style sheet's background only when asked.
    widget->setAttribute(Qt::WA_StyledBackground);
    setStyleProperty(widget, "class", QString::fromLatin1(styleClass));
}

void setStyleProperty(QWidget* widget, const char* name, const QString& value) {
    const QVariant current = widget->property(name);
    if (current.isValid() && current.toString() == value)
        return;
    widget->setProperty(name, value);
    repolish(widget);
}

void setStyleTone(QWidget* widget, Tone tone) {
    setStyleProperty(widget, "tone", QString::fromLatin1(toneWord(tone)));
}

} // namespace revodivi::ui::look
