/*
 * Tests how the ROZirira bridge routes what comes from the engine: replies go to the handler whose
 * request had the same id, and the rest goes to whatever the windows registered in
 * ROZirira::Windows(). A request is sent through SendMessage or SendPiece, which return its id,
 * and an answer is then fed by hand to Event_MessageReceived. The first fixture works with the
 * application's windows connected, the second empties the shared handler registry for the length
 * of a test, and the third fills it with recorders that write the order of events into one list.
 */
#include "designer/app/ROZirira.h"

#include "designer/mainwindow/winQVDesigner.h"
#include "designer/monitor/winDashboard.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "designer/pagedesign/canvas/CPane.h"
#include "designer/shell/AppConnections.h"
#include "designer/ui/IconSet.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/designer/pagedesign/PageDesigns.h"
#include "tests/support/qt/QtTest.h"
#include "ravik/ui/Dialogs.h"

#include <QTest>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using ravik::DesktopWindow;

class ROZiriraTest : public qvtest::QtTest {
protected:
    // The effects expected on the main window, log, recorder and dashboards rest on this
    // connection; with the registered handlers taken out, the same events open no window.
    ROZiriraTest() { connectApplication(); }

    std::shared_ptr<CapturingRoot> root = std::make_shared<CapturingRoot>();

    std::uint32_t ask(std::shared_ptr<MessageHandler> const& handler)
    {
        return root->SendMessage(std::make_shared<RI20::Message>(), handler);
    }
    // An error is an ordinary reply whose "result" holds an error value; the id still decides
    // which handler is asked about it.
    static std::shared_ptr<RI20::Message> errorReply(std::uint32_t id)
    {
        auto reply = replyWithId(id);
        reply->Subscript(rvk::Variant("result"), RI20::Value::Error(3, "Wrong Pwd"));
        return reply;
    }
    static int messageBoxes()
    {
        int count = 0;
        for (auto const& request : ravik::Dialogs::Requests())
            count += request.kind == ravik::DialogRequest::Kind::Message ? 1 : 0;
        return count;
    }
};

TEST_F(ROZiriraTest, RepliesReachTheWindowThatAskedAndErrorsItsErrorHandler)
{
    auto first = std::make_shared<AskingWindow>();
    auto second = std::make_shared<AskingWindow>();
    std::uint32_t const a = ask(first);
    std::uint32_t const b = ask(second);

    // Answered in the reverse order of asking, so delivery by arrival order instead of by id would
    // fail.
    root->Event_MessageReceived(replyWithId(b));
    root->Event_MessageReceived(replyWithId(a));
    // Answering does not use up the registration, so this one is delivered too and first ends with
    // {a, a}.
    root->Event_MessageReceived(replyWithId(a)); // a second device answering the same request
    root->Event_MessageReceived(errorReply(b));

    EXPECT_EQ(first->replies, (std::vector<std::uint32_t>{a, a}));
    EXPECT_EQ(second->replies, (std::vector<std::uint32_t>{b}));
    EXPECT_EQ(second->errors, (std::vector<std::uint32_t>{b}));
    EXPECT_EQ(messageBoxes(), 0); // the handler dealt with the error

    // When the handler's MessageError declines, the bridge shows the error text in a box itself.
    second->handlesErrors = false;
    root->Event_MessageReceived(errorReply(b));
    ASSERT_EQ(messageBoxes(), 1);
    EXPECT_NE(ravik::Dialogs::Requests().back().text.indexOf("Wrong Pwd"), -1);
}

TEST_F(ROZiriraTest, AClosedOrGoneWindowsRepliesAreDropped)
{
    auto closing = DesktopWindow::Implicit<AskingWindow>();
    std::uint32_t const closedId = ask(closing);
    std::uint32_t goneId = 0;
    {
        // The handler dies at the end of this block while its id lives on, which requires that the
        // registry does not own the handlers it lists.
        auto gone = std::make_shared<NotingHandler>();
        goneId = ask(gone);
    }
    // Answered while open; the answers after it closed are dropped.
    root->Event_MessageReceived(replyWithId(closedId));
    closing->Close();

    // The command makes a wrong route visible: taken as unasked, this reply would set the main
    // window's LastCommand, while the plain one for goneId would add a line to the log.
    auto reply = replyWithId(closedId);
    reply->Subscript(rvk::Variant("cmd"), std::make_shared<RI20::Value>(rvk::Variant("GetConfig")));
    root->Event_MessageReceived(reply);
    root->Event_MessageReceived(replyWithId(goneId));

    EXPECT_EQ(closing->replies, (std::vector<std::uint32_t>{closedId}));
    // Dropped, not handed on to the main window or the log as unasked-for.
    EXPECT_TRUE(DesktopWindow::Implicit<winQVDesigner>()->LastCommand().isEmpty());
    EXPECT_TRUE(DesktopWindow::Implicit<winLog>()->fldAppLog()->Text().isEmpty());
    // The entry of a handler that has gone does not stay behind after its late answer.
    EXPECT_FALSE(root->HandlerDict.contains(goneId));
}

TEST_F(ROZiriraTest, ExpiredHandlersAreTrimmedAsTheRegistryGrows)
{
    auto kept = std::make_shared<NotingHandler>();
    std::uint32_t const keptId = ask(kept);
    // Each temporary handler is gone when its statement ends, so of 1001 registrations only the
    // first is still alive. Fewer than 200 entries left shows that sending itself clears expired
    // ones, without waiting for answers.
    for (int i = 0; i < 1000; ++i)
        ask(std::make_shared<NotingHandler>());
    EXPECT_LT(root->HandlerDict.size(), 200u);
    // Trimming must pass over live handlers, however old their registration is.
    root->Event_MessageReceived(replyWithId(keptId));
    EXPECT_EQ(kept->replies, (std::vector<std::uint32_t>{keptId}));
}

TEST_F(ROZiriraTest, UnaskedRepliesGoToTheMainWindowByCommandElseToTheLog)
{
    // A send without a handler still gets an id but leaves no entry, so its answer counts as
    // unasked.
    std::uint32_t const unregistered = ask(nullptr);
    EXPECT_FALSE(root->HandlerDict.contains(unregistered));

    auto withCommand = replyWithId(unregistered);
    withCommand->Subscript(rvk::Variant("cmd"), std::make_shared<RI20::Value>(rvk::Variant("GetConfig")));
    root->Event_MessageReceived(withCommand);
    EXPECT_EQ(DesktopWindow::Implicit<winQVDesigner>()->LastCommand(), "GetConfig");

    // Without a command the main window is passed over, and the log line names the sender as
    // project and device joined by "_".
    auto plain = replyWithId(unregistered);
    plain->Subscript(rvk::Variant(":sender.project"), std::make_shared<RI20::Value>(rvk::Variant("lab")));
    plain->Subscript(rvk::Variant(":sender.device"), std::make_shared<RI20::Value>(rvk::Variant("esp1")));
    root->Event_MessageReceived(plain);
    EXPECT_EQ(DesktopWindow::Implicit<winLog>()->fldAppLog()->Text(), "lab_esp1 send a message with no command\n");
}

TEST_F(ROZiriraTest, RecorderKeepsEverySendButReceivedOnlyWhileShownWithPasswordsMasked)
{
    auto recorder = DesktopWindow::Implicit<winRecorder>();
    auto msg = std::make_shared<RI20::Message>();
    // The note carries two passwords that both contain "Secret", so one search further down finds
    // either of them if it is left unmasked.
    msg->Subscript(rvk::Variant("note"),
                   std::make_shared<RI20::Value>(rvk::Variant("drv.sys.setUserData(\"u\",\"p\",\"d\",\"oldSecret\",\"newSecret\")")));
    root->SendMessage(msg, nullptr);
    // Had this reply been recorded, the table would hold three rows instead of two.
    root->Event_MessageReceived(replyWithId(5)); // recorder hidden: not recorded
    recorder->Show();
    root->Event_MessageReceived(msg);

    // Newest first: the received message, then the sent one.
    auto& rows = *recorder->BoxQVM();
    ASSERT_EQ(rows.RowCount(), 2);
    EXPECT_EQ(rows.RowImageAt(0), led_red_x10());
    EXPECT_EQ(rows.RowImageAt(1), led_green_x10());
    for (int row = 0; row < 2; ++row) {
        // Selecting a row is what fills the message tree, so the cells have to be read after it.
        rows.SelectedRowIndex(row);
        auto const& tree = *recorder->BoxMessage();
        QStringList shown;
        for (int line = 0; line < tree.RowCount(); ++line)
            shown << tree.CellTextAt(line, 0) << tree.CellTextAt(line, 1);
        EXPECT_FALSE(shown.join('|').contains("Secret")) << shown.join('|').toStdString();
        EXPECT_TRUE(shown.join('|').contains("setUserData"));
    }
}

TEST_F(ROZiriraTest, DashboardsRepaintForEveryMessageTheirLogsShowEachLogTextAndTheLogGetsEachKind)
{
    std::vector<std::shared_ptr<winDashboard>> runners;
    std::vector<std::shared_ptr<CPageElement>> logs;
    for (int i = 0; i < 2; ++i) {
        auto project = PageDesigns::design(QStringLiteral("Dashboard"), {QStringLiteral("Main")});
        logs.push_back(PageDesigns::add(*project->pages[0], QStringLiteral("Log"), 10, 10, 300, 100));
        // Cleared so that the log's final text can be compared exactly with what the events
        // append.
        logs.back()->textValue.clear();
        runners.push_back(std::make_shared<winDashboard>());
        runners.back()->Run(project, 0);
        runners.back()->Show();
    }
    // The first painted picture of each dashboard is kept as the baseline for the repaint check.
    // Holding the pointer also keeps the old picture alive, so a new one cannot turn up at the
    // same address and look unchanged.
    std::vector<std::shared_ptr<ravik::Picture>> painted;
    for (auto const& runner : runners) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return runner->Pane()->pagePicture != nullptr; }, 5000));
        painted.push_back(runner->Pane()->pagePicture);
    }
    // This reply has no command, so besides the repaint it writes the first line of the
    // application log checked at the end.
    root->Event_MessageReceived(replyWithId(9));
    for (size_t i = 0; i < runners.size(); ++i)
        EXPECT_TRUE(QTest::qWaitFor([&] { return runners[i]->Pane()->pagePicture != painted[i]; }, 5000)) << i;
    root->Event_PluginLog("engine text");
    root->Event_USBLog("ttyUSB0", "serial text");
    root->Event_StreamData("cam", "bytes");
    root->Event_CodeFinished(7, std::make_shared<RI20::Value>(rvk::Variant(std::int64_t(42))));

    // Engine and serial texts are appended with nothing between them; the stream data and the code
    // result do not appear in a page's log.
    for (auto const& log : logs)
        EXPECT_EQ(log->textValue, "engine textserial text");
    auto const log = DesktopWindow::Implicit<winLog>();
    EXPECT_EQ(log->fldAPILog()->Text(), "engine text");
    EXPECT_EQ(log->fldSerialLog()->Text(), "serial text");
    // Three events in order: the reply with no sender, whose empty project and device leave just
    // "_", the stream data with no line end of its own, and the result of run 7.
    EXPECT_EQ(log->fldAppLog()->Text(), "_ send a message with no command\ncam bytesResult (7) from async execute:42\n");
}

// The bridge on its own, as a test of the services sees it: no window has
// registered a handler.
class ROZiriraWithoutWindowsTest : public qvtest::QtTest {
protected:
    // Windows() gives a reference to state shared by all bridges, so the handlers are moved out
    // here and must be put back by the destructor, or later tests in the same process would run
    // without them.
    ROZiriraWithoutWindowsTest() : saved(std::exchange(ROZirira::Windows(), {})) {}
    ~ROZiriraWithoutWindowsTest() override { ROZirira::Windows() = saved; }

    ROZirira::WindowHandlers saved;
    std::shared_ptr<CapturingRoot> root = std::make_shared<CapturingRoot>();
};

TEST_F(ROZiriraWithoutWindowsTest, RepliesStillReachWhoAskedAndEventsWithoutAHandlerOpenNoWindow)
{
    // The handler of a request is found through the bridge's own registry, not through Windows(),
    // so emptying the latter must not affect this reply.
    auto asking = std::make_shared<NotingHandler>();
    std::uint32_t const id = root->SendMessage(std::make_shared<RI20::Message>(), asking);
    root->Event_MessageReceived(replyWithId(id));
    EXPECT_EQ(asking->replies, (std::vector<std::uint32_t>{id}));

    // The ids above the one just asked belong to no request, which makes these messages unasked.
    auto command = replyWithId(id + 1);
    command->Subscript(rvk::Variant("cmd"), std::make_shared<RI20::Value>(rvk::Variant("GetConfig")));
    root->Event_MessageReceived(command);
    auto backUp = replyWithId(id + 2);
    backUp->Subscript(rvk::Variant("cmd"), std::make_shared<RI20::Value>(rvk::Variant("BackUp")));
    // The response flag is set on the engine's message behind the RI20 object.
    RI20::gClassData<qv2core::Message>(backUp.get())->setResponseFlag();
    root->Event_MessageReceived(backUp);
    root->Event_PluginLog("engine text");
    root->Event_USBLog("ttyUSB0", "serial text");
    root->Event_DriverUpdated("sys");
    ROZirira::EngineReplaced();
    EXPECT_TRUE(DesktopWindow::Windows().empty());

    // Handlers of one event run in the order they registered.
    std::vector<QString> notes;
    ROZirira::Windows().appLog.push_back([&](QString const& text) { notes.push_back("first " + text); });
    ROZirira::Windows().appLog.push_back([&](QString const& text) { notes.push_back("second " + text); });
    // A null result is allowed and leaves the text after the colon empty.
    root->Event_CodeFinished(3, nullptr);
    EXPECT_EQ(notes, (std::vector<QString>{"first Result (3) from async execute:\n",
                                           "second Result (3) from async execute:\n"}));
}

// The order in which the bridge records messages and hands answers on, as
// one list of events: "tx <id>" and "rx <id>" records, "handled <id>" and
// "error <id>" calls of the handler that asked.
class ROZiriraRecordsTest : public ROZiriraWithoutWindowsTest {
protected:
    class ActingHandler : public MessageHandler {
    public:
        // Keeps a reference, so the list must outlive the handler; the fixture declares events
        // before handler for that reason.
        explicit ActingHandler(std::vector<std::string>& events) : events(events) {}
        bool MessageError(std::shared_ptr<RI20::Message> msg) override
        {
            events.push_back("error " + std::to_string(msg->ID()));
            return true;
        }
        void MessageReceived(std::shared_ptr<RI20::Message> msg) override
        {
            // Noted before the action runs, so the entry is there even if the action throws or
            // brings in another answer.
            events.push_back("handled " + std::to_string(msg->ID()));
            // The action is taken out before it is called, so an answer arriving inside it is only
            // noted and does not run it again.
            if (auto const act = std::exchange(then, nullptr))
                act();
        }
        std::vector<std::string>& events;
        // What the handler does on the next answer, once.
        std::function<void()> then;
    };

    ROZiriraRecordsTest()
    {
        // The callbacks hold this fixture's address; they leave the registry when the base
        // destructor puts the saved handlers back.
        auto note = [this](char const* what) {
            return [this, what](std::shared_ptr<RI20::Message> const& msg) {
                events.push_back(what + std::to_string(msg->ID()));
            };
        };
        ROZirira::Windows().messageSent.push_back(note("tx "));
        ROZirira::Windows().messageRecorded.push_back(note("rx "));
    }
    // Differs from SendMessage in its record: the first good answer to a piece is recorded after
    // its handler has run, so that the next piece can leave sooner.
    std::uint32_t piece() { return root->SendPiece(std::make_shared<RI20::Message>(), handler); }

    std::vector<std::string> events;
    std::shared_ptr<ActingHandler> handler = std::make_shared<ActingHandler>(events);
};

TEST_F(ROZiriraRecordsTest, APiecesAnswerIsRecordedAfterTheNextPieceLeftAndTheRecordsKeepTheOrderOfTheMessages)
{
    std::uint32_t const first = piece();
    std::uint32_t next = 0;
    // While the handler runs, the record of 101 is still held back. Sending 102 from inside it
    // writes that record first, hence "rx 101" ahead of "tx 102".
    handler->then = [&] { next = piece(); };
    root->Event_MessageReceived(replyWithId(first));
    // Handled before it is recorded, recorded before the piece it led to.
    std::vector<std::string> expected{"tx 101", "handled 101", "rx 101", "tx 102"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(next, 102u);

    // A handler that sends nothing: the record follows the handler.
    root->Event_MessageReceived(replyWithId(next));
    // With no further send to push it out, the held record is written once the handler returns.
    expected.insert(expected.end(), {"handled 102", "rx 102"});
    EXPECT_EQ(events, expected);

    // An answer taken while the handler of the one before runs (a dialog's
    // loop) is recorded after that one.
    std::uint32_t const outer = piece();
    std::uint32_t const inner = piece();
    // The answer to 104 comes in while 103 is being handled: the held "rx 103" is written first,
    // then 104 is handled and recorded in turn.
    handler->then = [&] { root->Event_MessageReceived(replyWithId(inner)); };
    root->Event_MessageReceived(replyWithId(outer));
    expected.insert(expected.end(), {"tx 103", "tx 104", "handled 103", "rx 103", "handled 104", "rx 104"});
    EXPECT_EQ(events, expected);

    // A handler that throws: the answer is still recorded.
    std::uint32_t const throwing = piece();
    handler->then = [] { throw std::runtime_error("handler failed"); };
    // The exception still reaches the caller, so writing the held record must not depend on the
    // handler returning normally.
    EXPECT_THROW(root->Event_MessageReceived(replyWithId(throwing)), std::runtime_error);
    expected.insert(expected.end(), {"tx 105", "handled 105", "rx 105"});
    EXPECT_EQ(events, expected);
}

// The recorder learns of a run of records before the first of it: a piece
// is announced ahead of its record and of the held record of the answer it
// follows; a plain message is not.
TEST_F(ROZiriraRecordsTest, APieceIsAnnouncedAheadOfEveryRecordItBringsAndAPlainMessageIsNot)
{
    // Added beside the two recorders of the fixture, so announcements fall into the same list and
    // their place can be compared.
    ROZirira::Windows().pieceSent.push_back([this] { events.push_back("piece"); });
    std::uint32_t const first = piece();
    handler->then = [&] { piece(); };
    root->Event_MessageReceived(replyWithId(first));
    std::uint32_t const plain = root->SendMessage(std::make_shared<RI20::Message>(), handler);
    root->Event_MessageReceived(replyWithId(plain));
    // The second "piece" comes even before "rx 101", the held record that sending 102 releases.
    // Message 103 went through SendMessage, so it has no announcement and is recorded before it is
    // handled.
    EXPECT_EQ(events, (std::vector<std::string>{"piece", "tx 101", "handled 101", "piece", "rx 101", "tx 102",
                                                "tx 103", "rx 103", "handled 103"}));
}

// Holding a record back is limited to the first good answer to a piece whose handler is alive. The
// cases here each miss one of those conditions and must give "rx" before any call of the handler.
TEST_F(ROZiriraRecordsTest, EveryOtherAnswerIsRecordedBeforeItsHandlerSeesIt)
{
    auto errorReply = [](std::uint32_t id) {
        auto reply = replyWithId(id);
        reply->Subscript(rvk::Variant("result"), RI20::Value::Error(3, "Wrong Pwd"));
        return reply;
    };
    std::uint32_t const plain = root->SendMessage(std::make_shared<RI20::Message>(), handler);
    root->Event_MessageReceived(replyWithId(plain));
    // A piece refused: the handler may show the answer.
    std::uint32_t const refused = piece();
    // The error result sends this to MessageError, so the list shows "rx 102" and then "error
    // 102".
    root->Event_MessageReceived(errorReply(refused));
    // A second answer to one piece.
    std::uint32_t const twice = piece();
    root->Event_MessageReceived(replyWithId(twice));
    // Only the first answer is held back: 103 gives "handled, rx" and then "rx, handled".
    root->Event_MessageReceived(replyWithId(twice));
    // A piece whose handler has gone.
    std::uint32_t gone = 0;
    {
        // This handler is owned by the block alone, so the answer to 104 finds it expired and
        // leaves a record but no "handled" entry.
        auto const leaving = std::make_shared<ActingHandler>(events);
        gone = root->SendPiece(std::make_shared<RI20::Message>(), leaving);
    }
    root->Event_MessageReceived(replyWithId(gone));
    // A piece sent with no handler.
    std::uint32_t const unasked = root->SendPiece(std::make_shared<RI20::Message>(), nullptr);
    // With nobody to call, the answer to 105 is recorded at once and nothing follows it.
    root->Event_MessageReceived(replyWithId(unasked));

    EXPECT_EQ(events, (std::vector<std::string>{"tx 101", "rx 101", "handled 101", "tx 102", "rx 102", "error 102",
                                                "tx 103", "handled 103", "rx 103", "rx 103", "handled 103", "tx 104",
                                                "rx 104", "tx 105", "rx 105"}));
}
