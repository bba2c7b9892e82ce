/*
 * Tests the dialog that asks for a value for each name in a comma-separated list. A queued user
 * types into the grid's cell editor or sets cells directly, then leaves the dialog in some way.
 * The outcome is read from two globals: dState tells whether OK was pressed, and dictHelp holds
 * the values.
 */
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMessageParams.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/Dialogs.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>

using namespace ravik;

namespace {

// The open cell editor of the list (closed ones are hidden until deleted).
QLineEdit* paramsEditor(winMessageParams& w)
{
    for (QLineEdit* editor : w.BoxParam()->widget()->findChildren<QLineEdit*>()) {
        // Editors of earlier cells may still be among the children, so the first one found need
        // not be the open one.
        if (!editor->isHidden())
            return editor;
    }
    return nullptr;
}

void typeAndPress(winMessageParams& w, QString const& text, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QLineEdit* editor = paramsEditor(w);
    // ASSERT_TRUE leaves only this function, which has to return void for it; the calling test
    // goes on.
    ASSERT_TRUE(editor);
    editor->setText(text);
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(editor, &press);
}

QStringList pairsOf(Dictionary const& d)
{
    // Walks the entries by index, so the result shows their order as well as their content.
    QStringList out;
    for (qsizetype i = 0; i < d.KeyCount(); ++i)
        out << d.Key(i).StringValue() + "=" + d.Value(d.Key(i)).StringValue();
    return out;
}

void askParams(QString const& list, std::function<void(winMessageParams&)> const& user)
{
    // The user is queued first because ShowModal does not return until the dialog is closed. Init
    // comes before it so that the rows exist when the user acts.
    Dialogs::QueueWindowAnswer([&](DesktopWindow& w) { user(static_cast<winMessageParams&>(w)); });
    auto dialog = DesktopWindow::Implicit<winMessageParams>();
    dialog->Init(list);
    dialog->ShowModal();
}

} // namespace

class winMessageParamsTest : public qvtest::QtTest {};

TEST_F(winMessageParamsTest, TypedValuesComeBackInRowOrder)
{
    askParams("a,b", [](winMessageParams& w) {
        // The state is Cancel from the start and only OK turns it into an empty text, so every
        // other exit needs no handling of its own.
        EXPECT_EQ(Globals_lib::dState, "Cancel");
        ASSERT_EQ(w.BoxParam()->RowCount(), 2);
        // Editing begins in the value column of the first row without a click.
        EXPECT_EQ(w.BoxParam()->EditedRow(), 0);
        EXPECT_EQ(w.BoxParam()->EditedColumn(), 1);
        typeAndPress(w, "1", Qt::Key_Return); // stores and moves down
        EXPECT_EQ(w.BoxParam()->EditedRow(), 1);
        typeAndPress(w, "\"two\"", Qt::Key_Return); // last row: not consumed
        // The name of the shot contains a subfolder, which is created beforehand.
        QDir().mkpath(qvtest::screenshotFolder() + "/prefs");
        qvtest::screenshot(w.widget(), "prefs/winMessageParams");
        w.btnOK()->Press();
    });
    EXPECT_EQ(Globals_lib::dState, "");
    // The quotes around two are kept, so values come back exactly as typed.
    EXPECT_EQ(pairsOf(*Globals_lib::dictHelp), QStringList({"a=1", "b=\"two\""}));
}

TEST_F(winMessageParamsTest, NamesAreTakenAsTheyStandAndRepeatsShareOneEntry)
{
    askParams("x, y,,X,", [](winMessageParams& w) {
        // Splitting gives five rows: x, " y" with its space, an empty name, X and another empty
        // name.
        ASSERT_EQ(w.BoxParam()->RowCount(), 5);
        EXPECT_EQ(w.BoxParam()->CellTextAt(1, 0), " y");
        w.BoxParam()->CellTextAt(0, 1, "first");
        w.BoxParam()->CellTextAt(3, 1, "last");
        w.btnOK()->Press();
    });
    // Five rows leave three entries. X meets the entry of x and replaces "first" with "last",
    // while the spelling and place of the first name remain; the two empty names share one entry.
    EXPECT_EQ(pairsOf(*Globals_lib::dictHelp), QStringList({"x=last", " y=", "="}));
}

TEST_F(winMessageParamsTest, EveryOtherWayOutLeavesCancelAndTheEarlierValues)
{
    std::function<void(winMessageParams&)> const exits[] = {
        [](winMessageParams& w) { w.btnCancel()->Press(); },
        [](winMessageParams& w) { EXPECT_FALSE(w.MenuAction("FileClose")); },
        [](winMessageParams& w) { w.widget()->close(); },
    };
    auto kept = std::make_shared<Dictionary>();
    kept->Value("copied", "record");
    for (auto const& exit : exits) {
        // Set again for each exit, so each one is tested from the same starting point.
        Globals_lib::dictHelp = kept;
        askParams("a", [&](winMessageParams& w) {
            w.BoxParam()->CellTextAt(0, 1, "typed");
            exit(w);
        });
        EXPECT_EQ(Globals_lib::dState, "Cancel");
        // This compares pointers: the dialog must not have put a new dictionary in place of the
        // earlier one.
        EXPECT_EQ(Globals_lib::dictHelp, kept);
    }
}

TEST_F(winMessageParamsTest, ReturnAndTabMoveTheEditorWithinTheGrid)
{
    askParams("a,b", [](winMessageParams& w) {
        auto box = w.BoxParam();
        // A target of -1, -1 means that no cell is being edited any more. Return goes down and
        // with Shift up, Tab goes right and Backtab left. At the edge the move ends: Tab in row 0,
        // column 1 does not go on to row 1.
        struct Case {
            int row, column;
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            bool consumed;
            int toRow, toColumn;
        } const cases[] = {
            {0, 1, Qt::Key_Return, Qt::NoModifier, true, 1, 1},  {1, 1, Qt::Key_Return, Qt::ShiftModifier, true, 0, 1},
            {0, 1, Qt::Key_Return, Qt::ShiftModifier, false, -1, -1}, {1, 1, Qt::Key_Return, Qt::NoModifier, false, -1, -1},
            {0, 0, Qt::Key_Tab, Qt::NoModifier, true, 0, 1},     {0, 1, Qt::Key_Backtab, Qt::ShiftModifier, true, 0, 0},
            {0, 1, Qt::Key_Tab, Qt::NoModifier, false, -1, -1},  {0, 0, Qt::Key_Backtab, Qt::ShiftModifier, false, -1, -1},
        };
        for (Case const& c : cases) {
            box->EditCellAt(c.row, c.column);
            // The cell's own text is typed again, so the cases move the editor without changing
            // the grid.
            typeAndPress(w, box->CellTextAt(c.row, c.column), c.key, c.mods);
            EXPECT_EQ(box->EditedRow(), c.toRow) << c.row << "," << c.column << " key " << c.key;
            EXPECT_EQ(box->EditedColumn(), c.toColumn) << c.row << "," << c.column << " key " << c.key;
        }
        // An ordinary character is not consumed by the handler.
        EXPECT_FALSE(w.BoxParam_CellKeyDown(*box, 0, 0, "x"));
        w.btnCancel()->Press();
    });
}
