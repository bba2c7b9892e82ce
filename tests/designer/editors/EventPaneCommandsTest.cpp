// The Event page's commands over an engine in this process: the install
// record and its compare value, the local engine's driver methods, the home
// tree, the clipboard, the unsaved-code questions and the menus.

#include "tests/designer/editors/EventPaneFixture.h"

#include "designer/core/Globals_lib.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"

#include <QFileInfo>

namespace {

// A member of an event record as "<kind><text>": b for a switch, i for a
// whole number, d for a real, s for a text, "-" when the member is missing.
QString member(RI20::Value& event, char const* key)
{
    // A missing member reads "-", which keeps it apart from an empty text, which reads "s".
    if (!event.Contains(rvk::Variant(key)))
        return QStringLiteral("-");
    std::shared_ptr<RI20::Value> const v = event.Subscript(rvk::Variant(key));
    qv2core::vtype const type = v->Type();
    if (type == qv2core::V_BOOLEAN)
        return v->Val().BooleanValue() ? QStringLiteral("btrue") : QStringLiteral("bfalse");
    // QString::number writes a real without trailing zeros, so 15.0 reads "d15" and the whole
    // number 15 reads "i15". Only the letter tells them apart.
    if (type == qv2core::V_FLOAT || type == qv2core::V_DOUBLE)
        return QStringLiteral("d") + QString::number(v->Val().DoubleValue());
    // The range test covers the integer widths in one go and relies on the order of the
    // enumerators in vtype.
    if (type >= qv2core::V_UINT8 && type <= qv2core::V_INT64)
        return QStringLiteral("i") + QString::number(v->Val().Int64Value());
    if (type == qv2core::V_STRING)
        return QStringLiteral("s") + QString::fromStdString(static_cast<std::string>(v->value()));
    // Any other kind is marked "?", so it matches none of the expected texts and a failed
    // comparison still shows what was found.
    return QStringLiteral("?") + QString::fromStdString(v->toText());
}

// Lists one level of a menu in order. Submenus are not entered, and a separator shows up as "-" in
// the expected lists below.
QStringList menuTexts(ravik::DesktopMenuItem& base)
{
    QStringList texts;
    for (int i = 0; i < base.Count(); ++i)
        texts << base.MenuAt(i)->Text();
    return texts;
}

} // namespace

// Runs 49 installs, seven variables times seven typed texts, on a device that is reached by
// messages. Each install must add exactly one message, whose value member shows the kind chosen
// for the compare value.
TEST_F(EventPaneTest, InstallTypesTheCompareValueByTheWatchedVariablesKind)
{
    pane->Init("lab_esp", "led");
    QStringList const texts = {"TRUE", "yes", "12abc", "1.5", "15", "abc", ""};
    struct Case {
        char const* variable;
        QStringList expected;
    };
    // The expected values line up with texts by index. A switch becomes true for "TRUE" and false
    // for "yes" or "15". A real takes the leading number, so "12abc" gives 12 and "abc" gives 0.
    // "settings" yields no value member. For the unknown "nosuch" the text itself decides: "15" is
    // whole, "1.5" is real and "12abc" stays a text.
    Case const cases[] = {
        {"flag", {"btrue", "bfalse", "bfalse", "bfalse", "bfalse", "bfalse", "bfalse"}},
        {"FLAG", {"btrue", "bfalse", "bfalse", "bfalse", "bfalse", "bfalse", "bfalse"}},
        {"level", {"d0", "d0", "d12", "d1.5", "d15", "d0", "d0"}},
        {"ratio", {"d0", "d0", "d12", "d1.5", "d15", "d0", "d0"}},
        {"label", {"sTRUE", "syes", "s12abc", "s1.5", "s15", "sabc", "s"}},
        {"settings", {"-", "-", "-", "-", "-", "-", "-"}},
        {"nosuch", {"sTRUE", "syes", "s12abc", "d1.5", "i15", "sabc", "s"}},
    };
    for (Case const& c : cases) {
        for (int i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(std::string(c.variable) + "=" + texts[i].toStdString());
            // The install before this one left the script marked as unchanged, so starting a new
            // event raises no question about unsaved code.
            pane->Cmd_EventNew();
            pane->fldEventName()->Text(QStringLiteral("probe"));
            pane->fldVariable()->Text(QString::fromLatin1(c.variable));
            selectCondition("Equal");
            pane->fldValue()->Text(texts[i]);
            // The answer has to be in place before the press, because the confirmation is asked
            // and answered while Press() runs.
            answerBox("OK");
            std::size_t const before = root->sent.size();
            pane->btnInstall()->Press();
            // An assertion rather than an expectation: if nothing was sent, lastSent() would hand
            // back the message of an earlier case and the checks below would judge the wrong one.
            ASSERT_EQ(root->sent.size(), before + 1);
            std::shared_ptr<RI20::Value> const event = lastSent().Subscript(rvk::Variant("event"));
            EXPECT_TRUE(event->isA("RI20.QVEvent"));
            EXPECT_EQ(member(*event, "value"), c.expected[i]);
            EXPECT_EQ(member(*event, "type"), QStringLiteral("i0"));
            // The variable goes out as it was typed, "FLAG" included, although its kind was found
            // without regard to case.
            EXPECT_EQ(member(*event, "var"), QStringLiteral("s") + c.variable);
        }
    }
    // After the loops this is the message of the last case, "nosuch" with an empty text.
    RI20::Value& sent = lastSent();
    EXPECT_EQ(sentText(sent, "cmd"), QStringLiteral("EventInstall"));
    EXPECT_EQ(sentText(sent, "eventName"), QStringLiteral("probe"));
    EXPECT_EQ(sentText(sent, "driverName"), QStringLiteral("led"));
    // The receiver is addressed as "esp", while the pane and the question to the user speak of
    // "lab_esp".
    EXPECT_EQ(sentText(sent, ":receiver.device"), QStringLiteral("esp"));
    EXPECT_EQ(boxTitles.last(), QStringLiteral("Install Event"));
    EXPECT_EQ(boxTexts.last(), QStringLiteral("Installing event probe to driver led on device lab_esp?"));
    EXPECT_FALSE(pane->fldCode()->isChanged(QString()));
}

TEST_F(EventPaneTest, InstallChecksTheFormAndACompileErrorSendsNothing)
{
    pane->Init("lab_esp", "led");
    pane->Cmd_EventNew();
    pane->fldEventName()->Text(QStringLiteral("tick"));
    // A timer needs no variable but a period.
    selectCondition("Timer");
    // With the period empty the form check stops the install before any message goes out.
    pane->fldValue()->Text(QString());
    pane->btnInstall()->Press();
    EXPECT_EQ(shownBoxes(), QStringList{" Please select event name, variable, compare and value to install. Also select "
                                        "device and driver"});
    pane->fldValue()->Text(QStringLiteral("5000"));
    answerBox("OK");
    pane->btnInstall()->Press();
    // One message after two presses shows that the first, incomplete form sent nothing.
    ASSERT_EQ(root->sent.size(), 1u);
    std::shared_ptr<RI20::Value> const event = lastSent().Subscript(rvk::Variant("event"));
    // An unset variable travels as an empty text and is not left out of the record.
    EXPECT_EQ(member(*event, "var"), QStringLiteral("s"));
    // There is no variable to take a kind from, so the digits alone make this a whole number.
    EXPECT_EQ(member(*event, "value"), QStringLiteral("i5000"));
    EXPECT_EQ(member(*event, "type"), QStringLiteral("i11"));
    EXPECT_EQ(member(*event, "startEnabled"), QStringLiteral("bfalse"));

    // A refused confirmation and a script that does not compile send nothing.
    answerBox("Cancel");
    pane->btnInstall()->Press();
    edit(QStringLiteral("{ x = ; }"));
    answerBox("OK");
    pane->btnInstall()->Press();
    // The count is still 1, so neither the cancelled press nor the one with the broken script
    // added a message.
    EXPECT_EQ(root->sent.size(), 1u);
    EXPECT_GT(pane->fldCode()->LBErrors()->RowCount(), 0);
    // After the failed compile the script still counts as changed, so a later New or Load would
    // ask before replacing it.
    EXPECT_TRUE(pane->fldCode()->isChanged(QString()));
    edit(QStringLiteral("{ x = 1; }"));
    answerBox("OK");
    pane->btnInstall()->Press();
    EXPECT_EQ(root->sent.size(), 2u);
    // A script that compiles also clears the errors listed by the attempt before it.
    EXPECT_EQ(pane->fldCode()->LBErrors()->RowCount(), 0);
}

// Takes one event through its whole life on the engine in this process. Every step is checked in
// the driver's memory, in its folder on disk or in the list, since no messages are sent for this
// device.
TEST_F(EventPaneTest, TheLocalEngineInstallsEnablesTestsRenamesAndDeletesThroughTheDriver)
{
    // The counter starts at 0, so a single run of the script brings it to exactly 1.
    lamp->member("var")["hits"] = 0LL;
    pane->Init("home_desktop", "lamp");
    pane->Cmd_EventNew();
    pane->fldEventName()->Text(QStringLiteral("count"));
    pane->fldVariable()->Text(QStringLiteral("power"));
    selectCondition("Above");
    pane->fldValue()->Text(QStringLiteral("100"));
    pane->fldStartEnabled()->Value(true);
    edit(QStringLiteral("{drv.lamp.var.hits = drv.lamp.var.hits + 1;}"));
    answerBox("OK");
    pane->btnInstall()->Press();
    EXPECT_TRUE(root->sent.empty());
    // The confirmation was answered and does not count here; shownBoxes() would only list a
    // message such as a failure.
    EXPECT_EQ(shownBoxes(), QStringList());
    std::string const folder = engine.saveFolder.path() + "/lamp.drv/";
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "count.evn")));
    // The pointer refers to the event object held by the driver, so the check after
    // Cmd_EventEnable sees the change without looking the event up again.
    auto const event = std::dynamic_pointer_cast<qv2core::Event>(lamp->member("evt")["count"].heldObject());
    ASSERT_TRUE(event);
    EXPECT_TRUE(static_cast<bool>((*event)["enabled"]));
    EXPECT_FALSE(pane->fldCode()->isChanged(QString()));

    // The list of the driver shows it switched on; "En" switches it.
    pane->Init("home_desktop", "lamp");
    EXPECT_EQ(popupRows(*pane->popLocation()).first(), QStringLiteral("lamp=:drv.lamp.evt"));
    EXPECT_EQ(listRows(), QStringList{"count [x]"});
    pane->Cmd_EventEnable(0, false);
    EXPECT_FALSE(static_cast<bool>((*event)["enabled"]));

    // Loading fetches the code from the driver's file and keeps it.
    pane->BoxEvents()->SelectedRowIndex(0);
    // The last field is still "on" although the event was just switched off: the form shows the
    // start setting, not the running state.
    EXPECT_EQ(form(), QStringLiteral("count|power|Above|100.000|on"));
    EXPECT_TRUE(code().contains(QStringLiteral("hits")));
    EXPECT_EQ(lamp->member("evt")["count"]["code"].Type() != qv2core::V_NONE, true);

    // The event is switched off at this point, so the test command runs the script regardless of
    // that state.
    pane->Cmd_EventTest();
    EXPECT_TRUE(qvtest::eventually([&] {
        // The script does not run inside Cmd_EventTest. The engine's main task has to be turned
        // over until the counter moves, so the check polls instead of looking once.
        engine.system->mainTask();
        return static_cast<long long>(lamp->member("var")["hits"]) == 1;
    }));

    // A rename has to move the file as well as the entry in memory. If the old file stayed, both
    // names would exist on disk.
    pane->Cmd_EventRename(0, QStringLiteral("count"), QStringLiteral("tally"));
    EXPECT_EQ(listRows(), QStringList{"tally [ ]"});
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "tally.evn")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "count.evn")));

    // Delete works on the selected row, so the event is selected under its new name first.
    pane->BoxEvents()->SelectedRowIndex(0);
    answerBox("OK");
    pane->Cmd_EventDelete(true);
    EXPECT_EQ(boxTexts.last(), QStringLiteral("Do you want to delete the event tally on device home_desktop"));
    EXPECT_EQ(listRows(), QStringList());
    EXPECT_FALSE(lamp->member("evt").contains("tally"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "tally.evn")));
    EXPECT_EQ(shownBoxes(), QStringList());
}

TEST_F(EventPaneTest, LocalFailuresShowInABoxAndChangeNothing)
{
    pane->Init("home_desktop", "lamp");
    pane->Cmd_EventNew();
    // The form is complete, so the check for missing fields lets it pass. It is the blank inside
    // the name that gets the install refused.
    pane->fldEventName()->Text(QStringLiteral("a b"));
    pane->fldVariable()->Text(QStringLiteral("power"));
    selectCondition("Change");
    edit(QStringLiteral("{x = 1;}"));
    answerBox("OK");
    pane->btnInstall()->Press();
    ASSERT_EQ(shownBoxes().size(), 1);
    EXPECT_TRUE(shownBoxes().first().contains(QStringLiteral("Invalid name")));
    // A refused install must not mark the script as saved, or the next New would drop it without
    // asking.
    EXPECT_TRUE(pane->fldCode()->isChanged(QString()));

    // A home row's name tested on the pane's driver, which lacks it.
    put(":home.evt.ghost", homeEvent("power", 10, rvk::Variant(std::int64_t(0)), "{x=1}"));
    // The refused install left the script changed. Without this, selecting a row would bring up
    // the question about unsaved code.
    pane->fldCode()->SetSaved(true, QString());
    pane->BoxEvents_Show(":home.evt");
    pane->BoxEvents()->SelectedRowIndex(0);
    pane->Cmd_EventTest();
    ASSERT_EQ(shownBoxes().size(), 2);
    EXPECT_TRUE(shownBoxes().last().contains(QStringLiteral("Event not found")));

    // A failed load is never kept as the event's code.
    auto lost = std::make_shared<qv2core::Event>();
    // Installed, an event keeps no code of its own.
    lost->erase("code");
    // The record is put straight into the driver's table, so there is no .evn file behind it and
    // the load that follows the selection has to fail.
    lamp->member("evt")["lost"] = qv2core::PNewValue(lost);
    pane->BoxEvents_Show(":drv.lamp.evt");
    pane->BoxEvents()->SelectedRowIndex(listRow("lost"));
    ASSERT_EQ(shownBoxes().size(), 3);
    EXPECT_TRUE(shownBoxes().last().contains(QStringLiteral("Event not found")));
    EXPECT_FALSE(lamp->member("evt")["lost"].contains("code"));
}

TEST_F(EventPaneTest, SaveStoresTheFormAtHomeTypedAndWritesTheHomeData)
{
    pane->Init("home_desktop", "lamp");
    struct Case {
        char const* typed;
        char const* stored;
    };
    // Saving at home takes the kind from the typed text alone, even with a variable named. "TRUE"
    // and "False" become switches here, whereas an install for an unknown variable keeps "TRUE" as
    // a text.
    Case const cases[] = {{"5000", "i5000"}, {"TRUE", "btrue"}, {"False", "bfalse"}, {"abc", "sabc"}, {"", "s"},
                          {"1.5", "d1.5"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.typed);
        pane->Cmd_EventNew();
        pane->fldEventName()->Text(QStringLiteral("night"));
        pane->fldVariable()->Text(QStringLiteral("power"));
        selectCondition("Below");
        pane->fldValue()->Text(QString::fromLatin1(c.typed));
        edit(QStringLiteral("{x = 2;}"));
        answerSave(QStringLiteral("night"));
        pane->btnSave()->Press();
        // All cases save under the same name, so each one replaces the value of the case before
        // it.
        std::shared_ptr<RI20::Value> const stored = Globals::qvGlobals->Subscript(rvk::Variant(":home.evt.night"));
        ASSERT_TRUE(stored->isA("RI20.QVEvent"));
        EXPECT_EQ(member(*stored, "value"), QString::fromLatin1(c.stored));
        EXPECT_EQ(member(*stored, "type"), QStringLiteral("i1"));
        EXPECT_EQ(member(*stored, "code"), QStringLiteral("s{x = 2;}"));
        EXPECT_EQ(member(*stored, "startEnabled"), QStringLiteral("bfalse"));
        // Marks the script as saved, so that the New of the next round asks nothing.
        pane->fldCode()->SetSaved(true, QString());
    }
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(engine.saveFolder.file("data.dat"))));

    // A cancelled dialog stores nothing.
    pane->fldEventName()->Text(QStringLiteral("other"));
    // An empty answer stands for a save dialog that was cancelled.
    answerSave(QString());
    pane->btnSave()->Press();
    EXPECT_FALSE(holds(":home.evt.other"));

    // Rename in the home tree: a taken name and a name that is no plain name
    // are refused.
    put(":home.evt.late", homeEvent("power", 0, rvk::Variant(std::int64_t(1)), "{}"));
    pane->BoxEvents_Show(":home.evt");
    // Rows come in order of name, not of storing: "late" was added after "night" but is listed
    // first. That puts "night" at row 1, the index used by the renames below.
    ASSERT_EQ(listRows(), (QStringList{"late", "night"}));
    pane->Cmd_EventRename(1, QStringLiteral("night"), QStringLiteral("late"));
    // An event's own name counts as taken too, so renaming it to itself is refused.
    pane->Cmd_EventRename(1, QStringLiteral("night"), QStringLiteral("night"));
    // The dot separates levels of the tree. Taken as a path, "a.b" would put the event into a
    // folder "a", which is why the absence of "a" is checked below.
    pane->Cmd_EventRename(1, QStringLiteral("night"), QStringLiteral("a.b"));
    EXPECT_EQ(shownBoxes().mid(0, 2), (QStringList{"Name allready exists", "Name allready exists"}));
    // The third refusal is only counted; its wording is left open.
    EXPECT_EQ(shownBoxes().size(), 3);
    EXPECT_FALSE(holds(":home.evt.a"));
    // "dusk" sorts before "late", so the event moves to row 0, the row that is deleted next.
    pane->Cmd_EventRename(1, QStringLiteral("night"), QStringLiteral("dusk"));
    EXPECT_EQ(listRows(), (QStringList{"dusk", "late"}));
    EXPECT_FALSE(holds(":home.evt.night"));

    // Delete asks; "No" keeps it, "OK" erases it.
    pane->BoxEvents()->SelectedRowIndex(0);
    answerBox("No");
    pane->Cmd_EventDelete(true);
    EXPECT_TRUE(holds(":home.evt.dusk"));
    pane->BoxEvents()->SelectedRowIndex(0);
    answerBox("OK");
    pane->Cmd_EventDelete(true);
    EXPECT_FALSE(holds(":home.evt.dusk"));
    EXPECT_EQ(listRows(), QStringList{"late"});
}

// A copy has two parts: a mark and the name on the clipboard, and the event's fields in
// Globals_lib::dictHelp. Paste needs both.
TEST_F(EventPaneTest, CopyCarriesTheEventsOwnFieldsAndCodeAndPasteFillsTheForm)
{
    put(":home.evt.dawn", homeEvent("power", 3, rvk::Variant(true), "{x = 3;}"));
    pane->Init("home_desktop", "lamp");
    // The form shows another event with its own script.
    pane->Cmd_EventNew();
    edit(QStringLiteral("{other = 1;}"));
    pane->fldCode()->SetSaved(true, QString());
    pane->BoxEvents()->SelectedRowIndex(listRow("dawn"));
    // Starts from an empty clipboard, so the mark found below can only come from this copy.
    ravik::Clipboard().Clear();
    EXPECT_TRUE(pane->Cmd_EventCopy());
    ravik::Clipboard clipboard;
    EXPECT_TRUE(clipboard.RawDataAvailable(QStringLiteral("EVT")));
    EXPECT_EQ(clipboard.Text(), QStringLiteral("dawn"));
    std::shared_ptr<ravik::Dictionary> const copy = Globals_lib::dictHelp;
    // The code must be that of "dawn" and not "{other = 1;}", which was typed into the form
    // before.
    EXPECT_EQ(copy->Value(QStringLiteral("code")).StringValue(), QStringLiteral("{x = 3;}"));
    EXPECT_EQ(copy->Value(QStringLiteral("var")).StringValue(), QStringLiteral("power"));

    pane->Cmd_EventNew();
    pane->fldStartEnabled()->Value(true);
    pane->Cmd_EventPaste();
    // Type 3 in the stored record comes back as "Above", and the switch value true is written as
    // "True".
    EXPECT_EQ(form(), QStringLiteral("dawn|power|Above|True|on"));
    EXPECT_EQ(code(), QStringLiteral("{x = 3;}"));
    EXPECT_EQ(buttons(), QStringLiteral("NTIS"));

    // The mark without an event copy changes nothing.
    Globals_lib::dictHelp = std::make_shared<ravik::Dictionary>();
    pane->Cmd_EventNew();
    // The clipboard still carries the mark of the earlier copy, but the dictionary is empty, so
    // the form stays as New left it.
    pane->Cmd_EventPaste();
    // New clears name, variable, condition and value but leaves the start switch alone: it is
    // still "on" from above, while a pane that was never switched on installs with startEnabled
    // false.
    EXPECT_EQ(form(), QStringLiteral("Untitled||-||on"));

    // An installed event of the local engine is copied with its code from
    // the driver's file.
    pane->fldEventName()->Text(QStringLiteral("glow"));
    pane->fldVariable()->Text(QStringLiteral("power"));
    selectCondition("Change");
    edit(QStringLiteral("{y = 4;}"));
    answerBox("OK");
    pane->btnInstall()->Press();
    // In these tests true goes with the list of installed events and false with the home tree.
    pane->BoxEvents_Init(true);
    pane->BoxEvents_Show(":drv.lamp.evt");
    pane->BoxEvents()->SelectedRowIndex(listRow("glow"));
    pane->fldCode()->SetSaved(true, QString());
    ASSERT_TRUE(pane->Cmd_EventCopy());
    EXPECT_TRUE(Globals_lib::dictHelp->Value(QStringLiteral("code")).StringValue().contains(QStringLiteral("y")));

    // Cut deletes once the copy holds the event.
    pane->BoxEvents_Init(false);
    pane->BoxEvents_Show(":home.evt");
    pane->BoxEvents()->SelectedRowIndex(listRow("dawn"));
    pane->Cmd_EventCut();
    EXPECT_FALSE(holds(":home.evt.dawn"));
    // The copy outlives the event it was taken from, so a cut event can still be pasted.
    EXPECT_EQ(Globals_lib::dictHelp->Value(QStringLiteral("code")).StringValue(), QStringLiteral("{x = 3;}"));
}

TEST_F(EventPaneTest, ACancelledSaveKeepsTheScriptAndStopsNewLoadAndPaste)
{
    put(":home.evt.dawn", homeEvent("power", 3, rvk::Variant(std::int64_t(1)), "{x = 3;}"));
    pane->Init("home_desktop", "lamp");
    pane->Cmd_EventNew();
    pane->fldEventName()->Text(QStringLiteral("mine"));
    edit(QStringLiteral("{kept = 1;}"));
    // The rest depends on this: with an unchanged script no question would come up and nothing
    // could be cancelled.
    ASSERT_TRUE(pane->fldCode()->isChanged(QString()));

    answerBox("OK");
    // Two answers are needed: "OK" to the question whether to save, then an empty one that cancels
    // the save dialog. The command that asked must then give up as a whole and leave both script
    // and name alone.
    answerSave(QString());
    pane->Cmd_EventNew();
    EXPECT_EQ(code(), QStringLiteral("{kept = 1;}"));
    EXPECT_EQ(pane->fldEventName()->Text(), QStringLiteral("mine"));
    EXPECT_TRUE(pane->fldCode()->isChanged(QString()));

    answerBox("OK");
    answerSave(QString());
    pane->Cmd_EventLoad(":home.evt.dawn");
    EXPECT_EQ(code(), QStringLiteral("{kept = 1;}"));

    // "OK" with a save stores it and goes on; "No" drops the changes.
    answerBox("OK");
    answerSave(QStringLiteral("mine"));
    // The old script is stored under "mine" before "dawn" replaces it in the editor.
    pane->Cmd_EventLoad(":home.evt.dawn");
    EXPECT_TRUE(holds(":home.evt.mine"));
    EXPECT_EQ(code(), QStringLiteral("{x = 3;}"));
    edit(QStringLiteral("{again = 1;}"));
    answerBox("No");
    pane->Cmd_EventNew();
    // A new event starts with an empty pair of braces as its script.
    EXPECT_EQ(code(), QStringLiteral("{\n}"));
    // Every answer that was set up has been used, so each expected question really was asked.
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());

    // A folder asks nothing; an unchanged script asks nothing.
    std::size_t const asked = ravik::Dialogs::Requests().size();
    pane->Cmd_EventLoad(":home.evt");
    pane->Cmd_EventNew();
    EXPECT_EQ(ravik::Dialogs::Requests().size(), asked);

    // The code editor's own question: "Cancel" keeps the document.
    edit(QStringLiteral("{third = 1;}"));
    answerBox("Cancel");
    pane->Reset(false);
    EXPECT_EQ(code(), QStringLiteral("{third = 1;}"));
    EXPECT_EQ(boxTexts.last(), QStringLiteral("You have unsaved changes. Do you want to save this event in designer home?"));
}

TEST_F(EventPaneTest, TheListMenuOffersWhatTheRowAndTheCopyAllow)
{
    // Three kinds of rows are set up: an event, a folder that holds an event, and a plain text
    // that is neither.
    put(":home.evt.dawn", homeEvent("power", 3, rvk::Variant(std::int64_t(1)), "{x = 3;}"));
    put(":home.evt.lamps.dim", homeEvent("power", 3, rvk::Variant(std::int64_t(1)), "{x = 3;}"));
    put(":home.evt.note", text("a text"));
    // The clipboard and the dictionary are shared beyond this pane. Leftovers of another test
    // would make "Paste Event" appear too early, so both are emptied.
    ravik::Clipboard().Clear();
    Globals_lib::dictHelp = std::make_shared<ravik::Dictionary>();
    pane->Init("lab_esp", "led");
    auto menu = [&](char const* location, char const* row) {
        pane->BoxEvents_Init(QString::fromLatin1(location).startsWith(QLatin1String(":dev")));
        pane->BoxEvents_Show(QString::fromLatin1(location));
        // A null row selects -1, which stands for a list without a selection.
        pane->BoxEvents()->SelectedRowIndex(row ? listRow(QString::fromLatin1(row)) : -1);
        ravik::DesktopMenuItem base;
        EXPECT_TRUE(pane->BoxEvents_ConstructContextualMenu(base));
        return menuTexts(base).join(',');
    };
    EXPECT_EQ(menu(":home.evt", nullptr), QStringLiteral("New Event"));
    // A row that is neither an event nor a folder gets the same menu as no row at all.
    EXPECT_EQ(menu(":home.evt", "note"), QStringLiteral("New Event"));
    EXPECT_EQ(menu(":home.evt", "lamps"), QStringLiteral("New Event,-,Delete Folder"));
    // An event in the home tree also offers "Delete Folder"; an installed event below does not, as
    // a driver's list has no folders to delete.
    EXPECT_EQ(menu(":home.evt", "dawn"),
              QStringLiteral("New Event,-,Delete Folder,-,Copy Event,Cut Event,-,Delete Event,Rename Event"));
    EXPECT_EQ(menu(":dev.lab_esp.drv.led.evt", "blink"),
              QStringLiteral("New Event,-,Copy Event,Cut Event,-,Delete Event,Rename Event"));

    pane->BoxEvents_Show(":home.evt");
    pane->BoxEvents()->SelectedRowIndex(listRow("dawn"));
    ASSERT_TRUE(pane->Cmd_EventCopy());
    // With a copy at hand, paste is offered without a selection and on an installed event, but not
    // on a folder row.
    EXPECT_EQ(menu(":home.evt", nullptr), QStringLiteral("New Event,-,Paste Event"));
    EXPECT_EQ(menu(":home.evt", "lamps"), QStringLiteral("New Event,-,Delete Folder"));
    EXPECT_EQ(menu(":dev.lab_esp.drv.led.evt", "blink"),
              QStringLiteral("New Event,-,Copy Event,Cut Event,Paste Event,-,Delete Event,Rename Event"));

    // Choices: rename answered with Cancel changes nothing; "Delete Folder"
    // erases at once and lists the parent.
    pane->BoxEvents_Init(false);
    pane->BoxEvents_Show(":home.evt");
    pane->BoxEvents()->SelectedRowIndex(listRow("dawn"));
    answerAsk(QString());
    ravik::DesktopMenuItem rename(QStringLiteral("Rename Event"));
    EXPECT_FALSE(pane->BoxEvents_ContextualMenuItemSelected(rename));
    EXPECT_TRUE(holds(":home.evt.dawn"));
    answerAsk(QStringLiteral("sunrise"));
    // The cancelled rename left "dawn" selected, so the same menu item can be chosen again without
    // a new selection.
    pane->BoxEvents_ContextualMenuItemSelected(rename);
    EXPECT_TRUE(holds(":home.evt.sunrise"));
    pane->BoxEvents()->SelectedRowIndex(listRow("lamps"));
    // Written in lower case on purpose: the choice is recognised by its text without regard to
    // case.
    ravik::DesktopMenuItem deleteFolder(QStringLiteral("delete folder"));
    pane->BoxEvents_ContextualMenuItemSelected(deleteFolder);
    EXPECT_FALSE(holds(":home.evt.lamps"));
    EXPECT_EQ(pane->GroupBox1()->Caption(), QStringLiteral("Events stored in home.evt"));
    EXPECT_EQ(listRows(), (QStringList{"note", "sunrise"}));
}

TEST_F(EventPaneTest, TheCodeMenuInsertsPathsAndRefreshesOnlyADevicesDriver)
{
    pane->Init("lab_esp", "led");
    pane->Cmd_EventNew();
    auto base = std::make_shared<ravik::DesktopMenuItem>();
    ASSERT_TRUE(pane->fldCode_ConstructContextualMenu(*base));
    QStringList const top = menuTexts(*base);
    // indexOf gives -1 for a missing entry, so the test stops here rather than ask the menu for an
    // invalid position.
    ASSERT_TRUE(top.contains(QStringLiteral("drv")));
    auto const drv = base->MenuAt(int(top.indexOf(QStringLiteral("drv"))));
    auto const led = drv->MenuAt(0);
    ASSERT_EQ(led->Text(), QStringLiteral("led"));
    // Choosing the driver itself requests fresh data from the device and leaves the script
    // untouched; only an entry below it inserts a path.
    EXPECT_TRUE(pane->fldCode_ContextualMenuItemSelected(*led));
    ASSERT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(lastMember("cmd"), QStringLiteral("RefreshDriver"));
    EXPECT_EQ(lastMember("driver"), QStringLiteral("led"));
    EXPECT_EQ(code(), QStringLiteral("{\n}"));

    std::shared_ptr<ravik::DesktopMenuItem> var;
    // The entry is looked up by its text, so the test does not depend on where "var" stands among
    // the driver's entries.
    for (int i = 0; i < led->Count(); ++i) {
        if (led->MenuAt(i)->Text() == QLatin1String("var"))
            var = led->MenuAt(i);
    }
    ASSERT_TRUE(var);
    pane->fldCode_ContextualMenuItemSelected(*var);
    EXPECT_TRUE(code().contains(QStringLiteral("drv.led.var"))) << code().toStdString();
    // Inserting a path sends nothing; the one message is still the refresh from before.
    EXPECT_EQ(root->sent.size(), 1u);

    // The local engine's tree is live: nothing is sent.
    pane->fldCode()->SetSaved(true, QString());
    pane->Init("home_desktop", "lamp");
    pane->Cmd_EventNew();
    auto local = std::make_shared<ravik::DesktopMenuItem>();
    pane->fldCode_ConstructContextualMenu(*local);
    auto const localDrv = local->MenuAt(int(menuTexts(*local).indexOf(QStringLiteral("drv"))));
    pane->fldCode_ContextualMenuItemSelected(*localDrv->MenuAt(0));
    // The count has not moved since the device's refresh, so choosing the local driver's entry
    // sent no message.
    EXPECT_EQ(root->sent.size(), 1u);

    // No document: no items.
    auto blank = std::make_shared<Ctrl_Events>();
    blank->fldCode()->currentEdit.reset();
    ravik::DesktopMenuItem none;
    // The handler reports true even without a document, so the empty menu shows only in the item
    // count.
    EXPECT_TRUE(blank->fldCode_ConstructContextualMenu(none));
    EXPECT_EQ(none.Count(), 0);
}
