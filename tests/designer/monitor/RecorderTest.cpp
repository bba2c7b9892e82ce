// The message recorder and its message view: with the application and the
// device double on loopback, and with messages made by hand for the cases
// no device sends.

#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/app/AppGlobals.h"
#include "designer/core/Globals.h"
#include "designer/monitor/MonitorClock.h"
#include "designer/monitor/RecordedMessage.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "designer/ui/IconSet.h"
#include "engine/host/RI20Classes.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/Dialogs.h"
#include "designer/menus/MenuBars.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include "tests/designer/app/AppTestSupport.h"

#include <QRegularExpression>
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/designer/monitor/MonitorFixture.h"
#include "tests/support/qt/Screenshot.h"

#include <algorithm>

namespace {

// The text goes in as a C string, so it ends at the first zero byte; bytes with zeros in them go
// through textValue instead. The value's type follows from the text: the same constructor turns
// ":{a = 1;}" into a V_BLOCK, as the view test asserts, so plain texts passed here must not look
// like a script.
std::shared_ptr<RI20::Value> text(char const* value)
{
    return std::make_shared<RI20::Value>(rvk::Variant(std::string(value)));
}

// A message with the entries of the script (":"-paths to values).
std::shared_ptr<RI20::Message> message(std::vector<std::pair<char const*, std::shared_ptr<RI20::Value>>> const& entries)
{
    // A new message already has entries of its own: the view test finds onReceive, onResponse and
    // onSend as NIL although its script names none of them. The paths add to these, and a path
    // such as ":result.map.inner" brings the maps on its way with it.
    auto made = std::make_shared<RI20::Message>();
    for (auto const& [path, value] : entries)
        made->Subscript(rvk::Variant(std::string(path)), value);
    return made;
}

// The rows of a list as "depth:cell0|cell1", expandable rows marked "+" or,
// expanded, "-".
QStringList treeRows(ravik::DesktopListBox const& list)
{
    // A closed sender map gives "0:+sender|", an open one "0:-sender|", a plain entry one level
    // down "1:a|-5". The mark comes before the name, so a test that looks for a row by its text
    // also states whether that row is open.
    QStringList rows;
    for (int row = 0; row < list.RowCount(); ++row) {
        QString mark = list.RowExpandableAt(row) ? (list.RowExpandedAt(row) ? QStringLiteral("-") : QStringLiteral("+"))
                                                 : QString();
        rows.append(QString::number(list.RowDepthAt(row)) + QLatin1Char(':') + mark + list.CellTextAt(row, 0)
                    + QLatin1Char('|') + list.CellTextAt(row, 1));
    }
    return rows;
}

// The command, sender, receiver and time of a row, columns 1 to 4. Column 0 is left out because it
// shows the direction as a picture and its text is empty; rowsOf reads that picture instead.
QStringList recordedRow(ravik::DesktopListBox const& list, int row)
{
    QStringList cells;
    for (int column = 1; column < 5; ++column)
        cells.append(list.CellTextAt(row, column));
    return cells;
}

} // namespace

// The tests with the started application and the device double. The clock is replaced in the
// constructor's body, which runs after the base class is built, and is put back before the base
// class is torn down. Rows recorded in between carry 10:20:30, so their time can be compared as a
// fixed text.
class RecorderWithDoubleTest : public AppWithDeviceDouble {
protected:
    RecorderWithDoubleTest()
    {
        MonitorClock::Set([] { return QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)); });
    }
    ~RecorderWithDoubleTest() override { MonitorClock::Set(nullptr); }

    // The window is asked for anew at each call. After the recorder was closed the same call gives
    // another window, so a test that compares the two must hold the old pointer itself.
    std::shared_ptr<winRecorder> recorder() { return ravik::DesktopWindow::Implicit<winRecorder>(); }
    QString appKey() const { return Globals::deviceDefault(); }
    QString doubleKey() const { return QString::fromStdString(device->deviceKey()); }
    // The rows of the recorder whose command is cmd, received ones when not
    // sent.
    std::vector<int> rowsOf(QString const& cmd, bool sent)
    {
        // The picture tells the direction: green for sent, red for received. The row numbers come
        // in ascending order and the newest row is row 0, so the first number found is the newest
        // match. The numbers hold only until the next row is recorded, which pushes the others
        // down.
        std::vector<int> found;
        ravik::DesktopListBox const& list = *recorder()->BoxQVM();
        for (int row = 0; row < list.RowCount(); ++row) {
            if (list.CellTextAt(row, 1) == cmd && list.RowImageAt(row) == (sent ? led_green_x10() : led_red_x10()))
                found.push_back(row);
        }
        return found;
    }
};

TEST_F(RecorderWithDoubleTest, SentAndReceivedMessagesAreListedNewestFirstWithDirectionCommandDevicesAndTime)
{
    ASSERT_TRUE(started);
    auto shown = recorder();
    ASSERT_TRUE(shown->Visible()); // the start opened it
    ASSERT_TRUE(startDouble());
    // Cleared after the double has started and before its device is selected, so that the messages
    // exchanged until then do not count in the exact numbers checked below.
    shown->MenuAction(QStringLiteral("EditClearAll"));
    devices().SelectedRowIndex(deviceRow());
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}));
    // ReadAll is the last command of the chain. Once its answer is listed, the rows of the
    // commands before it can be counted without waiting for them one by one.
    ASSERT_TRUE(endToEndUntil([&] { return !rowsOf(QStringLiteral("ReadAll"), false).empty(); }));

    ravik::DesktopListBox const& list = *shown->BoxQVM();
    std::vector<int> const sent = rowsOf(QStringLiteral("GetConfig"), true);
    std::vector<int> const answered = rowsOf(QStringLiteral("GetConfig"), false);
    ASSERT_EQ(sent.size(), 1u) << treeRows(list).join('\n').toStdString();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_LT(answered[0], sent[0]); // newest first
    // A message the application sends shows "self" as its sender, while the answer names the
    // application by its key as the receiver. The two rows of one exchange are therefore not
    // mirror images of each other.
    EXPECT_EQ(recordedRow(list, sent[0]), (QStringList{"GetConfig", "self", doubleKey(), "2024-05-01 10:20:30"}));
    EXPECT_EQ(recordedRow(list, answered[0]), (QStringList{"GetConfig", doubleKey(), appKey(), "2024-05-01 10:20:30"}));
    EXPECT_LT(rowsOf(QStringLiteral("ReadAll"), false)[0], rowsOf(QStringLiteral("GetLib"), false)[0]);
    EXPECT_TRUE(list.CellTextAt(0, 0).isEmpty());

    // Both devices were learned, in the set's own order.
    ravik::DesktopPopupMenu const& popup = *shown->popDevices();
    QStringList entries;
    for (int row = 0; row < popup.RowCount(); ++row)
        entries.append(popup.RowTextAt(row));
    EXPECT_TRUE(entries.contains(doubleKey())) << entries.join('|').toStdString();
    EXPECT_TRUE(entries.contains(appKey())) << entries.join('|').toStdString();
    // Learning a device rebuilds the popup without a choice, so after a plain exchange no filter
    // is set.
    EXPECT_EQ(popup.SelectedRowIndex(), -1);
}

TEST_F(RecorderWithDoubleTest, ReceivedMessagesAreListedOnlyWhileTheRecorderIsShown)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    auto window = recorder();
    // Hidden before the list is cleared and the device selected, so that the whole exchange runs
    // with the window out of sight. Sent messages are still recorded then, and that lets the test
    // wait for the green ReadAll row.
    window->Visible(false);
    window->MenuAction(QStringLiteral("EditClearAll"));
    devices().SelectedRowIndex(deviceRow());
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}));
    ASSERT_TRUE(endToEndUntil([&] { return !rowsOf(QStringLiteral("ReadAll"), true).empty(); }));
    // The replies came while hidden: the main window had them, the
    // recorder did not.
    ASSERT_TRUE(endToEndUntil([&] { return main->LastCommand() == QLatin1String("ReadAll"); }));
    EXPECT_TRUE(rowsOf(QStringLiteral("GetConfig"), false).empty());
    EXPECT_EQ(rowsOf(QStringLiteral("GetConfig"), true).size(), 1u);

    window->Show();
    // Selecting the device again runs the chain a second time, now awaited without GetLib. The
    // single red GetConfig row at the end can come only from this second run, as the first run's
    // answers were not kept for later.
    reselect();
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "ReadAll"}));
    ASSERT_TRUE(endToEndUntil([&] { return !rowsOf(QStringLiteral("ReadAll"), false).empty(); }));
    EXPECT_EQ(rowsOf(QStringLiteral("GetConfig"), false).size(), 1u);
}

TEST_F(RecorderWithDoubleTest, ThePopupNarrowsLaterRowsClearAllKeepsItAndANewDeviceClearsTheChoice)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    auto window = recorder();
    devices().SelectedRowIndex(deviceRow());
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}));
    ASSERT_TRUE(endToEndUntil([&] { return !rowsOf(QStringLiteral("ReadAll"), false).empty(); }));

    // A message from lab_a to lab_b that has nothing to do with the double. The test adds it again
    // and again as a probe: listed when the filter lets others through, dropped while the double
    // is chosen.
    auto between = message({{":cmd", text("Elsewhere")},
                            {":sender.project", text("lab")},
                            {":sender.device", text("a")},
                            {":receiver.project", text("lab")},
                            {":receiver.device", text("b")}});
    window->Add(between, false); // brings two new devices
    ravik::DesktopPopupMenu& popup = *window->popDevices();
    ravik::DesktopListBox& list = *window->BoxQVM();
    EXPECT_EQ(list.CellTextAt(0, 1), "Elsewhere");
    int const rowsBefore = list.RowCount();

    // The double's entry, chosen in other letters' case than the messages.
    int const doubleEntry = [&] {
        for (int row = 0; row < popup.RowCount(); ++row)
            if (popup.RowTextAt(row) == doubleKey())
                return row;
        return -1;
    }();
    ASSERT_GE(doubleEntry, 0);
    popup.SelectedRowIndex(doubleEntry);
    EXPECT_EQ(list.RowCount(), rowsBefore); // choosing hides nothing
    // Neither end of the message is the double, so with the double chosen the row count must stay
    // the same.
    window->Add(between, false);
    EXPECT_EQ(list.RowCount(), rowsBefore);
    // The double's key is cut at its first underscore and put in capitals: "lab_dev_1" would give
    // the project "LAB" and the device "DEV_1". The second cut takes the whole rest, so
    // underscores in the device's part survive. The row must pass, which shows that the filter
    // compares without regard to case.
    auto upper = message({{":cmd", text("Upper")},
                          {":sender.project", text(doubleKey().section('_', 0, 0).toUpper().toUtf8().constData())},
                          {":sender.device", text(doubleKey().section('_', 1).toUpper().toUtf8().constData())},
                          {":receiver.project", text("lab")},
                          {":receiver.device", text("b")}});
    window->Add(upper, false);
    EXPECT_EQ(list.CellTextAt(0, 1), "Upper");
    reselect();
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "ReadAll"}));
    // One ReadAll answer is left from the first selection and one comes from the second, so two
    // rows mean that the double's own traffic passes while it is the chosen entry.
    ASSERT_TRUE(endToEndUntil([&] { return rowsOf(QStringLiteral("ReadAll"), false).size() == 2; }));

    // Clear All: the rows go, the popup and its choice stay.
    list.SelectedRowIndex(rowsOf(QStringLiteral("GetConfig"), false)[0]);
    QStringList const shown = treeRows(*window->BoxMessage());
    EXPECT_TRUE(window->MenuAction(QStringLiteral("EditClearAll")));
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(popup.SelectedRowIndex(), doubleEntry);
    EXPECT_EQ(treeRows(*window->BoxMessage()), shown);

    // The scan's messages to every device made "*_*" an entry; chosen, it
    // lets every message pass.
    window->Add(between, false);
    EXPECT_EQ(list.RowCount(), 0);
    int all = -1;
    for (int row = 0; row < popup.RowCount(); ++row)
        if (popup.RowTextAt(row) == QLatin1String("*_*"))
            all = row;
    ASSERT_GE(all, 0);
    popup.SelectedRowIndex(all);
    window->Add(between, false);
    EXPECT_EQ(list.CellTextAt(0, 1), "Elsewhere");

    // A message from a device not seen yet rebuilds the popup without a
    // choice, and passes.
    popup.SelectedRowIndex(doubleEntry);
    window->Add(message({{":cmd", text("Newcomer")}, {":sender.project", text("lab")}, {":sender.device", text("c")}}),
                false);
    // The newcomer comes from lab_c and does not name the double, so the old choice would have
    // dropped it. That it is listed shows that the choice is cleared before the filter looks at
    // the message.
    EXPECT_EQ(popup.SelectedRowIndex(), -1);
    EXPECT_EQ(list.CellTextAt(0, 1), "Newcomer");
    qvtest::screenshot(window->widget(), QStringLiteral("monitor-recorder-popup"));
}

TEST_F(RecorderWithDoubleTest, AReplyOfTheDoubleOpensAsATreeAndClosingTheRecorderDiscardsEverything)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    auto window = recorder();
    devices().SelectedRowIndex(deviceRow());
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}));
    ASSERT_TRUE(endToEndUntil([&] { return !rowsOf(QStringLiteral("GetEvents"), false).empty(); }));

    // Selecting a row fills the message view from that row's record, so the tree can be read right
    // after this line.
    window->BoxQVM()->SelectedRowIndex(rowsOf(QStringLiteral("GetEvents"), false)[0]);
    QStringList const tree = treeRows(*window->BoxMessage());
    // The entries in byte order; "result" open at once with its entries
    // under it, before the entries after it.
    int const result = int(tree.indexOf(QRegularExpression(QStringLiteral("^0:-result\\|$"))));
    ASSERT_GE(result, 0) << tree.join('\n').toStdString();
    ASSERT_GT(tree.size(), result + 1);
    EXPECT_TRUE(tree[result + 1].startsWith(QStringLiteral("1:"))) << tree.join('\n').toStdString();
    EXPECT_TRUE(tree.contains(QStringLiteral("0:cmd|GetEvents"))) << tree.join('\n').toStdString();
    EXPECT_TRUE(tree.contains(QStringLiteral("0:+sender|"))) << tree.join('\n').toStdString();
    QStringList topKeys;
    // The depth, the mark and the value are cut off: "0:+sender|" leaves "sender" and
    // "0:cmd|GetEvents" leaves "cmd". Rows of greater depth are skipped, since the order holds
    // among the entries of one map and not across the whole tree.
    for (QString const& row : tree)
        if (row.startsWith(QStringLiteral("0:")))
            topKeys.append(row.mid(2).remove(QRegularExpression(QStringLiteral("^[-+]"))).section('|', 0, 0));
    QStringList sorted = topKeys;
    // Compared by UTF-8 bytes, which puts capitals before small letters, so "Z" comes before "a".
    // A comparison by the rules of a language would expect another order.
    std::sort(sorted.begin(), sorted.end(), [](QString const& a, QString const& b) { return a.toUtf8() < b.toUtf8(); });
    EXPECT_EQ(topKeys, sorted);
    qvtest::screenshot(window->widget(), QStringLiteral("monitor-recorder-message"));

    // The place and the width are all changed before closing, but only the place is expected to
    // come back: the next window stands at 210, 120 and is 776 wide again, not 900.
    window->Left(210);
    window->Top(120);
    window->Width(900);
    // FileClose answers false where EditClearAll answers true. Closing also takes the check mark
    // off the menu entry and stores the place under keys that begin with the window's title.
    EXPECT_FALSE(window->MenuAction(QStringLiteral("FileClose")));
    EXPECT_FALSE(ToolsRecorder()->HasCheckMark());
    EXPECT_EQ(Globals::Prefs->GetInteger(QStringLiteral("Command Recorder_Left"), 0), 210);
    EXPECT_EQ(Globals::Prefs->GetInteger(QStringLiteral("Command Recorder_Top"), 0), 120);
    qvtest::flushEvents();

    // The next use is a send: a fresh, hidden recorder with that one row, at
    // the stored place and its own size.
    auto ask = message({{":cmd", text("Ping")}, {":receiver.project", text("lab")}, {":receiver.device", text("b")}});
    Globals::qvSys->SendMessage(ask, nullptr);
    auto fresh = recorder();
    // The old window is still held by this test, so its address cannot have been given to the new
    // one and the comparison really tells two windows apart.
    EXPECT_NE(fresh, window);
    EXPECT_FALSE(fresh->Visible());
    ASSERT_EQ(fresh->BoxQVM()->RowCount(), 1);
    EXPECT_EQ(fresh->BoxQVM()->CellTextAt(0, 1), "Ping");
    EXPECT_EQ(fresh->popDevices()->RowCount(), 1); // "lab_b"
    EXPECT_EQ(QPoint(fresh->Left(), fresh->Top()), QPoint(210, 120));
    EXPECT_EQ(QSize(fresh->Width(), fresh->Height()), QSize(776, 441));
    EXPECT_EQ(fresh->BoxMessage()->RowCount(), 0);
}

// The tests without an engine or a device. Messages reach the recorder either straight through Add
// or through a CapturingRoot, which takes them along the way of real traffic.
class RecorderTest : public MonitorFixture {
protected:
    std::shared_ptr<winRecorder> recorder() { return ravik::DesktopWindow::Implicit<winRecorder>(); }
};

TEST_F(RecorderTest, ANewRecorderOpensHiddenBelowTheLogWindowBesideTheMainWindow)
{
    auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    int const available = QGuiApplication::primaryScreen()->availableGeometry().width();
    // Placed so that the recorder fits to its right.
    int const mainLeft = available - 776 - 10 - main->Width();
    main->Left(mainLeft);
    main->Top(40);
    auto window = recorder();
    EXPECT_FALSE(window->Visible());
    EXPECT_EQ(window->Title(), "Command Recorder");
    EXPECT_EQ(window->Left(), mainLeft + main->Width() + 10);
    // The main window's top, the log window's height and a gap of 40: with a log window 300 high
    // the recorder starts at 40 + 300 + 40 = 380.
    EXPECT_EQ(window->Top(), 40 + logWindow()->Height() + 40);
    // Opening alone already stores the place. The store in memory is read here with the key in
    // small letters.
    EXPECT_EQ(prefs.store->values.value(QStringLiteral("command recorder_top")).toInt(), window->Top());
    ravik::DesktopListBox const& list = *window->BoxQVM();
    EXPECT_EQ(list.ColumnCount(), 5);
    // Compared as text, so the blank after the second comma counts. Four widths are given for five
    // columns; the time column has none of its own.
    EXPECT_EQ(list.ColumnWidths(), "22,80, 100,100");
    QStringList headings;
    for (int column = 0; column < 5; ++column)
        headings.append(list.HeaderAt(column));
    EXPECT_EQ(headings, (QStringList{"tx", "cmd", "sender", "receiver", "TimeStamp"}));
    EXPECT_EQ(window->BoxMessage()->ColumnCount(), 2);
    EXPECT_EQ(window->BoxMessage()->HeaderAt(0), "Name");
    EXPECT_EQ(window->BoxMessage()->HeaderAt(1), "Value");
}

TEST_F(RecorderTest, MessagesAreReadWithoutAddingEntriesSoAMessageWithoutCmdStillReachesTheAppLog)
{
    auto window = recorder();
    window->Show();
    auto bare = std::make_shared<RI20::Message>();
    // A new message has a receiver entry from the start. It is taken out so that the recorder
    // meets a missing map as well as missing entries inside an existing one.
    bare->Erase(rvk::Variant(std::string("receiver")));
    bare->Subscript(rvk::Variant(std::string(":sender.device")), text("esp1")); // no project, no cmd
    ASSERT_FALSE(bare->Contains(rvk::Variant(std::string("cmd"))));
    // The message's whole text is the measure for "nothing added": an entry made by merely reading
    // it would show up in the later comparisons.
    QString const before = QString::fromStdString(bare->toText());
    window->Add(bare, false);
    ravik::DesktopListBox& list = *window->BoxQVM();
    QString const nil = QString::fromStdString(RI20::Value().toText());
    // Each missing part shows as the text of an empty value, and the underscore between project
    // and device stays: with "NIL" as that text the sender reads "NIL_esp1" and the receiver
    // "NIL_NIL".
    EXPECT_EQ(recordedRow(list, 0), (QStringList{nil, nil + "_esp1", nil + '_' + nil, "2024-05-01 10:20:30"}));
    list.SelectedRowIndex(0);
    EXPECT_EQ(QString::fromStdString(bare->toText()), before);

    // The bridge: the recorder reads first, then the dispatch asks for "cmd".
    auto root = std::make_shared<CapturingRoot>();
    root->Event_MessageReceived(bare);
    // The same message is now listed twice, once from the direct Add and once through the bridge.
    // The window had to be shown for this, since received messages are not listed while it is
    // hidden.
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(logWindow()->fldAppLog()->Text(), nil + "_esp1 send a message with no command\n");
    EXPECT_EQ(QString::fromStdString(bare->toText()), before);

    // A reply to a request with a handler is read for its result the same way.
    auto handler = std::make_shared<NotingHandler>();
    // The number given to the request leads its answer back to the handler. The answer has no
    // result entry, and after the dispatch it must still have none.
    std::uint32_t const id = root->SendMessage(std::make_shared<RI20::Message>(), handler);
    auto reply = replyWithId(id);
    root->Event_MessageReceived(reply);
    EXPECT_EQ(handler->replies, std::vector<std::uint32_t>{id});
    EXPECT_FALSE(reply->Contains(rvk::Variant(std::string("result"))));
}

TEST_F(RecorderTest, TheRecorderKeepsThePreferenceNumberOfRowsNewestFirst)
{
    // The limit is in the preferences before the first call of recorder() makes the window, so the
    // window works with three rows from its first message on. Of the five messages m1 and m2, the
    // oldest, fall out at the bottom.
    prefs.store->SetInteger(winRecorder::RowsKey, 3);
    auto window = recorder();
    for (char const* cmd : {"m1", "m2", "m3", "m4", "m5"})
        window->Add(message({{":cmd", text(cmd)}}), true);
    ravik::DesktopListBox const& list = *window->BoxQVM();
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(QStringList({list.CellTextAt(0, 1), list.CellTextAt(1, 1), list.CellTextAt(2, 1)}),
              (QStringList{"m5", "m4", "m3"}));
}

// A burst of messages while the list's view is told nothing: every reader of
// the rows sees each recorded row at once, newest first, within the limit
// and the device filter; the selection reads the view up to date, shows its
// row's message and follows that row through the rows held after it.
TEST_F(RecorderTest, ABurstIsReadWholeInOrderWithinTheLimitAndFilterWhileTheViewWaits)
{
    // Six rows are fewer than the burst brings, so the limit and the filter both have work to do
    // in the same run.
    prefs.store->SetInteger(winRecorder::RowsKey, 6);
    auto window = recorder();
    ravik::DesktopListBox& list = *window->BoxQVM();
    // Long enough that only reading the view shows the held rows.
    list.UpdateInterval(60 * 60 * 1000);
    // The list is read in two ways here: its own functions give the rows as recorded, and the
    // model of the Qt view gives what the view has been told so far. The test compares the two, so
    // it needs the view itself.
    auto* const view = qobject_cast<QAbstractItemView*>(list.widget());
    ASSERT_NE(view, nullptr);
    QAbstractItemModel const& model = *view->model();
    auto between = [](QString const& cmd, char const* from, char const* to) {
        return message({{":cmd", text(cmd.toUtf8().constData())},
                        {":sender.project", text("lab")},
                        {":sender.device", text(from)},
                        {":receiver.project", text("lab")},
                        {":receiver.device", text(to)}});
    };
    window->Add(between(QStringLiteral("first"), "a", "b"), true); // told at once
    // This message makes lab_c known before the filter is chosen. If the burst were the first to
    // bring that device, the popup would be rebuilt in the middle of it and the choice of lab_a
    // lost.
    window->Add(between(QStringLiteral("second"), "c", "b"), false);
    ravik::DesktopPopupMenu& popup = *window->popDevices();
    for (int row = 0; row < popup.RowCount(); ++row)
        if (popup.RowTextAt(row) == QLatin1String("lab_a"))
            popup.SelectedRowIndex(row);
    ASSERT_EQ(popup.RowTextAt(popup.SelectedRowIndex()), "lab_a");

    // From a, from c (filtered out), to a; sent and received by turns.
    struct Recorded {
        QString cmd;
        bool sent;
    };
    // The test's own account of what should be listed, newest first. It is not cut to the limit;
    // rowsMatch compares just its first six entries.
    std::vector<Recorded> listed;
    // The number decides both ways: n % 3 picks the devices and an even n means sent. So m4 goes
    // from c to b as a sent message and is dropped by the filter, while m5 goes from b to a as a
    // received one and is listed.
    auto burst = [&](int from, int to) {
        for (int n = from; n < to; ++n) {
            QString const cmd = QStringLiteral("m%1").arg(n);
            char const* const devices[][2] = {{"a", "b"}, {"c", "b"}, {"b", "a"}};
            window->Add(between(cmd, devices[n % 3][0], devices[n % 3][1]), n % 2 == 0);
            if (n % 3 != 1)
                listed.insert(listed.begin(), {cmd, n % 2 == 0});
        }
    };
    // Reads the rows through the list and not through the view's model, so it can check held rows
    // without making the view catch up. Besides the cells it compares the record behind each row,
    // because cells and records must move together when rows are added on top and dropped at the
    // bottom.
    auto rowsMatch = [&] {
        ASSERT_EQ(list.RowCount(), 6);
        for (int row = 0; row < 6; ++row) {
            SCOPED_TRACE(row);
            Recorded const& want = listed[std::size_t(row)];
            EXPECT_EQ(list.CellTextAt(row, 1), want.cmd);
            EXPECT_EQ(list.RowImageAt(row), want.sent ? led_green_x10() : led_red_x10());
            std::shared_ptr<RI20::Message> const recorded = window->MessageAt(row);
            ASSERT_NE(recorded, nullptr);
            EXPECT_EQ(QString::fromStdString(static_cast<std::string>(Commands::EntryAt(recorded->value(), {"cmd"}))),
                      want.cmd);
        }
        // Six rows end at number 5; one past the last gives a null pointer, not a failure.
        EXPECT_EQ(window->MessageAt(6), nullptr);
    };
    burst(0, 12);
    // The view still knows just the row of "first", which was told at once. All later rows are
    // held back by the long interval.
    EXPECT_EQ(model.rowCount(), 1); // the burst is held
    rowsMatch();
    // From m0 to m11 the filter passes 0, 2, 3, 5, 6, 8, 9 and 11. The limit keeps the newest six,
    // so the rows read m11, m9, m8, m6, m5, m3 from the top.
    EXPECT_EQ(list.CellTextAt(0, 1), "m11");
    EXPECT_EQ(list.CellTextAt(5, 1), "m3");

    // Row 2 is m8. Setting the selection brings the view up to date first, otherwise the number
    // would point into a view that has one row.
    list.SelectedRowIndex(2);
    ASSERT_EQ(model.rowCount(), 6);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(model.data(model.index(row, 1)).toString(), list.CellTextAt(row, 1)) << "row " << row;
    QStringList const shown = treeRows(*window->BoxMessage());
    EXPECT_TRUE(shown.contains(QStringLiteral("0:cmd|m8"))) << shown.join(QLatin1Char('\n')).toStdString();

    burst(12, 15); // m12 and m14 pass
    // The list is already full, so two new rows on top push two out at the bottom and the count
    // stays at six.
    EXPECT_EQ(model.rowCount(), 6);
    rowsMatch();
    // m14 and m12 came in above m8, so the selected row moves from 2 to 4. The selection follows
    // the record and not the number, and the message view keeps its content.
    EXPECT_EQ(list.SelectedRowIndex(), 4);
    EXPECT_EQ(list.CellTextAt(4, 1), "m8");
    EXPECT_EQ(treeRows(*window->BoxMessage()), shown);
}

// A transfer's pieces through the bridge: their rows and their answers'
// wait for the list's pacing from the first one on, where a single message
// after a quiet interval is shown at once; every reader of the rows sees
// them at once, in the order of the messages.
TEST_F(RecorderTest, ATransfersRowsWaitForThePacingFromTheFirstWhileASingleMessageShowsAtOnce)
{
    auto window = recorder();
    window->Show();
    ravik::DesktopListBox& list = *window->BoxQVM();
    // Short enough for the test to wait it out, long enough that the steps between two checks
    // normally fall within one interval.
    list.UpdateInterval(20);
    auto* const view = qobject_cast<QAbstractItemView*>(list.widget());
    ASSERT_NE(view, nullptr);
    QAbstractItemModel const& model = *view->model();
    auto root = std::make_shared<CapturingRoot>();
    auto handler = std::make_shared<NotingHandler>();
    auto named = [](char const* cmd) { return message({{":cmd", text(cmd)}}); };
    // Waits three intervals, 60 ms here, with the event loop running, then checks that the view
    // has caught up. After such a pause the next single message counts as one after a quiet time
    // and must show at once.
    auto quiet = [&] {
        QTest::qWait(3 * list.UpdateInterval());
        return model.rowCount() == list.RowCount();
    };

    root->SendMessage(named("Single"), handler);
    EXPECT_EQ(model.rowCount(), 1);
    ASSERT_TRUE(quiet());

    // The list has been quiet, so a single message would show at once here. The piece must wait
    // all the same, which is why the view still has one row.
    std::uint32_t const first = root->SendPiece(named("Piece"), handler);
    EXPECT_EQ(model.rowCount(), 1);
    root->Event_MessageReceived(replyWithId(first));
    root->SendPiece(named("Piece"), handler);
    EXPECT_EQ(model.rowCount(), 1);
    // From the bottom up: the single message, the first piece, its answer, the second piece. The
    // list has all four while the view knows only the first.
    ASSERT_EQ(list.RowCount(), 4);
    EXPECT_EQ(list.RowImageAt(0), led_green_x10());
    EXPECT_EQ(list.RowImageAt(1), led_red_x10()); // the answer, before the piece it led to
    EXPECT_EQ(list.CellTextAt(3, 1), "Single");
    // The held rows reach the view when the event loop runs. The wait ends as soon as they do; the
    // five seconds are just the limit for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 4; }, 5000));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(model.data(model.index(row, 1)).toString(), list.CellTextAt(row, 1)) << "row " << row;

    ASSERT_TRUE(quiet());
    // Pacing by pieces leaves nothing behind: after a pause a single message shows at once again,
    // as the fifth row.
    root->SendMessage(named("Single"), handler);
    EXPECT_EQ(model.rowCount(), 5);
}

TEST_F(RecorderTest, EveryRowShowsItsOwnMessagesCommandAndDevicesMaskedAlsoWhenTheyRepeatOrChange)
{
    MonitorClock::Set([] { return QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)); });
    auto number = [](std::int64_t value) { return std::make_shared<RI20::Value>(rvk::Variant(value)); };
    // The project comes as a value and not as text, so that a number can stand where the other
    // rows have a name.
    auto sent = [&](char const* cmd, std::shared_ptr<RI20::Value> const& project, char const* device, char const* to) {
        return message({{":cmd", text(cmd)},
                        {":sender.project", project},
                        {":sender.device", text(device)},
                        {":receiver.project", text("p")},
                        {":receiver.device", text(to)}});
    };
    // The fourth and fifth arguments are the ones to be masked in this call; the first three stay
    // readable. In the connect call below it is the second argument.
    char const* const userData = "drv.sys.setUserData(\"u\",\"p\",\"d\",\"pw1\",\"pw2\")";
    char const* const masked = "drv.sys.setUserData(\"u\",\"p\",\"d\",\"****\",\"****\")";
    auto window = recorder();
    // Oldest first; a text that repeats, one that changes and comes back, a
    // number where a text usually is, calls whose passwords are masked.
    window->Add(sent("Restore", text("p"), "a", "x"), true);
    window->Add(sent("Restore", text("p"), "a", "x"), false);
    window->Add(sent(userData, text("p"), "b", "y"), true);
    window->Add(sent("Restore", text("p"), "a", "x"), false);
    // The number 7 as the project must read "7_a". The rows around it have the same command and
    // device, so a text reused from a neighbouring row would show "p_a" here.
    window->Add(sent("Restore", number(7), "a", "x"), true);
    // A call can also stand in the device's name. Its password must be masked there as it is in
    // the command column.
    window->Add(sent("Restore", text("p"), "w.connect(\"net\",\"pw\")", "x"), true);
    // The command of two rows earlier with the devices of another row. Each column has to be
    // worked out from this message, since no earlier row matches it as a whole.
    window->Add(sent(userData, text("p"), "a", "x"), true);
    ravik::DesktopListBox const& list = *window->BoxQVM();
    ASSERT_EQ(list.RowCount(), 7);
    QString const time = QStringLiteral("2024-05-01 10:20:30");
    std::vector<QStringList> const expected = {
        {masked, "p_a", "p_x", time},
        {"Restore", "p_w.connect(\"net\",\"****\")", "p_x", time},
        {"Restore", "7_a", "p_x", time},
        {"Restore", "p_a", "p_x", time},
        {masked, "p_b", "p_y", time},
        {"Restore", "p_a", "p_x", time},
        {"Restore", "p_a", "p_x", time},
    };
    // The newest row is on top, so the expected rows are listed in the reverse order of the Add
    // calls.
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(recordedRow(list, row), expected[std::size_t(row)]) << "row " << row;
    MonitorClock::Set(nullptr);
}

// The view with an engine running, for values only scripts make.
class RecorderViewTest : public StartedAppTest {
protected:
    std::shared_ptr<winRecorder> recorder() { return ravik::DesktopWindow::Implicit<winRecorder>(); }
};

TEST_F(RecorderViewTest, EntriesShowByTheirTypeInByteOrderAndResultAndVarOpenAtEveryDepth)
{
    ASSERT_TRUE(started);
    // The elements are 10, 20 and 30. The value has to be made an array before the elements are
    // set by their index. In the tree they appear as "1:10|", "1:20|" and "1:30|" at the level of
    // the entry itself, with no row for the name "list".
    auto list = std::make_shared<RI20::Value>();
    list->Reset(qv2core::V_ARRAY);
    for (std::int64_t i = 0; i < 3; ++i)
        list->Subscript(rvk::Variant(i), std::make_shared<RI20::Value>(rvk::Variant(std::int64_t(10 * (i + 1)))));
    // An empty array has no elements to list, so the entry "none" leaves no trace in the tree. The
    // empty map below does get a row, and one that can be expanded.
    auto none = std::make_shared<RI20::Value>();
    none->Reset(qv2core::V_ARRAY);
    auto emptyMap = std::make_shared<RI20::Value>();
    emptyMap->Reset(qv2core::V_MAP);
    auto script = std::make_shared<RI20::Value>(rvk::Variant(std::string(":{a = 1;}")));
    ASSERT_EQ(script->Type(), qv2core::V_BLOCK);
    QString const scriptText = QString::fromStdString(script->toText());
    auto msg = message({
        {":cmd", text("Read")},
        {":sender.project", text("lab")},
        {":sender.device", text("esp1")},
        {":receiver.project", text("lab")},
        {":receiver.device", text("esp2")},
        {":result.b", std::make_shared<RI20::Value>(rvk::Variant(true))},
        {":result.a", std::make_shared<RI20::Value>(rvk::Variant(std::int64_t(-5)))},
        {":result.Z", text("upper first")},
        {":result.list", list},
        {":result.none", none},
        {":result.map.inner", text("kept closed")},
        {":result.var.x", std::make_shared<RI20::Value>(rvk::Variant(2.5))},
        {":result.var.var.y", text("deep")},
        {":result.empty", emptyMap},
        {":result.code", script},
        {":result.err", RI20::Value::Error(3, "Wrong Pwd")},
        {":result.secret", text("drv.sys.setUserData(\"u\",\"p\",\"d\",\"oldPw\",\"newPw\")")},
    });
    auto window = recorder();
    window->Show();
    window->Add(msg, true);
    window->BoxQVM()->SelectedRowIndex(0);
    QString const error = QString::fromStdString(RI20::Value::Error(3, "Wrong Pwd")->toText());
    // Only result and var open by themselves, at whatever depth they stand: result, var in it and
    // var in that are open, while map, receiver and sender stay closed. Capitals sort first, so
    // "Z" comes before "a".
    QStringList const expected = {
        "0:cmd|Read",
        "0:onReceive|NIL",
        "0:onResponse|NIL",
        "0:onSend|NIL",
        "0:+receiver|",
        "0:-result|",
        "1:Z|upper first",
        "1:a|-5",
        "1:b|True",
        "1:code|" + scriptText,
        "1:+empty|",
        "1:err|" + error,
        "1:10|",
        "1:20|",
        "1:30|",
        "1:+map|",
        "1:secret|drv.sys.setUserData(\"u\",\"p\",\"d\",\"****\",\"****\")",
        "1:-var|",
        "2:-var|",
        "3:y|deep",
        "2:x|2.5",
        "0:+sender|",
    };
    ravik::DesktopListBox& tree = *window->BoxMessage();
    EXPECT_EQ(treeRows(tree), expected) << treeRows(tree).join('\n').toStdString();

    // A line's whole value goes to fldText; a map or element line empties
    // it; no selection leaves it.
    int const code = int(treeRows(tree).indexOf("1:code|" + scriptText));
    tree.SelectedRowIndex(code);
    EXPECT_EQ(window->fldText()->Text(), scriptText);
    tree.SelectedRowIndex(int(treeRows(tree).indexOf("1:secret|drv.sys.setUserData(\"u\",\"p\",\"d\",\"****\",\"****\")")));
    // Both passwords of the message contain "Pw" and the rest of the call does not, so this one
    // check covers both. The masking must hold for the whole text as it does for the row.
    EXPECT_FALSE(window->fldText()->Text().contains("Pw"));
    // The script is put back into the field first, so that the text found after the selection is
    // removed is known to be the one left there.
    tree.SelectedRowIndex(code);
    tree.SelectedRowIndex(-1);
    EXPECT_EQ(window->fldText()->Text(), scriptText);
    tree.SelectedRowIndex(int(treeRows(tree).indexOf("1:20|")));
    EXPECT_TRUE(window->fldText()->Text().isEmpty());

    // Expanding: an empty map adds nothing; collapsing and expanding again
    // lists the entries once.
    int const empty = int(treeRows(tree).indexOf("1:+empty|"));
    // The row opens but has nothing to add, so the number of rows stays as it was.
    tree.RowExpandedAt(empty, true);
    EXPECT_EQ(tree.RowCount(), expected.size());
    int const receiver = int(treeRows(tree).indexOf("0:+receiver|"));
    // Opened, closed and opened again: rows left over from the first time would show up as a
    // second device and project below the receiver.
    tree.RowExpandedAt(receiver, true);
    tree.RowExpandedAt(receiver, false);
    tree.RowExpandedAt(receiver, true);
    EXPECT_EQ(treeRows(tree).mid(receiver, 3), (QStringList{"0:-receiver|", "1:device|esp2", "1:project|lab"}));

    // A value that is no map shows nothing.
    tree.RemoveAllRows();
    window->BoxMessage_Show(std::make_shared<RI20::Value>(rvk::Variant(std::int64_t(7))));
    EXPECT_EQ(tree.RowCount(), 0);
}

TEST_F(RecorderViewTest, AMapRowKeepsItsMessageAliveAfterTheListLetItGo)
{
    ASSERT_TRUE(started);
    auto window = recorder();
    {
        // The message lives in a block of its own, so from its end on the test holds no pointer
        // that could keep it alive.
        auto msg = message({{":cmd", text("Gone")}, {":sender.project", text("lab")}, {":sender.device", text("esp1")}});
        window->Add(msg, true);
    }
    window->BoxQVM()->SelectedRowIndex(0);
    // Clear All removes the recorded row while the message view keeps its tree. Expanding the
    // sender afterwards needs entries that were not listed yet, so the map's row itself must hold
    // on to them.
    window->MenuAction(QStringLiteral("EditClearAll"));
    EXPECT_EQ(window->BoxQVM()->RowCount(), 0);
    ravik::DesktopListBox& tree = *window->BoxMessage();
    int const sender = int(treeRows(tree).indexOf("0:+sender|"));
    ASSERT_GE(sender, 0) << treeRows(tree).join('\n').toStdString();
    tree.RowExpandedAt(sender, true);
    EXPECT_EQ(treeRows(tree).mid(sender), (QStringList{"0:-sender|", "1:device|esp1", "1:project|lab"}));
}

namespace {

// Every map row of the tree expanded, from the top down.
void expandAll(ravik::DesktopListBox& tree)
{
    // The row count is read again on each pass, because opening a row inserts its entries right
    // below it. The loop then reaches those entries next and opens the maps among them too, down
    // to the deepest level.
    for (int row = 0; row < tree.RowCount(); ++row) {
        if (tree.RowExpandableAt(row) && !tree.RowExpandedAt(row))
            tree.RowExpandedAt(row, true);
    }
}

// The tree's rows with every map expanded, and the text each row puts in
// fldText when selected.
QStringList shownWhole(winRecorder& window)
{
    ravik::DesktopListBox& tree = *window.BoxMessage();
    expandAll(tree);
    // The tree is read before the selection moves through it. The result holds two strings for
    // each row, its line in the tree and its whole text, so values that differ in either way make
    // the comparison fail.
    QStringList shown = treeRows(tree);
    for (int row = 0; row < tree.RowCount(); ++row) {
        tree.SelectedRowIndex(row);
        shown.append(QString::number(row) + QStringLiteral(" text: ") + window.fldText()->Text());
    }
    return shown;
}

std::shared_ptr<RI20::Value> blobOfEveryByte()
{
    // The 256 byte values in order, twice, 512 bytes in all. The zero byte is among them, so a
    // reader that stops at a zero would lose nearly everything.
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    auto blob = std::make_shared<RI20::Value>();
    blob->setText(bytes + bytes);
    return blob;
}

// The elements keep their order, with indices from 0. An empty list gives an empty array, since
// the type is set before the loop.
std::shared_ptr<RI20::Value> arrayOf(std::vector<std::shared_ptr<RI20::Value>> const& elements)
{
    auto array = std::make_shared<RI20::Value>();
    array->Reset(qv2core::V_ARRAY);
    for (std::size_t i = 0; i < elements.size(); ++i)
        array->Subscript(rvk::Variant(std::int64_t(i)), elements[i]);
    return array;
}

} // namespace

TEST_F(RecorderViewTest, ARecordedMessageShowsAsItWasSentOfEveryKindOfValueAfterItsSenderChangedAndDroppedIt)
{
    ASSERT_TRUE(started);
    auto window = recorder();
    window->Show();
    auto script = [](char const* source) { return std::make_shared<RI20::Value>(rvk::Variant(std::string(source))); };
    auto compiled = script(":{me.result = drv.strip.setLeds(255,0,0,0,0,1);}")->Compile();
    // A script of 1024 calls. The first argument wraps at 256 while the last one counts on, so
    // call 300 reads setLeds(44,1,2,0,300) and no two calls are alike.
    std::string frameScript = ":{";
    for (int led = 0; led < 1024; ++led)
        frameScript += "me.result = drv.strip.setLeds(" + std::to_string(led % 256) + ",1,2,0," + std::to_string(led) + ");";
    frameScript += "}";
    ASSERT_TRUE(compiled);
    struct Case {
        char const* kind;
        std::vector<std::pair<char const*, std::shared_ptr<RI20::Value>>> entries;
    };
    // The literals are split after "\x9F" because the "e" that follows would be read as another
    // hexadecimal digit. "\xE9" on its own is not valid UTF-8. -9007199254740993 cannot be held
    // exactly by a double, and 18446744073709551615 does not fit a signed 64-bit number, so a
    // record that turned numbers into another type would show it.
    std::vector<Case> const cases = {
        {"texts with bytes over 127 and masked passwords",
         {{":result.umlaut", text("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC")},
          {":result.latin1", text("caf\xE9 \xFF")},
          {":result.secret", text("drv.sys.setUserData(\"u\",\"p\",\"d\",\"old\xC3\xA9\",\"new\")")}}},
        {"numbers and booleans",
         {{":result.int", std::make_shared<RI20::Value>(rvk::Variant(std::int64_t(-9007199254740993)))},
          {":result.big", std::make_shared<RI20::Value>(rvk::Variant(std::uint64_t(18446744073709551615ull)))},
          {":result.double", std::make_shared<RI20::Value>(rvk::Variant(-0.1))},
          {":result.yes", std::make_shared<RI20::Value>(rvk::Variant(true))}}},
        {"maps inside maps, result and var among them",
         {{":result.var.var.deep", text("deep")},
          {":result.map.inner.x", std::make_shared<RI20::Value>(rvk::Variant(std::int64_t(1)))},
          {":var.y", text("top")}}},
        {"arrays of scalars, maps and arrays",
         {{":result.list", arrayOf({text("a"), std::make_shared<RI20::Value>(rvk::Variant(2.5)),
                                    arrayOf({text("inner")})})}}},
        {"script trees, statements and compiled code",
         {{":onReceive", script(":{me.result = drv.strip.setLeds(1,2,3,0,4,5); if (a > 1) {b = \"x\";}}")},
          {":result.statement", script(":a = b + 1")},
          {":result.call", script(":drv.strip.clear(0)")},
          {":result.compiled", compiled}}},
        // Larger than any message before: written by the serialisers first,
        // then whole into the room the first one took.
        {"a frame of a thousand calls", {{":onReceive", script(frameScript.c_str())}}},
        {"the next frame", {{":onReceive", script(frameScript.c_str())}}},
        {"blobs and errors",
         {{":result.blob", blobOfEveryByte()}, {":result.err", RI20::Value::Error(7, "Wrong \xC3\xA9 Pwd")}}},
    };
    // One window serves all the cases, so the records of earlier kinds stay listed below and row 0
    // is the one just added.
    for (Case const& each : cases) {
        SCOPED_TRACE(each.kind);
        auto msg = message({{":cmd", text("Kinds")}, {":sender.device", text("esp1")}});
        for (auto const& [path, value] : each.entries)
            msg->Subscript(rvk::Variant(std::string(path)), value);
        // What the message shows before it is recorded.
        window->BoxMessage()->RemoveAllRows();
        // The live message is shown directly, without the recorder, and gives the expected text.
        // The record is later shown through the list and must match it line by line.
        window->BoxMessage_Show(msg);
        QStringList const before = shownWhole(*window);
        ASSERT_GT(before.size(), 4);

        window->Add(msg, true);
        // The row's tag carries the record as an object. The cast gives null if the tag holds
        // something else, and the assertion ends the test before it is used.
        auto const recorded = std::dynamic_pointer_cast<RecordedMessage>(
            ravik::QtHost::toPlugin(window->BoxQVM()->RowTagAt(0)).ObjectValue());
        ASSERT_TRUE(recorded);
        EXPECT_TRUE(recorded->isCompact());
        // The sender changes its message and lets it go.
        msg->Subscript(rvk::Variant(std::string(":result.added")), text("later"));
        msg->Erase(rvk::Variant(std::string("cmd")));
        msg->Subscript(rvk::Variant(std::string(":sender.device")), text("changed"));
        std::weak_ptr<RI20::Message> const dropped = msg;
        msg.reset();
        // The weak pointer can expire only when nobody holds the message any more, so this shows
        // that a compact record does not keep the sender's object.
        EXPECT_TRUE(dropped.expired());

        // The selection is removed first so that choosing row 0 is a change in any case and the
        // view is filled anew from the record.
        window->BoxQVM()->SelectedRowIndex(-1);
        window->BoxQVM()->SelectedRowIndex(0);
        EXPECT_EQ(shownWhole(*window), before) << before.join('\n').toStdString();
    }
}

TEST_F(RecorderViewTest, AMessageWithAHostFunctionIsKeptAsItIsAndShowsTheSame)
{
    ASSERT_TRUE(started);
    auto window = recorder();
    window->Show();
    // The function is made from this address. A static variable keeps it valid beyond the test's
    // body.
    static int const marker = 0;
    auto msg = message({{":cmd", text("Local")}, {":result.f", RI20::Value::StaticFunction(&marker, "x")}});
    window->BoxMessage_Show(msg);
    QStringList const before = shownWhole(*window);
    window->Add(msg, true);
    auto const recorded = std::dynamic_pointer_cast<RecordedMessage>(
        ravik::QtHost::toPlugin(window->BoxQVM()->RowTagAt(0)).ObjectValue());
    ASSERT_TRUE(recorded);
    // A message with a host function is not turned into the compact form; the record keeps the
    // message itself and must show the same rows.
    EXPECT_FALSE(recorded->isCompact());
    window->BoxQVM()->SelectedRowIndex(0);
    EXPECT_EQ(shownWhole(*window), before);
}

namespace {

// Piece bytes of the length, every byte from `seed` on.
std::string pieceOf(std::size_t length, unsigned seed)
{
    // Multiplying by 131 alone would repeat every 256 bytes; the added i >> 9 shifts the pattern
    // every 512. With seed 1, byte 0 is 7 and byte 512 is 8. Two neighbouring seeds differ by 7 in
    // every byte, so pieceOf(8192, 5) and pieceOf(8192, 6) have no byte in common at the same
    // place.
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    return bytes;
}

// The length comes from the string, so zero bytes count. The piece made only of zeros depends on
// it; through text() it would come out empty.
std::shared_ptr<RI20::Value> textValue(std::string const& bytes)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(bytes);
    return value;
}

// The recorded message of a row: its texts at the keys, whole.
std::vector<std::string> recordedTexts(winRecorder& window, int row, std::vector<char const*> const& keys)
{
    // A row that does not exist gives an empty list, while an existing message without a key gives
    // "(none)" for it, so the two cases fail differently. The keys are looked up at the top level
    // of the message.
    std::vector<std::string> texts;
    std::shared_ptr<RI20::Message> const msg = window.MessageAt(row);
    if (!msg)
        return texts;
    for (char const* key : keys) {
        // The bytes come as a view into storage held elsewhere, so they are copied into a string
        // of their own before they are returned.
        std::optional<std::string_view> const bytes = Commands::TextBytes(Commands::EntryAt(msg->value(), {key}));
        texts.emplace_back(bytes ? std::string(*bytes) : std::string("(none)"));
    }
    return texts;
}

} // namespace

// A transfer's request is kept in the sender's hands and refilled with the
// next piece in place; the device's answer carries the piece back. Each row
// reads back as it was recorded, whichever row shares whose bytes, and the
// answer holds of its own only what differs.
TEST_F(RecorderViewTest, ATransfersAnswerSharesItsRequestsPieceAndEveryRowReadsBackAsRecorded)
{
    ASSERT_TRUE(started);
    auto window = recorder();
    window->Show();
    struct Case {
        char const* kind;
        std::string piece;
        std::string answered;   // the answer's "data"
        std::string echo;       // the answer's "result.echo", empty for none
        bool shares;
    };
    std::string const piece = pieceOf(16384, 1);
    std::string lastByteDiffers = piece;
    // Flipping the lowest bit changes the byte whatever its value is, so this piece differs from
    // the other in exactly its last byte. An answer that matches up to there must not be taken for
    // the same piece.
    lastByteDiffers.back() = static_cast<char>(lastByteDiffers.back() ^ 1);
    std::vector<Case> const cases = {
        {"a firmware piece carried back", piece, piece, "", true},
        {"a piece of zeros", std::string(16384, '\0'), std::string(16384, '\0'), "", true},
        {"a piece of an odd length", pieceOf(5001, 2), pieceOf(5001, 2), "", true},
        {"an answer whose last byte differs", piece, lastByteDiffers, "", false},
        {"the piece twice in the answer", pieceOf(4096, 4), pieceOf(4096, 4), pieceOf(4096, 4), true},
        {"an answer with another piece", pieceOf(8192, 5), pieceOf(8192, 6), "", false},
    };
    // One request object goes through all the cases, refilled each time, as a sender does during a
    // transfer.
    auto request = message({{":cmd", text("OTAUpload")}, {":receiver.device", text("esp1")}});
    for (Case const& each : cases) {
        SCOPED_TRACE(each.kind);
        request->Subscript(rvk::Variant(std::string(":data")), textValue(each.piece));
        // The request is recorded before its answer, because the answer can share only bytes that
        // an earlier record already holds. Afterwards the answer is row 0 and the request row 1.
        window->Add(request, true);
        auto answer = message({{":cmd", text("OTAUpload")},
                               {":sender.device", text("esp1")},
                               {":data", textValue(each.answered)},
                               {":result.fraction", std::make_shared<RI20::Value>(rvk::Variant(0.5))}});
        if (!each.echo.empty())
            answer->Subscript(rvk::Variant(std::string(":result.echo")), textValue(each.echo));
        window->Add(answer, false);
        answer.reset();
        // The sender refills its request in place with the next piece.
        std::string& data = Commands::TextIn(*request, "data");
        std::fill(data.begin(), data.end(), 'x');

        auto const recorded = std::dynamic_pointer_cast<RecordedMessage>(
            ravik::QtHost::toPlugin(window->BoxQVM()->RowTagAt(0)).ObjectValue());
        ASSERT_TRUE(recorded);
        // What the answer brings in texts: 16384 bytes for the first case, 4096 + 4096 = 8192 when
        // the piece comes twice. A sharing record must stay below 1024 bytes of its own even then;
        // one that does not share must hold more than the texts alone.
        std::size_t const carried = each.answered.size() + each.echo.size();
        if (each.shares) {
            EXPECT_LT(recorded->ownBytes(), 1024u);
        } else {
            EXPECT_GT(recorded->ownBytes(), carried);
        }

        // The echo stands under "result", so the top level has none in any case, and its bytes are
        // read below by their full path.
        EXPECT_EQ(recordedTexts(*window, 0, {"data", "echo"}),
                  (std::vector<std::string>{each.answered, "(none)"}));
        if (!each.echo.empty()) {
            EXPECT_EQ(Commands::TextBytes(Commands::EntryAt(window->MessageAt(0)->value(), {"result", "echo"})),
                      std::optional<std::string_view>(each.echo));
        }
        EXPECT_EQ(recordedTexts(*window, 1, {"data", "cmd"}), (std::vector<std::string>{each.piece, "OTAUpload"}));
        // The answer reads back whole after the request's row went first.
        window->BoxQVM()->RemoveRowAt(1);
        EXPECT_EQ(recordedTexts(*window, 0, {"data"}), std::vector<std::string>{each.answered});
        // The list is emptied so that the next case again finds its answer in row 0 and its
        // request in row 1.
        window->BoxQVM()->RemoveAllRows();
    }
}
