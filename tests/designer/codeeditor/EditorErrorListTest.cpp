// The compile-error list: the real compiler's errors for a document's code,
// compiled through the host binding as the hosts do, land on the faulty
// text; and the list's own rules.
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Pair.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopListBox.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/designer/codeeditor/EditorWindow.h"
#include "tests/support/HostEngine.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QAbstractItemView>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

class EditorErrorListTest : public qvtest::HostEngineFixture<ravik::QtHost> {
protected:
    static void SetUpTestSuite() { qvtest::qtApp(); }
    ~EditorErrorListTest() override { qvtest::closeAllWindows(); }

    // What the compiler says of the document's code: its error text, or the
    // empty text when the code compiles.
    static QString compile(Ctrl_CodeFinal& editor, QString const& key)
    {
        QString const code = editor.GetCurrentCode(key);
        auto const value = std::make_shared<qv2core::RI20::Value>(rvk::Variant(code.toStdString()));
        return value->Type() == qv2core::V_ERROR ? QString::fromStdString(value->toText()) : QString();
    }

    static QStringList rows(Ctrl_CodeFinal& editor)
    {
        QStringList shown;
        for (int row = 0; row < editor.LBErrors()->RowCount(); ++row)
            shown << editor.LBErrors()->CellTextAt(row, 0) + QLatin1Char(' ') + editor.LBErrors()->CellTextAt(row, 1);
        return shown;
    }

    qvtest::TempHome home;
};

struct CompileCase {
    char const* name;
    char const* text;
    // Per row of the list: its line and the text that choosing it selects.
    std::vector<std::pair<std::int64_t, char const*>> rows;
};

class CompilerErrors : public EditorErrorListTest, public ::testing::WithParamInterface<CompileCase> {};

TEST_P(CompilerErrors, ChoosingARowSelectsExactlyTheFaultyToken)
{
    CompileCase const& c = GetParam();
    auto window = openEditor();
    Ctrl_CodeFinal& editor = *window->editor;
    editor.Cmd_Open(QString(), QString::fromUtf8(c.text), nullptr, true, false);
    QString const errors = compile(editor, QString());
    ASSERT_TRUE(errors.startsWith("ErrorCode:2(")) << errors.toStdString();
    editor.setErrors(errors, QString());
    ASSERT_TRUE(editor.LBErrors()->Visible());
    // The header names both columns.
    auto const* view = qobject_cast<QAbstractItemView const*>(editor.LBErrors()->widget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "Line");
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), "Error");
    ASSERT_EQ(editor.LBErrors()->RowCount(), int(c.rows.size())) << rows(editor).join(" | ").toStdString();
    for (int row = 0; row < int(c.rows.size()); ++row) {
        SCOPED_TRACE(rows(editor)[row].toStdString());
        auto const& [line, token] = c.rows[std::size_t(row)];
        EXPECT_EQ(editor.LBErrors()->CellTextAt(row, 0), QString::number(line));
        EXPECT_FALSE(editor.LBErrors()->CellTextAt(row, 1).isEmpty());
        editor.LBErrors()->SelectedRowIndex(row);
        CEditData const& document = *editor.currentEdit;
        EXPECT_EQ(document.getSelectedText(), QString::fromUtf8(token));
        EXPECT_EQ(document.SelLine, line);
        EXPECT_EQ(document.EditLine, line);
        EXPECT_FALSE(document.selBackwards);
    }
    // A compile that succeeds clears and hides the list.
    editor.SetCurrentText(QStringLiteral("x = 1"));
    editor.setErrors(compile(editor, QString()), QString());
    EXPECT_FALSE(editor.LBErrors()->Visible());
    EXPECT_EQ(editor.LBErrors()->RowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, CompilerErrors,
    ::testing::Values(
        // The compiled code has the comment cut: its offsets are not the
        // document's own.
        CompileCase{"AfterACommentLine", "{\n// set up the sum\nx = (1 + 2));\n}", {{2, ")"}}},
        // Offsets count bytes, and "é" takes two.
        CompileCase{"AfterAnAccent", "{\ns = \"é\"; // café\ny = \"ü\" + 2 3;\n}", {{2, "2"}}},
        CompileCase{"TwoOnOneLine", "{\n  a = 1 2; b = 3 4;\n}", {{1, "1"}, {1, "3"}}},
        CompileCase{"AtTheEndOfTheText", "x = 1 +", {{0, "+"}}}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(EditorErrorListTest, TheListShowsRowsOfItsDocumentOnly)
{
    auto window = openEditor(EditorSetup().multiDocument());
    Ctrl_CodeFinal& editor = *window->editor;
    editor.Cmd_Open("onSend", "abc\n0123456789", nullptr, true, false);
    editor.Cmd_Open("onReceive", "r", nullptr, true, false);

    // A document that is not shown gets its rows; the row's line and the
    // positions it keeps.
    editor.setErrors("ErrorCode:2(5-9:bad)", ":onSend");
    ASSERT_EQ(rows(editor), QStringList({"1 bad"}));
    auto const start = editor.LBErrors()->CellTagAt(0, 0).ObjectValue<ravik::Pair>();
    auto const end = editor.LBErrors()->CellTagAt(0, 1).ObjectValue<ravik::Pair>();
    EXPECT_EQ(start->Left.Int64Value() * 100 + start->Right.Int64Value(), 101);
    EXPECT_EQ(end->Left.Int64Value() * 100 + end->Right.Int64Value(), 106);

    // Choosing it while the short document is current selects inside that
    // document, never beyond its lines.
    editor.LBErrors()->SelectedRowIndex(0);
    EXPECT_EQ(editstate::stateOf(*editor.currentEdit), (editstate::EditState{{"r"}, {0, 1}, {0, 1}}));

    // The same key with and without ":" names the same document; a key that
    // names none leaves rows and visibility alone.
    editor.Cmd_Open("onSend", QString(), nullptr, true, false);
    editor.setErrors("ErrorCode:2(0-0:first)", "onSend");
    EXPECT_EQ(rows(editor), QStringList({"0 first"}));
    editor.LBErrors()->SelectedRowIndex(0);
    EXPECT_EQ(editor.currentEdit->getSelectedText(), "a");
    editor.setErrors("ErrorCode:2(1-1:other)", "missing");
    EXPECT_EQ(rows(editor), QStringList({"0 first"}));
    EXPECT_TRUE(editor.LBErrors()->Visible());

    // A text without errors in the engine's form leaves the list shown and
    // empty; the empty text hides it.
    editor.setErrors("nothing to see", QString());
    EXPECT_TRUE(rows(editor).isEmpty());
    EXPECT_TRUE(editor.LBErrors()->Visible());
    editor.setErrors(QString(), QString());
    EXPECT_FALSE(editor.LBErrors()->Visible());
    EXPECT_EQ(editor.CnvText()->Height(), 173);

    // Without a current document choosing a row does nothing.
    editor.setErrors("ErrorCode:2(0-0:x)", "onSend");
    editor.Cmd_Close(QString());
    editor.LBErrors()->SelectedRowIndex(-1);
    editor.LBErrors()->SelectedRowIndex(0);
    EXPECT_EQ(editor.currentEdit, nullptr);
}

TEST_F(EditorErrorListTest, TheChosenErrorIsPaintedInLightRedOnce)
{
    auto window = openEditor();
    Ctrl_CodeFinal& editor = *window->editor;
    editor.Cmd_Open(QString(), QStringLiteral("x          \ny"), nullptr, true, false);
    editor.setErrors("ErrorCode:2(2-9:blanks)", QString());
    editor.LBErrors()->SelectedRowIndex(0);
    ViewMetrics const view(editor);
    double const y = view.baseline(0) - view.h0 / 2;
    double const x = 50 + view.width("x   ");
    EXPECT_EQ(pixel(*editor.imgNext, x, y), ravik::Color(0xFF9A98));
    EXPECT_EQ(editor.SelectionColor, ravik::Color(0xB4D5FE));
    editor.drawText(-1);
    EXPECT_EQ(pixel(*editor.imgNext, x, y), ravik::Color(0xB4D5FE));
}

TEST_F(EditorErrorListTest, ScreenshotOfColouredScriptWithAnErrorChosen)
{
    auto window = openEditor(EditorSetup().size(760, 460));
    Ctrl_CodeFinal& editor = *window->editor;
    editor.Cmd_Open(QString(),
                    QStringLiteral("{\n"
                                   "\t// blink the lamp five times\n"
                                   "\tfor (i = 0; i < 5; i += 1) {\n"
                                   "\t\tdrv.gpio.set(13, true);\n"
                                   "\t\tdelay(0x1F4);\n"
                                   "\t\tdrv.gpio.set(13, false) 2;\n"
                                   "\t\tlog = \"step \\\"\" + i; // quoted\n"
                                   "\t}\n"
                                   "\tresult = 12ab + 1.2.3 + naïve;\n"
                                   "}"),
                    nullptr, true, false);
    editor.setErrors(compile(editor, QString()), QString());
    ASSERT_GT(editor.LBErrors()->RowCount(), 0);
    editor.LBErrors()->SelectedRowIndex(0);
    qvtest::screenshot(window->widget(), QStringLiteral("CodeEditor_ColouredScriptAndErrors"));
}

} // namespace
