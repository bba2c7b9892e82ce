// The editor control's mouse on the text: the hit test across tabs with
// the view's measured metrics, presses, drags with their scrolling (also
// with the button held still), releases, double clicks and the contextual
// click, called directly and as real mouse events on the canvas.
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "ravik/ui/ContextualClick.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopRectangle.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/designer/codeeditor/EditorWindow.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/RealInput.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace editortest;
using editstate::EditState;

namespace {

class EditorMouseTest : public qvtest::QtTest {
protected:
    EditorMouseTest()
        : window(openEditor())
        , editor(*window->editor)
    {
        editor.Cmd_Open(QString(), QString(), nullptr, true, false);
    }

    CEditData& document() { return *editor.currentEdit; }

    // The top of the first row and the row pitch, as the hit test counts.
    double rowsTop() const { return std::trunc(21 - ViewMetrics(editor).h); }
    double pitch() const { return ViewMetrics(editor).h + 2; }
    // A point in the middle of a row, x pixels into the text area.
    QPoint at(double x, std::int64_t row) const
    {
        return QPoint(int(50 + x), int(rowsTop() + (double(row) + 0.5) * pitch()));
    }
    // x of a point that lands on display column `column` of a line shown
    // without scrolling: 3 pixels into the cell.
    double column(int c) const { return ViewMetrics(editor).width(QString(c, QLatin1Char(' '))) + 3; }

    QWidget* canvas() const { return editor.CnvText()->widget(); }

    std::shared_ptr<EditorWindow> window;
    Ctrl_CodeFinal& editor;
};

TEST_F(EditorMouseTest, APressPlacesTheCursorByTheMeasuredTextAcrossTabs)
{
    editor.SetCurrentText(QStringLiteral("abc\n\tabc\nab\tc\nlast"));
    ViewMetrics const view(editor);
    struct Case {
        char const* what;
        double x;
        std::int64_t row;
        editstate::Cursor cursor;
    };
    Case const cases[] = {
        {"less than 4 pixels into the text gives position 0", 3, 0, {0, 0}},
        {"within a character's first 4 pixels: before it", view.width("a") + 3, 0, {0, 1}},
        {"further into it: after it", view.width("a") + 5, 0, {0, 2}},
        {"right of the line's end: its end", 400, 0, {0, 3}},
        {"a tab's blanks give the position before it", column(3), 1, {1, 0}},
        {"the column after a leading tab", column(4), 1, {1, 1}},
        {"inside a third-character tab", column(2), 2, {2, 2}},
        {"at the tab's last blank", column(5), 2, {2, 2}},
        {"after the tab", column(6), 2, {2, 3}},
        {"below the last line: the last line", column(2), 9, {3, 2}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QPoint const p = at(c.x, c.row);
        EXPECT_TRUE(editor.CnvText_MouseDown(p.x(), p.y()));
        EXPECT_EQ((editstate::Cursor{document().EditLine, document().EditPosition}), c.cursor);
        editor.CnvText_MouseUp(p.x(), p.y());
        EXPECT_FALSE(editor.cursorOn); // the release painted the cursor
    }
    // Rows: the first starts at trunc(21 - h), each is h + 2 high.
    int const top = int(rowsTop());
    EXPECT_TRUE(editor.CnvText_MouseDown(60, top));
    EXPECT_EQ(document().EditLine, 0);
    EXPECT_TRUE(editor.CnvText_MouseDown(60, int(std::ceil(top + pitch()))));
    EXPECT_EQ(document().EditLine, 1);
}

TEST_F(EditorMouseTest, APressInTheGutterOrAboveTheRowsLeavesTheCursor)
{
    editor.SetCurrentText(QStringLiteral("abc\ndef"));
    for (QPoint const p : {QPoint(49, int(rowsTop()) + 5), QPoint(80, int(rowsTop()) - 1)}) {
        EditState const before{{"abc", "def"}, {1, 2}, {0, 1}};
        editstate::load(document(), before);
        editor.autoBoxStatus = 0;
        EXPECT_FALSE(editor.CnvText_MouseDown(p.x(), p.y()));
        // The selection and the popup go; the cursor stays.
        EXPECT_EQ(editstate::stateOf(document()), (EditState{before.lines, {1, 2}}));
        EXPECT_EQ(editor.autoBoxStatus, -1);
        // A double click there selects the word at that cursor.
        editor.CnvText_DoublePressed(p.x(), p.y());
        EXPECT_EQ(document().getSelectedText(), "def");
    }
}

TEST_F(EditorMouseTest, AContextualClickChangesNothingAndStartsNoDrag)
{
    editor.SetCurrentText(QStringLiteral("abc\ndef"));
    EditState const before{{"abc", "def"}, {1, 2}, {0, 1}};
    editstate::load(document(), before);
    {
        ravik::ContextualClickScope const contextual(true);
        QPoint const p = at(5, 0);
        EXPECT_FALSE(editor.CnvText_MouseDown(p.x(), p.y()));
    }
    EXPECT_EQ(editstate::stateOf(document()), before);

    // The same as the secondary button on the canvas: no drag follows.
    QTest::mousePress(canvas(), Qt::RightButton, Qt::NoModifier, at(5, 0));
    QTest::mouseMove(canvas(), at(20, 1));
    QTest::mouseRelease(canvas(), Qt::RightButton, Qt::NoModifier, at(20, 1));
    EXPECT_EQ(editstate::stateOf(document()), before);
}

TEST_F(EditorMouseTest, DraggingSelectsFromThePressPointBothWays)
{
    editor.SetCurrentText(QStringLiteral("abcdef\nghijkl"));
    QPoint const press = at(column(2), 0);
    ASSERT_TRUE(editor.CnvText_MouseDown(press.x(), press.y()));
    QPoint const forward = at(column(4), 1);
    editor.CnvText_MouseDrag(forward.x(), forward.y());
    EXPECT_EQ(editstate::stateOf(document()), (EditState{{"abcdef", "ghijkl"}, {1, 4}, {0, 2}}));
    EXPECT_FALSE(document().selBackwards);
    // Back onto the press point: no selection, the cursor there.
    editor.CnvText_MouseDrag(press.x(), press.y() + 1);
    EXPECT_EQ(editstate::stateOf(document()), (EditState{{"abcdef", "ghijkl"}, {0, 2}}));
    // On backwards: from the new point to the press point.
    QPoint const back = at(column(1), 0);
    editor.CnvText_MouseDrag(back.x(), back.y());
    EXPECT_EQ(editstate::stateOf(document()), (EditState{{"abcdef", "ghijkl"}, {0, 2}, {0, 1}}));
    EXPECT_TRUE(document().selBackwards);
    // Past the press point forwards again: the ends swap, the anchor stays.
    QPoint const past = at(400, 0);
    editor.CnvText_MouseDrag(past.x(), past.y());
    EXPECT_EQ(editstate::stateOf(document()), (EditState{{"abcdef", "ghijkl"}, {0, 6}, {0, 2}}));
    EXPECT_FALSE(document().selBackwards);
    editor.CnvText_MouseUp(past.x(), past.y());
    EXPECT_EQ(document().getSelectedText(), "cdef");

    // A drag within the press point's boundary leaves an empty selection,
    // which the release drops.
    ASSERT_TRUE(editor.CnvText_MouseDown(press.x(), press.y()));
    editor.CnvText_MouseDrag(press.x(), press.y() + 1);
    EXPECT_EQ(document().SelPosition, 2);
    editor.CnvText_MouseUp(press.x(), press.y() + 1);
    EXPECT_EQ(editstate::stateOf(document()), (EditState{{"abcdef", "ghijkl"}, {0, 2}}));
}

TEST_F(EditorMouseTest, APointerHeldBelowTheViewScrollsALinePerRepeat)
{
    QStringList text;
    for (int i = 0; i < 30; ++i)
        text << QStringLiteral("line %1").arg(i);
    editor.SetCurrentText(text.join('\n'));
    int const maximum = editor.ScrY()->MaximumValue();
    ASSERT_GT(maximum, 3);
    QPoint const press = at(column(1), 0);
    ASSERT_TRUE(editor.CnvText_MouseDown(press.x(), press.y()));
    int const below = editor.CnvText()->Height() + 30;
    editor.CnvText_MouseDrag(press.x(), below);
    EXPECT_EQ(editor.ScrY()->Value(), 1);
    editstate::Cursor const end{document().EditLine, document().EditPosition};
    for (int repeat = 2; repeat <= maximum + 2; ++repeat) {
        editor.CnvText_MouseDrag(press.x(), below);
        EXPECT_EQ(editor.ScrY()->Value(), std::min(repeat, maximum));
        // The end stays until the pointer moves again.
        EXPECT_EQ((editstate::Cursor{document().EditLine, document().EditPosition}), end);
    }
    editor.CnvText_MouseDrag(press.x() + 1, below);
    EXPECT_EQ(document().EditLine, 29);

    // Over the gutter the view scrolls left a column per notification and
    // the selection stays.
    editor.SetCurrentText(QString(300, QLatin1Char('w')));
    editor.ScrY()->Value(0);
    editor.ScrX()->Value(5);
    ASSERT_TRUE(editor.CnvText_MouseDown(press.x(), press.y()));
    editor.CnvText_MouseDrag(press.x() + 40, press.y());
    EditState const selected = editstate::stateOf(document());
    ASSERT_NE(selected.selection, editstate::NoSelection);
    editor.CnvText_MouseDrag(20, press.y());
    editor.CnvText_MouseDrag(20, press.y());
    editor.CnvText_MouseDrag(21, press.y());
    EXPECT_EQ(editor.ScrX()->Value(), 2);
    EXPECT_EQ(editstate::stateOf(document()), selected);
}

TEST_F(EditorMouseTest, TheCanvasRepeatsTheDragWhileTheButtonIsHeld)
{
    QStringList text;
    for (int i = 0; i < 60; ++i)
        text << QStringLiteral("line %1").arg(i);
    editor.SetCurrentText(text.join('\n'));
    ASSERT_TRUE(qvtest::activate(window->widget()));
    QPoint const press = at(column(1), 0);
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_EQ(QApplication::focusWidget(), editor.widget());
    QPoint const below(press.x(), editor.CnvText()->Height() + 30);
    QTest::mouseMove(canvas(), below);
    // Held still, the view goes on scrolling.
    int const afterMove = editor.ScrY()->Value();
    for (int wait = 0; wait < 200 && editor.ScrY()->Value() < afterMove + 3; ++wait)
        QTest::qWait(ravik::DesktopCanvas::DragRepeatMs);
    EXPECT_GE(editor.ScrY()->Value(), afterMove + 3);
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, below);
    int const released = editor.ScrY()->Value();
    QTest::qWait(3 * ravik::DesktopCanvas::DragRepeatMs);
    EXPECT_EQ(editor.ScrY()->Value(), released);
    EXPECT_EQ(document().SelLine, 0);
    EXPECT_EQ(document().SelPosition, 1);
    EXPECT_GT(document().EditLine, 0);
}

TEST_F(EditorMouseTest, ADoubleClickSelectsTheWordAtTheCursor)
{
    editor.SetCurrentText(QStringLiteral("x = foo.bar  y"));
    struct Case {
        std::int64_t cursor;
        QString word;
    };
    for (Case const& c : {Case{7, "foo"}, Case{8, "bar"}, Case{12, ""}, Case{5, "foo"}}) {
        editstate::load(document(), EditState{{"x = foo.bar  y"}, {0, c.cursor}});
        editor.CnvText_DoublePressed(0, 0);
        EXPECT_EQ(document().getSelectedText(), c.word) << c.cursor;
    }

    // As the canvas delivers it: the second press places the cursor, then
    // the word around it is selected.
    ASSERT_TRUE(qvtest::activate(window->widget()));
    document().SelPosition = -1;
    QPoint const inBar = at(column(9), 0);
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, inBar);
    QTest::mouseDClick(canvas(), Qt::LeftButton, Qt::NoModifier, inBar);
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, inBar);
    EXPECT_EQ(editstate::stateOf(document()), (EditState{{"x = foo.bar  y"}, {0, 11}, {0, 8}}));
}

TEST_F(EditorMouseTest, APressDropsTheSelectionAndClosesThePopupFirst)
{
    editor.setAutoDict(QString(), Ctrl_CodeFinal::CreateAutoDict(nullptr, true));
    editor.SetCurrentText(QStringLiteral("abc\nde"));
    editstate::load(document(), EditState{{"abc", "d"}, {1, 1}});
    editor.Ev_KeyDown(QStringLiteral("e"));
    ASSERT_TRUE(editor.RectAutoComp()->Visible());
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, at(column(1), 0));
    EXPECT_EQ(editor.autoBoxStatus, -1);
    EXPECT_FALSE(editor.RectAutoComp()->Visible());
    EXPECT_EQ(editstate::stateOf(document()), (EditState{{"abc", "de"}, {0, 1}}));
}

} // namespace
