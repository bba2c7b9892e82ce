// Editing values in place on the Script page, with input through the window
// system: every edit is checked in the editor's rows and by a script that
// reads the engine's tree back.

#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "engine/system/System.h"
#include "tests/designer/valuetools/ValueToolsFixture.h"

#include <QScrollBar>

#include <QWheelEvent>

using valuetest::of;
using valuetest::text;
using valuetest::typed;
using CellTypes = ravik::DesktopListBox::CellTypes;

class ValueEditingTest : public ValueToolsTest {
protected:
    // Opens the value cell of the path and runs the keys; leaves it with a
    // press on the name of the row `leaveTo`.
    void editValue(QString const& path, std::function<void()> const& keys, QString const& leaveTo)
    {
        click(rowOf(path), 1);
        ASSERT_NE(field(), nullptr) << path.toStdString();
        keys();
        int const other = rowOf(leaveTo);
        click(other, 0, nameX(other));
    }
    void replaceAll(QString const& keys)
    {
        field()->selectAll();
        type(keys);
    }
    // Renames through a double press on the name and Return.
    void rename(QString const& path, QString const& name)
    {
        int const row = rowOf(path);
        ASSERT_GE(row, 0) << path.toStdString();
        click(row, 0, nameX(row));
        doubleClick(row, 0, nameX(row));
        ASSERT_NE(field(), nullptr) << "the name " << path.toStdString() << " did not open";
        field()->selectAll();
        if (name.isEmpty())
            key(Qt::Key_Backspace);
        else
            type(name);
        key(Qt::Key_Return);
        qvtest::flushEvents();
    }
    Ctrl_CodeFinal& code() { return *script().codeEdit(); }
    // Replaces the code editor's whole document, as typing over it does.
    void typeCode(QString const& replacement)
    {
        std::shared_ptr<CEditData> const document = code().currentEdit;
        ASSERT_NE(document, nullptr);
        document->SelLine = 0;
        document->SelPosition = 0;
        document->EditLine = std::int64_t(document->CurrentText.size()) - 1;
        document->EditPosition = 1 << 20;
        document->insertText(replacement);
    }
};

TEST_F(ValueEditingTest, TypedValuesAreStoredAtOnceOrRefused)
{
    ASSERT_TRUE(started);
    put(":t.n", of(rvk::Variant(std::int64_t(12))));
    put(":t.d", of(rvk::Variant(0.5)));
    put(":t.s", text("x"));
    put(":t.z", text("leave here"));
    script().Init(":t", nullptr);
    showScript();

    struct Case {
        QString path;
        std::function<void()> keys;
        QString cell;   // while the cell is open
        QString engine; // what the engine holds then
    } const table[] = {
        {":t.n", [this] { key(Qt::Key_End); type("a"); }, "12", "12"},
        {":t.n", [this] { key(Qt::Key_End); type("."); }, "12", "12"},
        {":t.n", [this] { key(Qt::Key_End); type("3"); }, "123", "123"},
        {":t.n", [this] { key(Qt::Key_End); key(Qt::Key_Backspace); key(Qt::Key_Backspace); key(Qt::Key_Backspace); }, "1", "1"},
        {":t.n", [this] { replaceAll("007"); }, "007", "7"},
        {":t.n", [this] { replaceAll(QString(19, QLatin1Char('9'))); }, QString(18, QLatin1Char('9')), "1e+18"},
        {":t.d", [this] { replaceAll("1.5"); }, "1.5", "1.5"},
        {":t.d", [this] { field()->selectAll(); field()->insert("1e999"); }, "1.5", "1.5"},
        {":t.s", [this] { replaceAll("007"); }, "007", "\"007\""},
        {":t.s", [this] { key(Qt::Key_End); type("Up"); }, "007Up", "\"007Up\""},
    };
    for (Case const& c : table) {
        SCOPED_TRACE(c.path.toStdString() + " -> " + c.cell.toStdString());
        int const row = rowOf(c.path);
        click(row, 1);
        ASSERT_NE(field(), nullptr);
        c.keys();
        EXPECT_EQ(rows().CellTextAt(row, 1), c.cell);
        EXPECT_EQ(field()->text(), c.cell);
        EXPECT_EQ(engineReads(c.path.mid(1)), c.engine) << "stored as typed, before the cell is left";
        if (c.engine == "1e+18") {
            EXPECT_EQ(engineReads(c.path.mid(1) + " == 999999999999999999"), "true") << "the whole number, not rounded";
        }
        int const other = rowOf(":t.z");
        click(other, 0, nameX(other));
        EXPECT_EQ(field(), nullptr);
    }
    // Emptying a number is undone.
    int const n = rowOf(":t.n");
    click(n, 1);
    field()->selectAll();
    key(Qt::Key_Backspace);
    EXPECT_EQ(field()->text(), QString(18, QLatin1Char('9')));

    // The check box turns over at a press, stores at once and leaves the
    // selection alone.
    put(":t.on", of(rvk::Variant(false)));
    script().expand(-1);
    rows().SelectedRowIndex(rowOf(":t.z"));
    int const on = rowOf(":t.on");
    for (bool expected : {true, false}) {
        click(on, 1);
        EXPECT_EQ(rows().CellCheckBoxValueAt(on, 1), expected);
        EXPECT_EQ(engineReads("t.on"), expected ? "true" : "false");
        EXPECT_EQ(rows().SelectedRowIndex(), rowOf(":t.z"));
    }
}

TEST_F(ValueEditingTest, ScriptTypedIntoACellIsStoredWhenLeftAndOnlyWhenItCompiles)
{
    ASSERT_TRUE(started);
    put(":t.n", of(rvk::Variant(std::int64_t(12))));
    put(":t.m", of(rvk::Variant(std::int64_t(5))));
    put(":t.s", text("untouched"));
    script().Init(":t", nullptr);
    showScript();

    int const n = rowOf(":t.n");
    click(n, 1);
    replaceAll(":x+1");
    EXPECT_EQ(engineReads("t.n"), "12") << "script is not stored while it is typed";
    // Leaving by a press on another row: the cell's loss of focus comes
    // first and stores into its own element.
    int const s = rowOf(":t.s");
    click(s, 0, nameX(s));
    int const kind = engineReads("lib.val.type(t.n)").toInt();
    EXPECT_TRUE(kind >= qv2core::V_FUNC && kind <= qv2core::V_SWITCH) << kind;
    EXPECT_EQ(engineReads("t.s"), "\"untouched\"");
    EXPECT_TRUE(rows().CellTextAt(n, 1).contains("x + 1") || rows().CellTextAt(n, 1) == "x+1..") << rows().CellTextAt(n, 1).toStdString();

    qsizetype const shown = dialogCount();
    int const m = rowOf(":t.m");
    click(m, 1);
    replaceAll(":x+");
    click(s, 0, nameX(s));
    ASSERT_EQ(dialogCount(), shown + 1);
    EXPECT_TRUE(lastMessage().startsWith("The script typed for t.m does not compile:\r")) << lastMessage().toStdString();
    EXPECT_FALSE(lastMessage().contains("ErrorCode")) << lastMessage().toStdString();
    EXPECT_EQ(engineReads("t.m"), "5") << "the element keeps its value";
    EXPECT_EQ(rows().CellTextAt(m, 1), "5");
}

TEST_F(ValueEditingTest, RenamesApplyOrRestoreTheOldName)
{
    ASSERT_TRUE(started);
    put(":t.old", text("o"));
    put(":t.other", text("x"));
    put(":t.abc", text("c"));
    put(":t.m.deep", text("d"));
    put(":t.m.zz", text("z"));
    auto list = typed(qv2core::V_LIST);
    list->Subscript(rvk::Variant(std::int64_t(0)), text("first"));
    put(":t.list", list);
    script().Init(":t", nullptr);
    showScript();

    struct Case {
        QString path;
        QString name;
        bool message; // "Name already exists"
    } const refused[] = {
        {":t.old", "other", true}, {":t.old", "2x", false}, {":t.old", "a.b", false},
        {":t.old", ":x", false},   {":t.old", "", false},   {":t.old", "x[1]", false},
    };
    for (Case const& c : refused) {
        SCOPED_TRACE(c.name.toStdString());
        qsizetype const shown = dialogCount();
        rename(c.path, c.name);
        EXPECT_EQ(dialogCount(), shown + (c.message ? 1 : 0));
        if (c.message) {
            EXPECT_EQ(lastMessage(), "Name already exists");
        }
        EXPECT_EQ(rows().CellTextAt(rowOf(":t.old"), 0), "old");
        EXPECT_EQ(engineReads("t"), R"({"abc":"c","list":["first"],"m":{"deep":"d","zz":"z"},"old":"o","other":"x"})");
    }

    // An element of a list is named by its index.
    open({":t.list"});
    rename(":t.list[0]", "5");
    EXPECT_EQ(rows().CellTextAt(rowOf(":t.list[0]"), 0), "0");

    // A change of letter case is a new name.
    rename(":t.abc", "Abc");
    EXPECT_EQ(engineReads("t"), R"({"Abc":"c","list":["first"],"m":{"deep":"d","zz":"z"},"old":"o","other":"x"})");
    EXPECT_EQ(texts(), (QStringList{"Abc=c", "list=", "m=", "old=o", "other=x"})) << "the first level listed anew, collapsed";

    // A deeper entry: its container is listed anew, in key order.
    open({":t.m"});
    rename(":t.m.deep", "zzz");
    EXPECT_EQ(engineReads("t.m"), R"({"zz":"z","zzz":"d"})");
    EXPECT_EQ(texts(rowOf(":t.m"), 3), (QStringList{"m=", ".zz=z", ".zzz=d"}));
    EXPECT_EQ(rows().RowTagAt(rowOf(":t.m") + 2).StringValue(), ":t.m.zzz");
}

TEST_F(ValueEditingTest, TheCodeEditorShowsTheCompilersErrorsAndStoresFixedScript)
{
    ASSERT_TRUE(started);
    put(":t.inner.code", of(rvk::Variant(":{x+=1;}")));
    put(":t.inner.name", text("n"));
    script().Init(":t", nullptr);
    showScript();
    open({":t.inner"});
    paint();
    int const row = rowOf(":t.inner.code");
    ASSERT_EQ(rows().CellTextAt(row, 1), "x+1..");
    QString const before = engineReads("t.inner.code");

    click(row, 1);
    ASSERT_TRUE(code().Visible() && code().Enabled());
    int const left = rows().Left() + view()->columnWidth(0) + 2;
    EXPECT_EQ(QRect(code().Left(), code().Top(), code().Width(), code().Height()),
              QRect(left, rows().Top() + 1, script().Width() - left, rows().Height() - 2));
    EXPECT_TRUE(code().GetCurrentText(QString()).contains("x += 1")) << code().GetCurrentText(QString()).toStdString();
    EXPECT_FALSE(code().isChanged(QString()));

    typeCode("{\n\tx += ;\n}");
    int const name = rowOf(":t.inner.name");
    click(name, 0, nameX(name));
    EXPECT_TRUE(code().Enabled()) << "an error keeps the editor open";
    ASSERT_TRUE(code().LBErrors()->Visible());
    ASSERT_GE(code().LBErrors()->RowCount(), 1);
    EXPECT_EQ(engineReads("t.inner.code"), before) << "the value is unchanged";
    code().LBErrors()->SelectedRowIndex(0);
    std::shared_ptr<CEditData> const document = code().currentEdit;
    EXPECT_EQ(document->SelLine, 1);
    EXPECT_EQ(document->getSelectedText(), "+=") << "the faulty token";
    qvtest::screenshot(main->widget(), "valuetools-code-editor-error");

    typeCode("{\n\tx += 2;\n}");
    click(name, 0, nameX(name));
    EXPECT_FALSE(code().Enabled());
    EXPECT_FALSE(code().Visible());
    int const kind = engineReads("lib.val.type(t.inner.code)").toInt();
    EXPECT_TRUE(kind >= qv2core::V_FUNC && kind <= qv2core::V_SWITCH) << kind;
    EXPECT_NE(engineReads("t.inner.code"), before);
    // The container was listed again: the row shows the stored script.
    paint();
    int const listed = rowOf(":t.inner.code");
    EXPECT_EQ(rows().CellTextAt(listed, 1), "x+1..");
    EXPECT_TRUE(rows().CellTagAt(listed, 1).StringValue().contains("x += 2")) << rows().CellTagAt(listed, 1).StringValue().toStdString();
}

TEST_F(ValueEditingTest, TextKeptOpenByAnErrorNeverReachesTheNextValuePressed)
{
    ASSERT_TRUE(started);
    QString const longText = QStringLiteral(":not script, ") + QString(300, QLatin1Char('w'));
    put(":t.code", of(rvk::Variant(":{x+=1;}")));
    put(":t.long", text(longText));
    script().Init(":t", nullptr);
    showScript();
    QString const codeBefore = engineReads("t.code");

    click(rowOf(":t.code"), 1);
    typeCode("{ x += ; }");
    click(rowOf(":t.long"), 0, nameX(rowOf(":t.long")));
    ASSERT_TRUE(code().Enabled());

    // Another value: the editor shows it as it is, and leaving it unchanged
    // stores nothing.
    click(rowOf(":t.long"), 1);
    EXPECT_EQ(code().GetCurrentText(QString()), longText);
    EXPECT_FALSE(code().isChanged(QString()));
    click(rowOf(":t.code"), 0, nameX(rowOf(":t.code")));
    EXPECT_FALSE(code().Enabled());
    EXPECT_EQ(engineReads("t.long"), "\"" + longText + "\"");
    EXPECT_EQ(engineReads("t.code"), codeBefore);

    // A text edited there stays a text, also one that begins with ":".
    click(rowOf(":t.long"), 1);
    typeCode(":x+1");
    click(rowOf(":t.code"), 0, nameX(rowOf(":t.code")));
    EXPECT_EQ(engineReads("t.long"), "\":x+1\"");
}

TEST_F(ValueEditingTest, SecretSettingsShowStarsAndAnEmptyFieldKeepsTheSecret)
{
    ASSERT_TRUE(started);
    put(":t.cfg.mqttPassword", text("hunter2"));
    put(":t.cfg.pin", of(rvk::Variant(std::int64_t(1234))));
    put(":t.cfg.apiToken", of(rvk::Variant(std::int64_t(99))));
    script().Init(":t.cfg", nullptr);
    showScript();
    EXPECT_EQ(texts(), (QStringList{"apiToken=***", "mqttPassword=***", "pin=1234"}));

    int const secret = rowOf(":t.cfg.mqttPassword");
    click(secret, 1);
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->text(), "") << "editing starts from an empty field";
    click(rowOf(":t.cfg.pin"), 0, nameX(rowOf(":t.cfg.pin")));
    EXPECT_EQ(engineReads("t.cfg.mqttPassword"), "\"hunter2\"");
    EXPECT_EQ(rows().CellTextAt(secret, 1), "***");

    click(secret, 1);
    type("s3cret");
    EXPECT_EQ(engineReads("t.cfg.mqttPassword"), "\"hunter2\"") << "stored when left";
    click(rowOf(":t.cfg.pin"), 0, nameX(rowOf(":t.cfg.pin")));
    EXPECT_EQ(engineReads("t.cfg.mqttPassword"), "\"s3cret\"");
    EXPECT_EQ(rows().CellTextAt(secret, 1), "***");

    // A secret number takes numbers only.
    int const token = rowOf(":t.cfg.apiToken");
    click(token, 1);
    type("4x2");
    EXPECT_EQ(field()->text(), "42");
    click(rowOf(":t.cfg.pin"), 0, nameX(rowOf(":t.cfg.pin")));
    EXPECT_EQ(engineReads("t.cfg.apiToken"), "42");
    EXPECT_EQ(rows().CellTextAt(token, 1), "***");
}

TEST_F(ValueEditingTest, PressesOnNamesExpandRecordOrCommitAndTheWheelStaysOverTheEditor)
{
    ASSERT_TRUE(started);
    for (int i = 0; i < 60; ++i)
        put(QStringLiteral(":t.m.k%1").arg(i, 2, 10, QLatin1Char('0')), of(rvk::Variant(std::int64_t(i))));
    put(":t.code", of(rvk::Variant(":{x+=1;}")));
    put(":t.lib", typed(qv2core::V_MAP));
    script().Init(":t", nullptr);
    showScript();
    int const m = rowOf(":t.m");

    // The disclosure area expands and collapses; x exactly at the
    // indentation does nothing.
    click(m, 0, 4);
    EXPECT_TRUE(rows().RowExpandedAt(m));
    click(m, 0, 4);
    EXPECT_FALSE(rows().RowExpandedAt(m));
    rows().SelectedRowIndex(-1);
    click(m, 0, int(rows().CellTagAt(m, 0).DoubleValue()));
    EXPECT_FALSE(rows().RowExpandedAt(m));
    EXPECT_EQ(rows().SelectedRowIndex(), -1);
    // A double press that no single press on a name prepared opens nothing.
    script().LBEntries_DoublePressed();
    EXPECT_EQ(field(), nullptr);
    // The value cell of a container clears the selection.
    rows().SelectedRowIndex(m);
    click(m, 1);
    EXPECT_EQ(rows().SelectedRowIndex(), -1);

    // With the code editor open the disclosure area still works and the
    // editor stays; the wheel over the value column does not scroll the
    // list, over the names it does.
    paint();
    click(rowOf(":t.code"), 1);
    ASSERT_TRUE(code().Enabled());
    click(m, 0, 4);
    EXPECT_TRUE(rows().RowExpandedAt(m));
    EXPECT_TRUE(code().Enabled());
    auto wheel = [&](int x) {
        QPoint const at(x, 40);
        QWheelEvent event(at, view()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view()->viewport(), &event);
        qvtest::flushEvents();
        return rows().ScrollPosition();
    };
    int const top = rows().ScrollPosition();
    EXPECT_EQ(wheel(rows().ColumnWidths().toInt() + 40), top);
    EXPECT_GT(wheel(10), top);
    click(rowOf(":t.code"), 0, nameX(rowOf(":t.code")));
    EXPECT_FALSE(code().Enabled());
    int const scrolled = rows().ScrollPosition();
    EXPECT_GT(wheel(rows().ColumnWidths().toInt() + 40), scrolled);
}

TEST_F(ValueEditingTest, EntriesWhoseKeysDoNotFitAPathAreListedReadOnly)
{
    ASSERT_TRUE(started);
    put(":t.plain", text("p"));
    auto t = Globals::qvGlobals->Subscript(rvk::Variant(":t"));
    auto dotted = typed(qv2core::V_MAP);
    dotted->Subscript(rvk::Variant("c"), text("inside"));
    t->Subscript(rvk::Variant("a.b"), dotted);
    t->Subscript(rvk::Variant("x[1]"), of(rvk::Variant(true)));
    // The binding reads such a key as a path: the engine's map takes it.
    auto [entry, added] = qv2core::System::globalVals["t"].SMap().try_emplace(":colon");
    ASSERT_TRUE(added);
    qv2core::PNewValue(&entry->second) = std::string("colon");
    script().Init(":t", nullptr);
    showScript();
    EXPECT_EQ(texts(), (QStringList{":colon=colon", "a.b=", "plain=p", "x[1]="}));

    int const dottedRow = open({":t.a.b"});
    ASSERT_GE(dottedRow, 0);
    EXPECT_EQ(texts(dottedRow, 2), (QStringList{"a.b=", ".c=inside"})) << "its own children, by their keys";
    for (QString const& path : {QStringLiteral("::colon"), QStringLiteral(":t.a.b"), QStringLiteral(":t.a.b.c"),
                                QStringLiteral(":t.x[1]")}) {
        int const row = path == "::colon" ? 0 : rowOf(path);
        SCOPED_TRACE(path.toStdString());
        EXPECT_NE(rows().CellTypeAt(row, 0), CellTypes::TextField);
        EXPECT_NE(rows().CellTypeAt(row, 1), CellTypes::TextField);
        click(row, 1);
        EXPECT_EQ(field(), nullptr);
    }
    EXPECT_TRUE(rows().CellCheckBoxValueAt(rowOf(":t.x[1]"), 1)) << "a switch that cannot be reached stays";
    EXPECT_EQ(engineReads("t"), R"({":colon":"colon","a.b":{"c":"inside"},"plain":"p","x[1]":true})");
    EXPECT_FALSE(holds(":t.a"));
}

TEST_F(ValueEditingTest, TheCodeEditorLiesOverTheWholeValueColumnAlsoBesideAScrollBar)
{
    ASSERT_TRUE(started);
    put(":t.inner.code", of(rvk::Variant(":{x+=1;}")));
    // Rows enough for a vertical scroll bar, which takes its room from the
    // name column.
    for (int i = 0; i < 60; ++i)
        put(QStringLiteral(":t.inner.v%1").arg(i, 2, 10, QLatin1Char('0')), of(rvk::Variant(std::int64_t(4096))));
    script().Init(":t", nullptr);
    showScript();
    open({":t.inner"});
    paint();
    ASSERT_TRUE(view()->verticalScrollBar()->isVisible());
    ASSERT_LT(view()->columnWidth(0), rows().ColumnWidths().toInt()) << "the bar took its room from the names";

    click(rowOf(":t.inner.code"), 1);
    ASSERT_TRUE(code().Visible() && code().Enabled());
    // The values begin 2 pixels into their column: the editor starts
    // between the column's edge and there, so not a digit of 4096 shows
    // beside it and no name is covered.
    int const values = view()->viewport()->mapTo(script().widget(), cellRect(rowOf(":t.inner.v00"), 1).topLeft()).x();
    EXPECT_GE(code().Left(), values);
    EXPECT_LE(code().Left(), values + 2);
    EXPECT_EQ(code().Left() + code().Width(), script().Width());

    // The wheel over the names still scrolls the list, over the editor not.
    EXPECT_FALSE(script().LBEntries_MouseWheel(view()->columnWidth(0) - 5, 10, 0, -120));
    EXPECT_TRUE(script().LBEntries_MouseWheel(view()->columnWidth(0) + 5, 10, 0, -120));
}
