// The value tree editor's context menu on the Script page: which items it
// enables, and what new, copy, cut, paste, delete and reset do to the
// engine's tree, read back by scripts.

#include "designer/valuetools/RI20ValueEdit.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "tests/designer/messagepage/MessageBoxAnswer.h"
#include "tests/designer/valuetools/ValueToolsFixture.h"

#include <QContextMenuEvent>

#include <functional>

using valuetest::of;
using valuetest::text;
using valuetest::typed;

class ValueEditMenuTest : public ValueToolsTest {
protected:
    std::shared_ptr<ravik::DesktopMenuItem> menu(bool* noMenu = nullptr)
    {
        auto base = std::make_shared<ravik::DesktopMenuItem>();
        bool const result = script().LBEntries_ConstructContextualMenu(*base, 0, 0);
        if (noMenu)
            *noMenu = result;
        return base;
    }
    static std::shared_ptr<ravik::DesktopMenuItem> child(ravik::DesktopMenuItem const& menu, QString const& caption)
    {
        for (int i = 0; i < menu.Count(); ++i) {
            if (menu.MenuAt(i)->Text() == caption)
                return menu.MenuAt(i);
        }
        return nullptr;
    }
    // The captions of the enabled items of the top level.
    QStringList enabled()
    {
        std::shared_ptr<ravik::DesktopMenuItem> const base = menu();
        QStringList captions;
        for (int i = 0; i < base->Count(); ++i) {
            if (!base->MenuAt(i)->IsSeparator() && base->MenuAt(i)->Enabled())
                captions << base->MenuAt(i)->Text();
        }
        return captions;
    }
    // Chooses the item ("Copy", or "New/Integer") of a menu built for the
    // selection of the moment.
    void choose(QString const& path)
    {
        std::shared_ptr<ravik::DesktopMenuItem> const base = menu();
        std::shared_ptr<ravik::DesktopMenuItem> item = base;
        for (QString const& caption : path.split(QLatin1Char('/'))) {
            item = child(*item, caption);
            ASSERT_NE(item, nullptr) << path.toStdString();
        }
        ASSERT_TRUE(item->Enabled()) << path.toStdString();
        EXPECT_TRUE(script().LBEntries_ContextualMenuItemSelected(*item));
    }
    void select(QString const& path) { rows().SelectedRowIndex(path.isEmpty() ? -1 : rowOf(path)); }
    // A right click on the row's name, through the window system (which
    // turns it into the request for a context menu), choosing the entry of
    // the menu that pops up; `then` queues the answers of what follows.
    void rightClickChoosing(QString const& path, QString const& entry, std::function<void()> const& then = {})
    {
        ravik::Dialogs::QueueChoice(entry);
        if (then)
            then();
        QWidget* const window = view()->window();
        QPoint const at = view()->viewport()->mapTo(window, cellRect(rowOf(path), 0).center());
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        qvtest::flushEvents();
    }
    static qsizetype questionsAsked()
    {
        qsizetype count = 0;
        for (ravik::DialogRequest const& request : ravik::Dialogs::Requests())
            count += request.kind == ravik::DialogRequest::Kind::Window ? 1 : 0;
        return count;
    }
};

TEST_F(ValueEditMenuTest, TheMenuEnablesItemsByTheSelection)
{
    ASSERT_TRUE(started);
    put(":t.leaf", text("l"));
    put(":t.m.x", text("x"));
    put(":t.msg", std::make_shared<RI20::Message>());
    Globals::qvGlobals->Subscript(rvk::Variant(":t"))->Subscript(rvk::Variant("a.b"), text("dotted"));

    script().Reset();
    bool noMenu = false;
    EXPECT_EQ(menu(&noMenu)->Count(), 0);
    EXPECT_TRUE(noMenu) << "no tree, no menu";

    script().Init(":t", nullptr);
    showScript();
    std::shared_ptr<ravik::DesktopMenuItem> const full = menu(&noMenu);
    EXPECT_FALSE(noMenu);
    QStringList captions;
    for (int i = 0; i < full->Count(); ++i)
        captions << full->MenuAt(i)->Text();
    EXPECT_EQ(captions, (QStringList{"New", "Copy", "Cut", "Paste", "Delete", "ResetTo", "-", "SendTo", "Execute", "Compile",
                                     "Install", "-", "Copy Path"}));
    EXPECT_EQ(full->MenuAt(0)->Count(), 9);
    EXPECT_EQ(full->MenuAt(5)->Count(), 8);
    EXPECT_EQ(full->MenuAt(0)->MenuAt(8)->Text(), "Message");

    struct Case {
        QString selected;
        QStringList enabled;
    } const table[] = {
        {"", {"New"}},
        {":t.leaf", {"New", "Copy", "Cut", "Delete", "ResetTo", "Copy Path"}},
        {":t.msg", {"New", "Copy", "Cut", "Delete", "ResetTo", "SendTo", "Copy Path"}},
        {":t.a.b", {"New", "Copy", "Copy Path"}}, // its path names another element
    };
    for (Case const& c : table) {
        select(c.selected);
        EXPECT_EQ(enabled(), c.enabled) << c.selected.toStdString();
    }
    // The device mirror, as scans fill it.
    put(":dev.beta_two", typed(qv2core::V_MAP));
    put(":dev.alpha_one", typed(qv2core::V_MAP));
    select(":t.msg");
    std::shared_ptr<ravik::DesktopMenuItem> const sendTo = menu()->MenuAt(7);
    ASSERT_EQ(sendTo->Count(), 2);
    EXPECT_EQ(sendTo->MenuAt(0)->Text(), "alpha_one");
    choose("SendTo/beta_two"); // offered, and does nothing

    // Paste is offered once something was copied.
    select(":t.leaf");
    choose("Copy");
    select("");
    EXPECT_EQ(enabled(), (QStringList{"New", "Paste"}));

    // A constant container takes nothing new and loses nothing.
    script().Init(":", nullptr);
    int const lib = open({":lib"});
    rows().SelectedRowIndex(lib + 1);
    EXPECT_EQ(enabled(), (QStringList{"Copy", "Copy Path"}));
}

TEST_F(ValueEditMenuTest, NewEntriesTakeFreeNamesInTheContainerOfTheSelection)
{
    ASSERT_TRUE(started);
    put(":t.m.x", text("x"));
    put(":t.o.y", text("y"));
    put(":t.list", typed(qv2core::V_LIST));
    script().Init(":t", nullptr);
    showScript();

    // Nothing selected: into the element the root path names.
    for (int i = 0; i < 3; ++i)
        choose("New/Integer");
    EXPECT_EQ(engineReads("t"), R"({"list":[],"m":{"x":"x"},"new":0,"new_0":0,"new_1":0,"o":{"y":"y"}})");
    EXPECT_EQ(texts(), (QStringList{"list=", "m=", "new=0", "new_0=0", "new_1=0", "o="}));
    EXPECT_FALSE(holds(":new")) << "never into the top of the global tree";

    // A leaf selected: a sibling, and only its container is listed again.
    open({":t.m"});
    open({":t.o"});
    select(":t.m.x");
    choose("New/String");
    EXPECT_EQ(engineReads("t.m"), R"({"new":"","x":"x"})");
    EXPECT_TRUE(rows().RowExpandedAt(rowOf(":t.o"))) << "other containers stay as they are";
    EXPECT_EQ(texts(rowOf(":t.m"), 3), (QStringList{"m=", ".new=", ".x=x"}));

    // A container selected: into it; a list appends.
    select(":t.m");
    choose("New/Map");
    EXPECT_EQ(engineReads("t.m"), R"({"new":"","new_0":{},"x":"x"})");
    select(":t.list");
    choose("New/Boolean");
    choose("New/Double");
    EXPECT_EQ(engineReads("t.list"), "[false,0]");

    // Every type of the list.
    script().Init(":t.o", nullptr);
    struct Case {
        QString type;
        QString key;
        QString reads;
    } const table[] = {
        {"NIL", "new", "null"},     {"Boolean", "new_0", "false"}, {"Integer", "new_1", "0"},
        {"Double", "new_2", "0"},   {"String", "new_3", "\"\""},   {"Map", "new_4", "{}"},
        {"Array", "new_5", "[]"},
    };
    for (Case const& c : table) {
        choose("New/" + c.type);
        EXPECT_EQ(engineReads("t.o." + c.key), c.reads) << c.type.toStdString();
    }
    EXPECT_EQ(engineReads("lib.val.type(t.o.new_5)"), QString::number(qv2core::V_LIST));
    choose("New/Code");
    int const code = engineReads("lib.val.type(t.o.new_6)").toInt();
    EXPECT_TRUE(code >= qv2core::V_FUNC && code <= qv2core::V_SWITCH) << code;
    choose("New/Message");
    EXPECT_EQ(engineReads("lib.val.isMessage(t.o.new_7)"), "true");

    // The type names are read without regard to letter case.
    EXPECT_EQ(RI20ValueEdit::ValByString("integer")->Type(), RI20ValueEdit::ValByString("Integer")->Type());
    EXPECT_EQ(RI20ValueEdit::ValByString("ARRAY")->Type(), qv2core::V_LIST);
    EXPECT_EQ(RI20ValueEdit::ValByString("Whatever")->Type(), qv2core::V_NONE);
}

TEST_F(ValueEditMenuTest, PastesAreIndependentCopiesTakenAtCopyTime)
{
    ASSERT_TRUE(started);
    put(":t.src.v", of(rvk::Variant(std::int64_t(1))));
    auto list = typed(qv2core::V_LIST);
    list->Subscript(rvk::Variant(std::int64_t(0)), text("zero"));
    put(":t.list", list);
    script().Init(":t", nullptr);
    showScript();

    select(":t.src");
    choose("Copy");
    run("t.src.v = 2");
    select("");
    choose("Paste");
    choose("Paste");
    run("t.src_0.v = 3");
    EXPECT_EQ(engineReads("t"), R"({"list":["zero"],"src":{"v":2},"src_0":{"v":3},"src_1":{"v":1}})");

    // Into a list the copy is appended; a list's element is copied as "new".
    select(":t.list");
    choose("Paste");
    EXPECT_EQ(engineReads("t.list"), R"(["zero",{"v":1}])");
    open({":t.list"});
    select(":t.list[0]");
    choose("Copy");
    select("");
    choose("Paste");
    EXPECT_EQ(engineReads("t.new"), "\"zero\"");
}

TEST_F(ValueEditMenuTest, CutDeleteAndResetToChangeTheSelectedEntry)
{
    ASSERT_TRUE(started);
    put(":t.a", text("cut me"));
    put(":t.b", text("delete me"));
    put(":t.m.x", text("x"));
    Globals::qvGlobals->Subscript(rvk::Variant(":t"))->Subscript(rvk::Variant("d.e"), text("dotted"));
    script().Init(":t", nullptr);
    showScript();

    select(":t.a");
    choose("Cut");
    EXPECT_EQ(rowOf(":t.a"), -1);
    select(":t.m");
    choose("ResetTo/String");
    select("");
    choose("Paste");
    EXPECT_EQ(engineReads("t"), R"({"a":"cut me","b":"delete me","d.e":"dotted","m":""})");

    // Deleting through the list's own context menu.
    select(":t.b");
    ravik::Dialogs::QueueChoice("Delete");
    QPoint const at = cellRect(rowOf(":t.b"), 0).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view()->viewport(), &event);
    EXPECT_EQ(engineReads("t"), R"({"a":"cut me","d.e":"dotted","m":""})");
    EXPECT_EQ(texts(), (QStringList{"a=cut me", "d.e=dotted", "m="}));

    // An entry whose path names another element is left as it is, also
    // when a command reaches it.
    select(":t.d.e");
    auto base = menu();
    script().LBEntries_ContextualMenuItemSelected(*child(*base, "Delete"));
    script().LBEntries_ContextualMenuItemSelected(*child(*child(*base, "ResetTo"), "Integer"));
    EXPECT_EQ(engineReads("t"), R"({"a":"cut me","d.e":"dotted","m":""})");
    EXPECT_FALSE(holds(":t.d"));
}

TEST_F(ValueEditMenuTest, TheEnginesConstantEntriesCannotBeCutOrDeleted)
{
    ASSERT_TRUE(started);
    script().Init(":", nullptr);
    showScript();
    int const addEvent = open({":drv", ":drv.sys", ":drv.sys.addEvent"});
    ASSERT_GE(addEvent, 0);
    ASSERT_TRUE(Globals::qvGlobals->Subscript(rvk::Variant(":drv.sys"))->IsConst());
    select(":drv.sys.addEvent");
    EXPECT_EQ(enabled(), (QStringList{"Copy", "Copy Path"}));

    // Nor when the commands reach the handler regardless.
    std::shared_ptr<ravik::DesktopMenuItem> const base = menu();
    for (QString const command : {"Cut", "Delete"}) {
        select(":drv.sys.addEvent");
        script().LBEntries_ContextualMenuItemSelected(*child(*base, command));
        EXPECT_TRUE(holds(":drv.sys.addEvent")) << command.toStdString();
    }
    EXPECT_EQ(questionsAsked(), 0);

    // Copying from it still works, through the list's own menu.
    rightClickChoosing(":drv.sys.addEvent", "Copy");
    select("");
    EXPECT_EQ(enabled(), (QStringList{"New", "Paste"}));
    EXPECT_TRUE(holds(":drv.sys.addEvent"));
}

TEST_F(ValueEditMenuTest, ATopLevelFolderGoesOnlyWhenTheUserSaysSo)
{
    ASSERT_TRUE(started);
    put(":t.x", text("kept"));
    put(":topLeaf", text("leaf"));
    script().Init(":", nullptr);
    showScript();

    struct Case {
        QString command;
        QString answer;
        bool gone;
    } const table[] = {
        {"Delete", "Cancel", false},
        {"Cut", "Cancel", false},
        {"Delete", "", false}, // the box closed otherwise
        {"Cut", "Cut", true},
    };
    for (Case const& c : table) {
        QString seen;
        rightClickChoosing(":t", c.command, [&] { answerMessageBox(c.answer, &seen); });
        EXPECT_TRUE(ravik::Dialogs::AllAnswered()) << c.command.toStdString() << " asks first";
        EXPECT_EQ(seen, QStringLiteral("%1 the whole folder \"t\" and everything in it from the engine?").arg(c.command));
        EXPECT_EQ(holds(":t.x"), !c.gone) << c.command.toStdString() << " " << c.answer.toStdString();
    }
    // What was cut comes back with Paste, under its name.
    select("");
    choose("Paste");
    EXPECT_EQ(engineReads("t"), R"({"x":"kept"})");

    rightClickChoosing(":t", "Delete", [] { answerMessageBox("Delete"); });
    EXPECT_FALSE(holds(":t"));

    // A plain entry at the top goes without a question.
    qsizetype const asked = questionsAsked();
    rightClickChoosing(":topLeaf", "Delete");
    EXPECT_FALSE(holds(":topLeaf"));
    EXPECT_EQ(questionsAsked(), asked);
}
