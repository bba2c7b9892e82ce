// The editor control's completion: its dictionaries by document key, its
// builder of a dictionary from an engine value tree (on the tree of the
// engine running in this process), and the popup: lookup, placement,
// insertion with templates, its list's keys and typing on while it is open.
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "ravik/core/Dictionary.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopRectangle.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/Keyboard.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/designer/codeeditor/EditorWindow.h"
#include "tests/support/HostEngine.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace editortest;
using editstate::dictText;
using editstate::EditState;
using editstate::parseDict;

namespace {

// Wraps a parameter string as an engine function value and converts it with fromPlugin, as the
// popup fixture below does with the real engine tree. The builder therefore meets the same kind of
// value in both places.
ravik::Variant functionData(std::string const& params)
{
    auto data = std::make_shared<qv2core::RI20::FunctionData>();
    data->Params = params;
    return ravik::QtHost::fromPlugin(rvk::Variant(std::shared_ptr<rvk::Object>(data)));
}

// The twenty keywords in the form dictText writes, compared as one string, so their order counts
// too. In these raw literals \n and \" are two characters each: the escapes of the text form, not
// a real line feed or quote.
QString const KeywordTemplates = QStringLiteral(
    R"J({"for":"(i=0:i<1:i+=1)  {\n};","foreach":"(d,drv) {\n};","while":"(x==0) {\n};",)J"
    R"J("dowhile":"(x==0) {\n};","if":"(x==0) {\n};","OK":"","NIL":"","true":"","false":"","return":"(0);",)J"
    R"J("delay":"(1000);","wait":"(\"name\",100);","notify":"(\"name\",value);","func":"(params)",)J"
    R"J("switch":"(x)  {\n};","case":"(0)","default":" ","continue":";","break":";","else":""})J");

class EditorCompletionDictTest : public qvtest::QtTest {};

// Without a tree and without keywords the builder still gives a dictionary, an empty one.
TEST_F(EditorCompletionDictTest, TheBuilderGivesTheTwentyKeywordsAfterTheTree)
{
    EXPECT_EQ(dictText(Ctrl_CodeFinal::CreateAutoDict(nullptr, true)), KeywordTemplates);
    EXPECT_EQ(Ctrl_CodeFinal::CreateAutoDict(nullptr, true)->KeyCount(), 20);
    EXPECT_EQ(dictText(Ctrl_CodeFinal::CreateAutoDict(nullptr, false)), "{}");

    auto tree = std::make_shared<ravik::Dictionary>();
    // The parameter string decides the name that is listed. "a,b" gives send(a,b); a leading
    // "xtern" is dropped and the bracket closed, so "xtern (text" gives "print (text)"; an empty
    // string gives reset(); and the star in "a,*b" disappears.
    tree->Value("send", functionData("a,b"));
    tree->Value("print", functionData("xtern (text"));
    tree->Value("now", functionData("xtern("));
    tree->Value("reset", functionData(""));
    tree->Value("f", functionData("a,*b"));
    // Plain texts can describe functions too: "extern (x,*y)" gives set(x,y) and "(n)" gives
    // len(n). "(a" has no closing bracket and "hello" no bracket at all, so open and name stay
    // bare names.
    tree->Value("set", QStringLiteral("extern (x,*y)"));
    tree->Value("len", QStringLiteral("(n)"));
    tree->Value("open", QStringLiteral("(a"));
    tree->Value("name", QStringLiteral("hello"));
    tree->Value("five", 5);
    tree->Value("if", QStringLiteral("x"));
    tree->Value("delay", functionData("ms"));
    tree->Value("sys", parseDict(R"J({"time":""})J"));
    // An integer key is listed as its text, "7".
    tree->Value(7, QStringLiteral("seven"));
    auto const sys = std::make_shared<ravik::Dictionary>();
    sys->Value("time", functionData(""));
    // Replaces the level filed under "sys" above. The key keeps its earlier place, which is why
    // "sys" comes before "7" in the expected text although it is set again after it.
    tree->Value("sys", sys);
    EXPECT_EQ(dictText(Ctrl_CodeFinal::CreateAutoDict(tree, false)),
              R"J({"send(a,b)":"","print (text)":"","now()":"","reset()":"","f(a,b)":"","set(x,y)":"",)J"
              R"J("len(n)":"","open":"","name":"","five":"","if":"","delay(ms)":"","sys":{"time()":""},"7":""})J");
    auto const withKeywords = Ctrl_CodeFinal::CreateAutoDict(tree, true);
    // The tree's "if" takes the template; the function delay(ms) stands
    // beside the keyword; nested levels get none.
    EXPECT_EQ(withKeywords->Value("if").StringValue(), "(x==0) {\n};");
    EXPECT_EQ(withKeywords->Value("delay(ms)").StringValue(), "");
    EXPECT_EQ(withKeywords->Value("delay").StringValue(), "(1000);");
    EXPECT_EQ(dictText(withKeywords->Value("sys").ObjectValue<ravik::Dictionary>()), R"J({"time()":""})J");
    // The tree has 14 keys. Of the 20 keywords "if" is already among them, while "delay" is a
    // different key from "delay(ms)", so 19 are added and the total is 33.
    EXPECT_EQ(withKeywords->KeyCount(), 14 + 19);
}

TEST_F(EditorCompletionDictTest, DictionariesAreTheDocumentsOwnByKey)
{
    auto window = openEditor(EditorSetup().multiDocument());
    Ctrl_CodeFinal& editor = *window->editor;
    auto const mainDict = parseDict(R"J({"a":""})J");
    editor.Cmd_Open(QStringLiteral("main"), QString(), mainDict, true, false);
    // Opened last, so "other" is the current document, the one an empty key or a lone ":" stands
    // for below.
    editor.Cmd_Open(QStringLiteral("other"), QString(), nullptr, true, false);
    EXPECT_EQ(editor.getAutoDict(QStringLiteral(":main")), mainDict);
    EXPECT_EQ(editor.getAutoDict(QStringLiteral("main")), mainDict);
    EXPECT_EQ(editor.getAutoDict(QString()), nullptr);
    auto const given = parseDict(R"J({"b":""})J");
    editor.setAutoDict(QString(), given);
    EXPECT_EQ(editor.getAutoDict(QString()), given);
    EXPECT_EQ(editor.getAutoDict(QStringLiteral(":")), given);
    // No document has this key: nothing is stored, and the current document keeps its own
    // dictionary, as the two checks after it show.
    editor.setAutoDict(QStringLiteral("missing"), mainDict);
    EXPECT_EQ(editor.getAutoDict(QStringLiteral("missing")), nullptr);
    EXPECT_EQ(editor.getAutoDict(QStringLiteral("other")), given);
    // Names the document gathers appear in the host's very object.
    editor.SetCurrentText(QStringLiteral("count = 1"));
    editor.currentEdit->updateDictionary();
    EXPECT_TRUE(given->HasKey("count"));

    // With a single document opened under an empty key, a name finds nothing and the empty key
    // finds the dictionary.
    auto single = openEditor();
    single->editor->Cmd_Open(QString(), QString(), mainDict, true, false);
    EXPECT_EQ(single->editor->getAutoDict(QStringLiteral("main")), nullptr);
    EXPECT_EQ(single->editor->getAutoDict(QString()), mainDict);
}

// The popup over documents whose dictionary comes from the tree of the
// engine running in this process.
class EditorCompletionTest : public qvtest::HostEngineFixture<ravik::QtHost> {
protected:
    // Qt needs its application object before the first widget, and the fixture's constructor opens
    // a window.
    static void SetUpTestSuite() { qvtest::qtApp(); }

    EditorCompletionTest()
    {
        window = openEditor(EditorSetup().size(649, 310));
        editor = window->editor.get();
        tree = ravik::QtHost::fromPlugin(qv2core::RI20::GlobalData()->Val()).ObjectValue<ravik::Dictionary>();
        editor->Cmd_Open(QString(), QString(), Ctrl_CodeFinal::CreateAutoDict(tree, true), true, false);
    }
    // Runs before the members and the engine fixture are torn down, so the windows close while
    // what they use still exists.
    ~EditorCompletionTest() override { qvtest::closeAllWindows(); }

    CEditData& document() { return *editor->currentEdit; }

    // Types the text key by key, as the control gets it.
    void type(QString const& text)
    {
        // The keys go straight to the control whatever has the focus, so the popup's lookup
        // follows each character just as in real typing.
        for (QChar c : text)
            editor->Ev_KeyDown(QString(c));
    }

    // Types the text as key events on whatever has the focus.
    static void typeReal(QString const& text)
    {
        // The focus widget is asked for anew for each character, because the popup's list can take
        // the focus in the middle of a text. Characters outside Latin-1 can't be typed this way.
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }

    // Reads the list's first column whether or not the popup is visible, so tests check visibility
    // separately.
    QStringList rows() const
    {
        QStringList shown;
        for (int i = 0; i < editor->LbAutoComp()->RowCount(); ++i)
            shown << editor->LbAutoComp()->CellTextAt(i, 0);
        return shown;
    }

    // This and the dialogs are declared before the window and so are destroyed after it.
    qvtest::TempHome home;
    qvtest::ScriptedDialogs dialogs;
    std::shared_ptr<ravik::Dictionary> tree;
    std::shared_ptr<EditorWindow> window;
    // Owned by the window; valid as long as that is held.
    Ctrl_CodeFinal* editor = nullptr;
};

TEST_F(EditorCompletionTest, ChoosingAnEntryInsertsItsRestAndTemplate)
{
    // One row of the table: the state loaded first, the text typed key by key, the listed name to
    // choose, and the whole state expected after Tab.
    struct Case {
        char const* what;
        EditState before;
        QString typed;
        QString entry;
        EditState after;
    };
    // The columns follow from the inserted text. In "delay(1000);" the bracket is column 5, so
    // 1000 spans 6 to 10: the selection starts at 6 and the cursor stands at 10. In
    // "drv.sys.sendMessage(msg);" the parameter spans 20 to 23. In "wait(\"name\",100);" column 6
    // is just behind the opening quote.
    Case const cases[] = {
        {"de: delay's template, 1000 selected", {{""}}, "de", "delay", {{"delay(1000);"}, {0, 10}, {0, 6}}},
        {"fo at the end of an indented line: the block keeps the indentation", {{"\t"}, {0, 1}}, "fo", "for",
         {{"\tfor(i=0:i<1:i+=1)  {", "\t};"}, {0, 6}, {0, 5}}},
        {"a function at the end of a line gets \";\", its first parameter selected", {{""}}, "drv.sys.se",
         "sendMessage(msg)", {{"drv.sys.sendMessage(msg);"}, {0, 23}, {0, 20}}},
        {"a function without parameters: the cursor between \")\" and \";\"", {{""}}, "drv.sys.up", "update()",
         {{"drv.sys.update();"}, {0, 16}}},
        {"in the middle of a line no \";\" is added", {{" x"}}, "lib.math.sq", "sqrt(number)",
         {{"lib.math.sqrt(number) x"}, {0, 20}, {0, 14}}},
        {"a level: only the rest of its name", {{""}}, "drv.sy", "sys", {{"drv.sys"}, {0, 7}}},
        {"continue: the keyword alone", {{""}}, "co", "continue", {{"continue"}, {0, 8}}},
        {"default: the keyword alone", {{""}}, "def", "default", {{"default"}, {0, 7}}},
        {"wait: the cursor inside the quotes", {{""}}, "wa", "wait", {{"wait(\"name\",100);"}, {0, 6}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        editstate::load(document(), c.before);
        // Back to the closed state, so that no case inherits the popup of the one before.
        editor->autoBoxStatus = -1;
        type(c.typed);
        ASSERT_TRUE(editor->RectAutoComp()->Visible());
        // Function names are listed with their parameters, so the entry has to be spelled in full,
        // as in "sqrt(number)".
        qsizetype const row = rows().indexOf(c.entry);
        // Stops the test here: a row of -1 written to autoBoxStatus below would mean a closed
        // popup. The message shows the rows that were listed.
        ASSERT_GE(row, 0) << rows().join(' ').toStdString();
        // While the popup is open the status is the number of the chosen row, so setting it picks
        // the entry that Tab inserts.
        editor->autoBoxStatus = row;
        editor->Ev_KeyDown(QStringLiteral("\t"));
        EXPECT_EQ(editstate::stateOf(document()), c.after);
        EXPECT_EQ(editor->autoBoxStatus, -1);
        EXPECT_FALSE(editor->RectAutoComp()->Visible());
    }
}

TEST_F(EditorCompletionTest, TheLookupFollowsThePathAndTheTypedCase)
{
    // A path that ends in a dot lists the whole level, with its first row selected.
    type("drv.sys.");
    EXPECT_GT(rows().size(), 20);
    EXPECT_TRUE(rows().contains("cfg"));
    EXPECT_TRUE(rows().contains("loadDriver(name,uid,permanent)"));
    EXPECT_EQ(editor->LbAutoComp()->SelectedRowIndex(), 0);
    EXPECT_EQ(editor->autoBoxSValue, "drv.sys.");

    editor->SetCurrentText(QString());
    // Case counts: the engine's level is "sys", so "Sy" matches nothing.
    type("drv.Sy");
    EXPECT_FALSE(editor->RectAutoComp()->Visible());
    EXPECT_EQ(editor->autoBoxStatus, -1);

    // Through an entry that is no level: closed.
    editor->SetCurrentText(QString());
    // "delay" holds a template text, not a dictionary, so the path can't go on behind its dot.
    type("delay.x");
    EXPECT_FALSE(editor->RectAutoComp()->Visible());
    EXPECT_EQ(editor->autoBoxStatus, -1);

    // Names in strings and comments open nothing.
    editor->SetCurrentText(QStringLiteral("x = \"\" // "));
    // Column 5 lies between the two quotes.
    document().EditPosition = 5;
    type("dr");
    EXPECT_EQ(editor->autoBoxStatus, -1);
    // The line grew by the two letters just typed, so its end is read again; that is inside the
    // comment.
    document().EditPosition = document().CurrentText.at(0).size();
    type("dr");
    EXPECT_EQ(editor->autoBoxStatus, -1);
}

TEST_F(EditorCompletionTest, AfterATemplateTypingReplacesItsFieldAndTabMovesOn)
{
    type("if");
    editor->autoBoxStatus = rows().indexOf("if");
    // Return takes the entry as Tab does.
    editor->Ev_KeyDown(QStringLiteral("\r"));
    EXPECT_EQ(editstate::stateOf(document()), (EditState{{"if(x==0) {", "};"}, {0, 4}, {0, 3}}));
    // The template left "x" selected, so the typed letter takes its place.
    type("n");
    EXPECT_EQ(editor->GetCurrentText(QString()), "if(n==0) {\n};");
    editor->SetCurrentText(QString());
    document().EditPosition = 0;
    type("fo");
    editor->autoBoxStatus = rows().indexOf("for");
    editor->Ev_KeyDown(QStringLiteral("\t"));
    ASSERT_EQ(document().getSelectedText(), "i");
    qvtest::screenshot(window->widget(), QStringLiteral("CodeEditor_TemplateField"));
    // Tab goes from field to field.
    QStringList fields;
    // The fields of "(i=0:i<1:i+=1)" are i, 0, i, 1, i and 1. The first is already selected after
    // the insertion, so five Tabs visit the remaining five.
    for (int i = 0; i < 5; ++i) {
        editor->Ev_KeyDown(QStringLiteral("\t"));
        fields << document().getSelectedText();
    }
    EXPECT_EQ(fields, QStringList({"0", "i", "1", "i", "1"}));
}

TEST_F(EditorCompletionTest, ThePopupStandsBelowTheCursorOrAboveAndInsideTheCanvas)
{
    ViewMetrics const view(*editor);
    // No popup is open yet when the two tabs arrive, so they go into the text instead of choosing
    // an entry.
    type("\t\tdrv.s");
    ASSERT_TRUE(editor->RectAutoComp()->Visible());
    // Below the baseline of row 0, its left edge 30 pixels left of the
    // cursor (the line's tabs shown as four blanks each).
    EXPECT_EQ(editor->RectAutoComp()->Top(), editor->CnvText()->Top() + int(std::trunc(30.0)));
    // The cursor stands at the text's width plus 50, and 30 less than that gives the 20 added
    // here. Fractions are cut off, not rounded.
    EXPECT_EQ(editor->RectAutoComp()->Left(), int(std::trunc(view.width("        drv.s") + 20)));
    EXPECT_EQ(editor->LbAutoComp()->Left(), 11);
    EXPECT_EQ(editor->LbAutoComp()->Top(), 9);

    // Near the canvas's bottom: above the cursor's line.
    editor->SetCurrentText(QStringLiteral("// read the sensor and report\n"
                                          "sensorTask = func(level, threshold) {\n"
                                          "\tif (drv.sys.cfg.user == \"lab \\\"1\\\"\") {\n"
                                          "\t\tlevel = drv.adc1.var.level * 0.25 + threshold;\n"
                                          "\t\tdrv.mqtt.publish(\"lab/sensor\", level); // out\n"
                                          "\t} else {\n"
                                          "\t\tdelay(100);\n"
                                          "\t\tnotify(\"idle\", me.count + 0x1F);\n"
                                          "\t};\n"
                                          "};\n"
                                          "\n"
                                          "result = "));
    document().EditLine = 11;
    // Behind the blank of "result = ", the last of the twelve lines.
    document().EditPosition = 9;
    type("dr");
    double const below = 30 + 11 * (view.h + 2);
    ASSERT_TRUE(editor->RectAutoComp()->Visible());
    // A precondition for the next check: with 160 pixels or more left below the line the popup
    // might not have to go above it.
    ASSERT_LT(editor->CnvText()->Height(), below + 160);
    // The popup moves up by 200 from the place it would have had below the line.
    EXPECT_EQ(editor->RectAutoComp()->Top(), editor->CnvText()->Top() + int(std::trunc(below)) - 200);
    qvtest::screenshot(window->widget(), QStringLiteral("CodeEditor_CompletionPopup"));

    // Near the right edge: its right edge meets the canvas's.
    editor->SetCurrentText(QString(60, QLatin1Char(' ')));
    // So far to the right that a popup starting 30 pixels left of the cursor would run over the
    // edge.
    document().EditPosition = 60;
    type("dr");
    EXPECT_EQ(editor->RectAutoComp()->Left() + editor->RectAutoComp()->Width(), editor->CnvText()->Width());
}

TEST_F(EditorCompletionTest, TypingGoesOnWhileTheListHasTheFocus)
{
    // Only an active window has a focus widget, and typeReal sends its keys to that widget.
    ASSERT_TRUE(qvtest::activate(window->widget()));
    editor->SetFocus();
    typeReal(QStringLiteral("lib.m"));
    ASSERT_TRUE(editor->RectAutoComp()->Visible());
    // Opening the popup gives its list the focus, so from here on the keys reach the list first.
    EXPECT_EQ(QApplication::focusWidget(), editor->LbAutoComp()->widget());
    // Keys the list does not use go on to the text.
    typeReal(QStringLiteral("ath.s"));
    EXPECT_EQ(editor->GetCurrentText(QString()), "lib.math.s");
    // The list is looked up again with each key that goes on to the text, so it now shows the
    // level under "lib.math".
    EXPECT_EQ(rows(), QStringList({"sin(number)", "sqrt(number)"}));
    // Down moves the list's own selection; Return takes that row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(editor->LbAutoComp()->SelectedRowIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(editor->GetCurrentText(QString()), "lib.math.sqrt(number);");
    EXPECT_EQ(document().getSelectedText(), "number");
    // Choosing an entry closes the popup and hands the focus back to the text.
    EXPECT_EQ(QApplication::focusWidget(), editor->widget());
    // Tab in the list takes its row as well.
    QTest::keyClick(editor->widget(), Qt::Key_End);
    // Drops the selected "number", which the next typed character would otherwise replace.
    document().SelPosition = -1;
    // The length of "lib.math.sqrt(number);", so typing goes on at the end of the line.
    document().EditPosition = 22;
    typeReal(QStringLiteral(" de"));
    ASSERT_EQ(QApplication::focusWidget(), editor->LbAutoComp()->widget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(editor->GetCurrentText(QString()), "lib.math.sqrt(number); delay(1000);");
    EXPECT_EQ(QApplication::focusWidget(), editor->widget());
    // Backspace in the list too, and Escape closes it from there.
    document().SelPosition = -1;
    // The end again: 22, a blank and the 12 characters of "delay(1000);" make 35.
    document().EditPosition = 35;
    typeReal(QStringLiteral(" lib.x"));
    ASSERT_FALSE(editor->RectAutoComp()->Visible());
    // Nothing under "lib" starts with "x", so the popup was closed and the text had the focus.
    // Removing the "x" leaves "lib.", which lists the level again.
    QTest::keyClick(editor->widget(), Qt::Key_Backspace);
    ASSERT_TRUE(editor->RectAutoComp()->Visible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(editor->RectAutoComp()->Visible());
    // Escape leaves -2, a state distinct from the -1 of a popup that found nothing or was used.
    EXPECT_EQ(editor->autoBoxStatus, -2);
    EXPECT_EQ(QApplication::focusWidget(), editor->widget());
}

TEST_F(EditorCompletionTest, TheListsHandlersPaintKeyAndHandTheFocusBack)
{
    type("wa");
    ASSERT_EQ(rows(), QStringList({"wait"}));
    // Rows paint their own background: the selected one in the selection
    // colour, the others in the box's colour.
    ravik::Picture cell(20, 10);
    // Row 0 is the only one and is selected. Returning true tells the list that the background is
    // already painted.
    EXPECT_TRUE(editor->LbAutoComp_PaintCellBackground(cell.Graphics(), 0, 0));
    EXPECT_EQ(cell.RGBSurface()->Pixel(5, 5), editor->SelectionColor);
    // Row 3 lies past the last entry and is painted all the same, in the colour of the box.
    EXPECT_TRUE(editor->LbAutoComp_PaintCellBackground(cell.Graphics(), 3, 0));
    EXPECT_EQ(cell.RGBSurface()->Pixel(5, 5), editor->CompleteBoxColor);

    // Return with no row selected inserts nothing and is not handled.
    editor->LbAutoComp()->SelectedRowIndex(-1);
    // The list's selection counts here, unlike in the tests that set autoBoxStatus themselves.
    EXPECT_FALSE(editor->LbAutoComp_KeyDown(QStringLiteral("\r")));
    EXPECT_EQ(editor->GetCurrentText(QString()), "wa");
    // A double click on a row inserts it.
    editor->LbAutoComp()->SelectedRowIndex(0);
    editor->LbAutoComp_DoublePressed();
    EXPECT_EQ(editor->GetCurrentText(QString()), "wait(\"name\",100);");
    // Between the quotes of the template, as when Return or Tab inserts it.
    EXPECT_EQ(document().EditPosition, 6);
}

TEST_F(EditorCompletionTest, ThePopupNeverListsAnEmptyName)
{
    ASSERT_TRUE(qvtest::activate(window->widget()));
    editor->SetFocus();
    // A path left at its dot is gathered as a level that holds an empty
    // name: typing it again with the dot opens nothing.
    typeReal(QStringLiteral("count. "));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(document().getBeginTabs(-1), 0);
    // The name is known from the first line of the text alone, since the engine tree didn't supply
    // it.
    typeReal(QStringLiteral("coun"));
    EXPECT_TRUE(rows().contains("count"));
    // The level gathered for "count" has nothing but the empty name, so no row is left and the
    // popup closes.
    typeReal(QStringLiteral("t."));
    EXPECT_EQ(editor->GetCurrentText(QString()), "count. \ncount.");
    EXPECT_FALSE(editor->RectAutoComp()->Visible());
    EXPECT_EQ(editor->autoBoxStatus, -1);

    // An empty name in a host's dictionary is not listed.
    editor->SetSaved(true, QString());
    editor->Cmd_Open(QString(), QString(), parseDict(R"J({"box":{"":"","size":""}})J"), true, false);
    editor->SetFocus();
    typeReal(QStringLiteral("box."));
    ASSERT_TRUE(editor->RectAutoComp()->Visible());
    // The empty name is left out but its neighbour stays, so the popup opens with one row.
    EXPECT_EQ(rows(), QStringList({"size"}));
}

} // namespace
