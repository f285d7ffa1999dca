#include "terminal/ui/look/plain_text.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QTextDocument>
#include <QWidget>

#include <functional>

namespace revodivi::ui::look {
namespace {

const QString kMarkedName = QStringLiteral("<b>Rania</b> <img src=\"/etc/hosts\">");

/// What a label in Qt's automatic format, a tooltip's, shows of `text`.
QString shownByAutoText(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

/// A label shows its text as written when it lays the characters out
/// themselves: as wide as they are, not the bold word and a picture.
void expectShownAsWritten(QLabel* label, const QString& text) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);
    EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(text));
}

struct LabelCase {
    const char* name;
    std::function<QLabel*(QWidget*)> build;
};

class PlainLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(PlainLabels, ShowMarkupAsWritten) {
    QWidget parent;
    QLabel* label = GetParam().build(&parent);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), &parent);
    expectShownAsWritten(label, kMarkedName);
}

INSTANTIATE_TEST_SUITE_P(Helpers, PlainLabels,
                         ::testing::Values(LabelCase{"MadeAndThenGivenText",
                                                     [](QWidget* parent) {
                                                         QLabel* label = plainLabel(parent);
                                                         label->setText(kMarkedName);
                                                         return label;
                                                     }},
                                           LabelCase{"BuiltByQtThenMadePlain",
                                                     [](QWidget* parent) {
                                                         auto* label =
                                                             new QLabel(kMarkedName, parent);
                                                         makePlain(label);
                                                         return label;
                                                     }},
                                           LabelCase{"SetOnARichTextLabel",
                                                     [](QWidget* parent) {
                                                         auto* label = new QLabel(parent);
                                                         label->setTextFormat(Qt::RichText);
                                                         setPlainText(label, kMarkedName);
                                                         return label;
                                                     }}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PlainLabel, TakesTheNameClassAndWrappingItIsGiven) {
    QWidget parent;
    QLabel* bare = plainLabel(&parent);
    EXPECT_TRUE(bare->objectName().isEmpty());
    EXPECT_FALSE(bare->property("class").isValid());
    EXPECT_FALSE(bare->wordWrap());

    QLabel* named = plainLabel(&parent, "offerTitle", "value small", Wrap::Words);
    EXPECT_EQ(named->objectName(), QStringLiteral("offerTitle"));
    EXPECT_EQ(named->property("class").toString(), QStringLiteral("value small"));
    EXPECT_TRUE(named->wordWrap());
    EXPECT_EQ(named->textFormat(), Qt::PlainText);
}

struct ToolTipCase {
    const char* name;
    const char* text;
};

class PlainToolTips : public ::testing::TestWithParam<ToolTipCase> {};

TEST_P(PlainToolTips, ShowTheTextAsWritten) {
    const QString text = QString::fromUtf8(GetParam().text);
    const QString tip = plainToolTip(text);
    EXPECT_EQ(shownByAutoText(tip), text) << tip.toStdString();
    // A text Qt shows as written anyway keeps its tooltip as it was.
    if (!Qt::mightBeRichText(text)) {
        EXPECT_EQ(tip, text);
    }

    QWidget widget;
    setPlainToolTip(&widget, text);
    EXPECT_EQ(widget.toolTip(), tip);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PlainToolTips,
    ::testing::Values(ToolTipCase{"Empty", ""}, ToolTipCase{"PlainName", "Rania Barakat"},
                      ToolTipCase{"LessThanWithoutATag", "2 < 3 & 4 > 1"},
                      ToolTipCase{"BoldAndAPicture", "<b>Rania</b> <img src=\"/etc/hosts\">"},
                      ToolTipCase{"MarkupAfterText", "Corner <i>Shop</i>"},
                      ToolTipCase{"AnEntityOnly", "Tom &lt; Jerry"},
                      ToolTipCase{"AnEntityAndATag", "&lt;<b>x</b>"},
                      ToolTipCase{"ADocumentType", "<!DOCTYPE html><p>hello</p>"},
                      ToolTipCase{"SpacesAndLineBreaksKept",
                                  "  <i>two  spaces</i>\n<b>next</b> line"},
                      ToolTipCase{"MarkupOnTheSecondLine", "first\n<b>second</b>"},
                      ToolTipCase{"ArabicWithMarkup", "<b>رانيا</b> & سامي"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace revodivi::ui::look
