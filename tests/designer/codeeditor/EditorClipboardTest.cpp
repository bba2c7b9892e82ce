// The editor control's clipboard commands on the system clipboard.
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/Keyboard.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/designer/codeeditor/EditorWindow.h"
#include "tests/support/qt/QtTest.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QClipboard>

#include <gtest/gtest.h>

using namespace editortest;
using editstate::EditState;

namespace {

// Each test starts with a fresh window holding one open, empty document, then loads a state into
// it, runs a command and compares text, cursor and selection.
class EditorClipboardTest : public qvtest::QtTest {
protected:
    EditorClipboardTest()
        : window(openEditor())
        , editor(*window->editor)
    {
        editor.Cmd_Open(QString(), QString(), nullptr, true, false);
    }

    CEditData& document() { return *editor.currentEdit; }

    // Declared before editor because members are initialised in declaration order and the
    // reference binds to an object this window holds.
    std::shared_ptr<EditorWindow> window;
    Ctrl_CodeFinal& editor;
};

TEST_F(EditorClipboardTest, CopyJoinsTheSelectedLinesWithLineFeeds)
{
    editstate::load(document(), EditState{{"first", "\tsecond", "third"}, {2, 3}, {0, 2}});
    editor.Cmd_Copy();
    EXPECT_EQ(ravik::Clipboard().Text(), "rst\n\tsecond\nthi");
    EXPECT_EQ(editstate::stateOf(document()), (EditState{{"first", "\tsecond", "third"}, {2, 3}, {0, 2}}));
    // Nothing selected: the clipboard is emptied.
    document().SelPosition = -1;
    editor.Cmd_Copy();
    EXPECT_EQ(ravik::Clipboard().Text(), "");
}

TEST_F(EditorClipboardTest, CutTakesTheSelectionAndWithNoneStillMarksTheDocument)
{
    // Taking "c", the line break and "d" joins what is left, "ab" and "ef", into one line with the
    // cursor where the selection began.
    editstate::load(document(), EditState{{"abc", "def"}, {1, 1}, {0, 2}});
    editor.Cmd_Cut();
    EXPECT_EQ(ravik::Clipboard().Text(), "c\nd");
    EXPECT_EQ(editstate::stateOf(document()), (EditState{{"abef"}, {0, 2}}));
    // Cleared so that the second cut alone accounts for the flag checked at the end.
    document().isChanged = false;
    editor.Cmd_Cut();
    EXPECT_EQ(ravik::Clipboard().Text(), "");
    EXPECT_EQ(editor.GetCurrentText(QString()), "abef");
    EXPECT_TRUE(document().isChanged);
}

TEST_F(EditorClipboardTest, PasteReplacesTheSelectionAndSplitsLines)
{
    // Columns 4 to 7 hold "two". The pasted text ends in a line feed, so " three" moves to a line
    // of its own, with the cursor before it.
    editstate::load(document(), EditState{{"one two three"}, {0, 7}, {0, 4}});
    ravik::Clipboard().Text(QStringLiteral("2\r\nzwei\r\n"));
    editor.Cmd_Paste();
    // Line feeds split the text; the carriage returns before them stay.
    EXPECT_EQ(editstate::stateOf(document()), (EditState{{"one 2\r", "zwei\r", " three"}, {2, 0}}));
    ravik::Clipboard().Text(QStringLiteral("x"));
    editor.Cmd_Paste();
    EXPECT_EQ(editor.GetCurrentText(QString()), "one 2\r\nzwei\r\nx three");

    // No text on the clipboard: nothing happens.
    QMimeData* data = new QMimeData;
    data->setData(QStringLiteral("application/x-other"), QByteArray("raw"));
    // The clipboard takes ownership of the data, so the test doesn't delete it.
    QGuiApplication::clipboard()->setMimeData(data);
    document().isChanged = false;
    editor.Cmd_Paste();
    EXPECT_EQ(editor.GetCurrentText(QString()), "one 2\r\nzwei\r\nx three");
    EXPECT_FALSE(document().isChanged);
}

TEST_F(EditorClipboardTest, SelectAllThenPasteReplacesTheScript)
{
    editor.SetCurrentText(QStringLiteral("old\nscript"));
    ravik::Clipboard().Text(QStringLiteral("new"));
    {
        // Holds the control modifier for both keys; without it they would be typed as letters.
        ravik::Keyboard::EventScope const command(Qt::ControlModifier);
        editor.Ev_KeyDown(QStringLiteral("a"));
        editor.Ev_KeyDown(QStringLiteral("v"));
    }
    EXPECT_EQ(editor.GetCurrentText(QString()), "new");
    EXPECT_EQ(ravik::Clipboard().Text(), "new");
}

} // namespace
