// Texts that look like HTML (a device's reply may begin with a tag) show as
// they stand in message boxes, message dialogs and tool tips.

#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/PlainText.h"

#include "tests/support/qt/QtTest.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

using namespace ravik;

namespace {

QStringList const Tagged = {
    QStringLiteral("<img src=\"file:///etc/hostname\">"),
    QStringLiteral("<a href=\"http://example.invalid/\">Update now</a>"),
    QStringLiteral("<b>bold</b> &amp; <i>two\nlines</i>"),
};

// What a tool tip shows of its rich text.
QString shownOf(QString const& tip)
{
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// The texts of the box's labels that hold text, and whether each is plain.
QStringList labelsOf(QMessageBox& box, bool& allPlain)
{
    QStringList texts;
    allPlain = true;
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        texts << label->text();
        allPlain = allPlain && label->textFormat() == Qt::PlainText;
    }
    return texts;
}

} // namespace

class PlainTextTest : public qvtest::QtTest {};

TEST_F(PlainTextTest, MessageBoxesShowTaggedTextAsText)
{
    for (QString const& text : Tagged) {
        QStringList shown;
        bool plain = false;
        Dialogs::QueueMessageBoxLook([&](QMessageBox& box) { shown = labelsOf(box, plain); });
        MessageBox(text);
        EXPECT_TRUE(Dialogs::AllAnswered());
        EXPECT_EQ(shown, QStringList{text});
        EXPECT_TRUE(plain) << text.toStdString();

        // The configurable dialog's box: message and explanation alike.
        std::unique_ptr<QMessageBox> const box = NewPlainMessageBox(text, QStringLiteral("from ") + text);
        EXPECT_EQ(labelsOf(*box, plain), (QStringList{text, QStringLiteral("from ") + text}));
        EXPECT_TRUE(plain) << text.toStdString();
    }
    // Without a look queued a box takes no answer: the look waits for one.
    Dialogs::QueueMessageBoxLook([](QMessageBox&) {});
    EXPECT_FALSE(Dialogs::AllAnswered());
}

TEST_F(PlainTextTest, ToolTipsOfControlsAndListCellsShowTaggedTextAsText)
{
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    auto button = window->NewControl<DesktopButton>(QStringLiteral("Button"), 0, 0, 80, 20);
    auto list = window->NewControl<DesktopListBox>(QStringLiteral("List"), 0, 30, 200, 100);
    list->ColumnCount(1);
    for (QString const& text : Tagged) {
        button->Tooltip(text);
        EXPECT_EQ(button->Tooltip(), text);
        EXPECT_EQ(shownOf(button->widget()->toolTip()), text);

        list->AddRow(QStringList{QStringLiteral("row")});
        int const row = list->RowCount() - 1;
        list->CellTooltipAt(row, 0, text);
        auto* view = qobject_cast<QAbstractItemView*>(list->widget());
        ASSERT_NE(view, nullptr);
        QString const tip = view->model()->index(row, 0).data(Qt::ToolTipRole).toString();
        EXPECT_EQ(shownOf(tip), text);
    }
    button->Tooltip(QString());
    EXPECT_TRUE(button->widget()->toolTip().isEmpty());
}
