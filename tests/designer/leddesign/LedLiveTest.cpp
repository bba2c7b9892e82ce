// The LED designer against the device double's LED strip: a frame lit, a
// sequence played with its preview, the strip cleared, and a sequence
// installed as one macro per frame that replays it on the device; with the
// faults a user meets (no device, bad names, an error reply, no reply).

#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/leddesign/CSequence.h"
#include "designer/leddesign/winDesignerPixel.h"
#include "designer/app/Commands.h"
#include "designer/core/Globals.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/pagedesign/winDesignUpload.h"
#include "designer/ui/Ctrl_ToolPane.h"
#include "ravik/core/FolderItem.h"
#include "engine/host/RI20Classes.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/DisplayStubs.h"
#include "tests/support/DoubleFault.h"
#include "tests/designer/messagepage/MessageBoxAnswer.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

// Each test calls load() first, drives the designer through led, waits with endToEndUntil for the
// commands to reach the double, and then compares the recorded calls and the strip's colours. The
// pace and the review hook are static members of the designer, so this fixture sets and restores
// them around each test.
class LedLiveTest : public AppWithDeviceDouble {
protected:
    // At 20 ms a step, the three-frame sequence plays quickly. The destructor restores 1000, also
    // for a test that chose a pace of its own.
    LedLiveTest() { winDesignerPixel::LivePaceMs = 20; }
    ~LedLiveTest() override
    {
        winDesignerPixel::LivePaceMs = 1000;
        // Tests install hooks that capture their local variables by reference. Emptying the static
        // hook keeps a later test from calling one whose variables are gone.
        winDesignerPixel::InstallReview = nullptr;
    }

    // The double with a 16-LED strip "strip", and the LED designer aimed at
    // it with a sequence "show" of three frames selected in the sequencer.
    bool load()
    {
        // The order matters: the double and its strip must exist before the designer opens, and
        // the design needs its device and driver before any command can be sent. A false result
        // means the set-up failed, so callers assert it.
        qvtest::DoubleOptions options;
        options.drivers = {{"strip", 8199}};
        if (!startDouble(options) || !device->run("{drv.strip.resize(16);}"))
            return false;
        // The calls made while setting up are dropped here, so that they do not appear in what a
        // test counts.
        device->forget();
        qvtest::chooseBarItem(*main, QStringLiteral("DesignerPixel"));
        led = qvtest::openWindowOf<winDesignerPixel>();
        if (!led)
            return false;
        CNeoProject& design = *led->Pane()->neoProject;
        design.device = QString::fromStdString(device->deviceKey());
        design.driver = QStringLiteral("strip");
        auto sequence = std::make_shared<CSequence>();
        sequence->name = QStringLiteral("show");
        // The frames are chosen for their differences: frame1 drops column 0, keeps column 1 and
        // adds column 2 in green, while frame2 repeats frame1 and so needs nothing sent when it is
        // played.
        sequence->arrayFrames = {frame("frame0", {{0, 0xFF0000}, {1, 0xFF0000}}),
                                 frame("frame1", {{1, 0xFF0000}, {2, 0x00FF00}}),
                                 frame("frame2", {{1, 0xFF0000}, {2, 0x00FF00}})};
        design.arraySequences = {sequence};
        // The list is refreshed from the design before row 0 is selected, since a row has to exist
        // to be selected. One row at the end confirms that the sequence arrived there.
        led->BoxSequencer_Show(-1);
        led->BoxSequencer()->SelectedRowIndex(0);
        return led->BoxSequencer()->RowCount() == 1;
    }
    // A sequence frame lighting the LEDs of row 0 at those columns.
    std::shared_ptr<CSequenceFrame> frame(char const* name, std::vector<std::pair<int, std::uint32_t>> const& lit)
    {
        auto f = std::make_shared<CSequenceFrame>();
        f->name = QString::fromLatin1(name);
        f->gridPixel = std::make_shared<CGrid>();
        for (auto const& [column, colour] : lit) {
            // The pane's cell is cloned so that setting the colour leaves the pane's own grid as
            // it was, while the frame still uses the positions and LED numbers of that grid.
            std::shared_ptr<CCell> const cell = led->Pane()->gridView->Cell(0, column)->Clone();
            cell->ledColor = ravik::Color(colour);
            f->gridPixel->Cell(cell);
        }
        return f;
    }
    // The reference is valid only after load() has put a sequence in the design; front() on an
    // empty list is undefined.
    CSequence& show() const { return *led->Pane()->neoProject->arraySequences.front(); }
    // The number is looked up in the pane's grid, so the expected calls do not assume that a
    // column and its LED have the same number.
    std::string ledID(int column) const { return std::to_string(led->Pane()->gridView->Cell(0, column)->ledID); }
    // The strip's red, green and blue arrays as the double holds them.
    std::string strip()
    {
        // An array that cannot be read becomes "?", a text lit() never produces, so a missing
        // value fails the comparison.
        return device->get("drv.strip.var.red").value_or("?") + "|" + device->get("drv.strip.var.green").value_or("?");
    }
    std::vector<std::string> stripCalls()
    {
        std::vector<std::string> out;
        // rfind with position 0 matches only at the start, so this keeps the calls made on the
        // strip itself, in the order they arrived.
        for (std::string const& call : device->callTexts())
            if (call.rfind("strip.", 0) == 0)
                out.push_back(call);
        return out;
    }
    // If columns 1 and 2 have LEDs 1 and 2, {{1, 'r'}, {2, 'g'}} gives red "vector(0,255,0,...)"
    // and green "vector(0,0,255,0,...)". An empty list describes a dark strip.
    std::string lit(std::initializer_list<std::pair<int, char>> const& leds)
    {
        // "vector(r0,r1,...)|vector(g0,...)" for 16 LEDs, a lit LED 255 in its
        // channel.
        std::vector<int> red(16, 0);
        std::vector<int> green(16, 0);
        for (auto const& [column, channel] : leds) {
            // A channel other than 'r' counts as green. at() throws for an LED number of 16 or
            // more, so a column beyond the strip ends the test instead of writing outside the
            // arrays.
            int const id = std::stoi(ledID(column));
            (channel == 'r' ? red : green).at(std::size_t(id)) = 255;
        }
        auto const join = [](std::vector<int> const& values) {
            std::string out = "vector(";
            for (std::size_t i = 0; i < values.size(); ++i)
                out += (i ? "," : "") + std::to_string(values[i]);
            return out + ")";
        };
        return join(red) + "|" + join(green);
    }
    // The search covers each request recorded so far, including those of earlier cases, so a match
    // alone does not tell which command showed the message.
    bool shown(QString const& text) const
    {
        auto const& requests = ravik::Dialogs::Requests();
        return std::any_of(requests.begin(), requests.end(), [&](ravik::DialogRequest const& r) {
            return r.kind == ravik::DialogRequest::Kind::Message && r.text.contains(text);
        });
    }

    // This shared pointer keeps the window object alive after Close(), which is why a test can
    // still ask it IsClosed().
    std::shared_ptr<winDesignerPixel> led;
};

TEST_F(LedLiveTest, TestFrameRunAndResetLightTheStripStepByStep)
{
    ASSERT_TRUE(load());
    std::string const a = ledID(0);
    std::string const b = ledID(1);
    std::string const c = ledID(2);

    led->Cmd_TestFrame();
    ASSERT_TRUE(endToEndUntil([&] { return device->commands() == std::vector<std::string>{"SetLeds"}; }));
    // Both LEDs have the same colour, so one call carries both numbers.
    EXPECT_EQ(stripCalls(), std::vector<std::string>{"strip.setLeds(255,0,0,1," + a + "," + b + ")"});
    EXPECT_EQ(strip(), lit({{0, 'r'}, {1, 'r'}}));

    device->forget();
    led->Cmd_TestRun();
    // Four commands cover three steps: Clear, one SetLeds for the first frame, two for the second
    // because going dark and turning green are different colours, and none for the third.
    ASSERT_TRUE(endToEndUntil([&] { return device->commands().size() == 4; }));
    EXPECT_EQ(device->commands(), (std::vector<std::string>{"Clear", "SetLeds", "SetLeds", "SetLeds"}));
    // Step 2: the LED of column 0 goes dark, column 2 lights; step 3 sends
    // nothing new.
    EXPECT_EQ(stripCalls(), (std::vector<std::string>{"strip.clear(1)", "strip.setLeds(255,0,0,1," + a + "," + b + ")",
                                                      "strip.setLeds(0,0,0,0," + a + ")",
                                                      "strip.setLeds(0,255,0,1," + c + ")"}));
    EXPECT_EQ(strip(), lit({{1, 'r'}, {2, 'g'}}));
    // The preview stays in the pane after the last step, so its mode and backdrop can be checked
    // once the commands have arrived.
    EXPECT_EQ(led->Pane()->designMode, QStringLiteral("ViewSequenceTest"));
    ASSERT_TRUE(led->Pane()->Backdrop());
    qvtest::screenshot(led->widget(), QStringLiteral("led-designer-live-preview"));

    device->forget();
    led->Cmd_TestReset();
    ASSERT_TRUE(endToEndUntil([&] { return device->commands() == std::vector<std::string>{"Clear"}; }));
    EXPECT_EQ(strip(), lit({}));
}

TEST_F(LedLiveTest, ARunIgnoresASecondRunAndEndsWhenTheWindowCloses)
{
    ASSERT_TRUE(load());
    // With 1500 ms between steps, the timer at 300 ms falls well inside the wait after the first
    // frame.
    winDesignerPixel::LivePaceMs = 1500;
    device->forget();
    bool secondIgnored = false;
    // During the first step's wait: Run again, then the window is closed
    // (its changed design discarded).
    QTimer::singleShot(300, [&] {
        std::size_t const sent = device->commands().size();
        led->Cmd_TestRun();
        // Being ignored means two things here: the first run is still going, and the second call
        // has added no command.
        secondIgnored = led->TestRunning() && device->commands().size() == sent;
        // The answer must be waiting before Close(), which asks about the changed design before
        // the window goes.
        answerMessageBox(QStringLiteral("Discard"));
        led->Close();
    });
    led->Cmd_TestRun();
    EXPECT_TRUE(secondIgnored);
    EXPECT_TRUE(led->IsClosed());
    // The round trip leaves a ReadAll in the record. Finding it directly after the first SetLeds
    // shows that the closed run sent no further step.
    EXPECT_TRUE(roundTrip());
    EXPECT_EQ(device->commands(), (std::vector<std::string>{"Clear", "SetLeds", "ReadAll"}));
}

TEST_F(LedLiveTest, NothingIsSentWithoutAKnownDeviceAndUsableNames)
{
    ASSERT_TRUE(load());
    CNeoProject& design = *led->Pane()->neoProject;
    struct Case {
        char const* device;
        char const* driver;
        char const* told;
    };
    // The cases keep pointers from key.c_str(), so this string has to stay alive and unchanged
    // until the loop is done.
    std::string const key = device->deviceKey();
    Case const cases[] = {
        {"", "strip", "No device and/or driver selected"},
        {key.c_str(), "", "No device and/or driver selected"},
        {"never_scanned", "strip", "never_scanned not online. Try scanning."},
        {key.c_str(), "st rip", "\"st rip\" cannot be used"},
    };
    device->forget();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.told);
        design.device = QString::fromLatin1(c.device);
        design.driver = QString::fromLatin1(c.driver);
        for (auto command : {&winDesignerPixel::Cmd_TestFrame, &winDesignerPixel::Cmd_TestRun,
                             &winDesignerPixel::Cmd_TestReset}) {
            // The first two cases expect the same text, which shown() would also find from the
            // earlier one. The growing count shows that each command gave a message of its own.
            std::size_t const before = ravik::Dialogs::Requests().size();
            ((*led).*command)();
            EXPECT_GT(ravik::Dialogs::Requests().size(), before);
        }
        EXPECT_TRUE(shown(QString::fromLatin1(c.told)));
    }
    // Without a row selected in the sequencer nothing is said either.
    led->BoxSequencer()->SelectedRowIndex(-1);
    std::size_t const before = ravik::Dialogs::Requests().size();
    led->Cmd_TestRun();
    EXPECT_EQ(ravik::Dialogs::Requests().size(), before);
    EXPECT_TRUE(roundTrip());
    // The ReadAll of the round trip is the only command, so none of the refused ones reached the
    // device.
    EXPECT_EQ(device->commands(), std::vector<std::string>{"ReadAll"});
}

TEST_F(LedLiveTest, InstallSendsOneMacroPerFrameThatReplaysTheSequence)
{
    ASSERT_TRUE(load());
    // The install is given its sequence through the pane's index, set here in addition to the
    // sequencer row that load() selects.
    led->Pane()->selectedSequenceIndex = 0;
    std::size_t reviewed = 0;
    // The hook takes the place of the review window: it sees the queued messages, one per frame,
    // and returning true lets the install go on.
    winDesignerPixel::InstallReview = [&](std::vector<std::shared_ptr<RI20::Message>>& queue) {
        reviewed = queue.size();
        return true;
    };
    device->forget();
    EXPECT_TRUE(qvtest::chooseBarItem(*led, QStringLiteral("FileInstallDesign")));
    EXPECT_EQ(reviewed, 3u);
    // The progress window is looked for only while the install may still be running, and a
    // screenshot is taken if it is there. Once the install has ended it must be gone.
    if (auto const progress = winTransfer::Opened())
        qvtest::screenshot(progress->widget(), QStringLiteral("led-designer-install-progress"));
    // The menu command returns before the device has answered for each macro, so the test waits
    // for the install to end before it looks at the results.
    ASSERT_TRUE(endToEndUntil([&] { return !led->Installing(); }));
    EXPECT_EQ(device->commands(), (std::vector<std::string>{"MacroInstall", "MacroInstall", "MacroInstall"}));
    EXPECT_FALSE(winTransfer::Opened());
    std::string const key = device->deviceKey();
    for (char const* name : {"frame0", "frame1", "frame2"}) {
        SCOPED_TRACE(name);
        // The driver's folder on the double keeps each macro.
        QString const path = QDir(QString::fromStdString(device->saveFolder())).filePath(QStringLiteral("strip.drv"));
        EXPECT_TRUE(QFile::exists(QDir(path).filePath(QLatin1String(name) + QStringLiteral(".mkr"))));
        // The desktop's mirror of the device holds each macro.
        EXPECT_FALSE(Commands::TextOf(Commands::TreeValue({QStringLiteral("dev"), QString::fromStdString(key),
                                                           QStringLiteral("drv"), QStringLiteral("strip"),
                                                           QLatin1String(name)}))
                         .isEmpty());
    }
    // Run one after the other on the device, the macros replay the sequence.
    ASSERT_TRUE(device->run("{drv.strip.clear(1); drv.strip.frame0(); drv.strip.frame1(); drv.strip.frame2();}"));
    EXPECT_EQ(strip(), lit({{1, 'r'}, {2, 'g'}}));
    // frame0 alone after a clear shows just the first frame, so the final picture above is the
    // work of the later macros as well.
    ASSERT_TRUE(device->run("{drv.strip.clear(1); drv.strip.frame0();}"));
    EXPECT_EQ(strip(), lit({{0, 'r'}, {1, 'r'}}));
}

TEST_F(LedLiveTest, TheInstallReviewSendsTheDeviceRowsAndACancelSendsNothing)
{
    ASSERT_TRUE(load());
    led->Pane()->selectedSequenceIndex = 0;
    device->forget();
    std::size_t listed = 0;
    // With no review hook set, the real review window opens and the queued function acts in it.
    // The cast holds because that window is the next one the command shows.
    ravik::Dialogs::QueueWindowAnswer([&](ravik::DesktopWindow& w) {
        auto& review = static_cast<winDesignUpload&>(w);
        listed = std::size_t(review.dictMessages->Count());
        review.btnCancel_Pressed();
    });
    EXPECT_TRUE(qvtest::chooseBarItem(*led, QStringLiteral("FileInstallDesign")));
    EXPECT_EQ(listed, 3u);
    // After a cancel there is nothing to wait for: the install is already over when the menu
    // command returns.
    EXPECT_FALSE(led->Installing());
    EXPECT_TRUE(roundTrip());
    EXPECT_EQ(device->commands(), std::vector<std::string>{"ReadAll"});

    device->forget();
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& w) {
        auto& review = static_cast<winDesignUpload&>(w);
        // The device column is ticked and the home column cleared before Upload is pressed, so the
        // three installs can come only from the device rows.
        review.Check_All(winDesignUpload::DeviceColumn, true);
        review.Check_All(winDesignUpload::HomeColumn, false);
        review.btnUpload()->Press();
    });
    EXPECT_TRUE(qvtest::chooseBarItem(*led, QStringLiteral("FileInstallDesign")));
    ASSERT_TRUE(endToEndUntil([&] { return !led->Installing(); }));
    EXPECT_EQ(device->commands(), (std::vector<std::string>{"MacroInstall", "MacroInstall", "MacroInstall"}));
}

TEST_F(LedLiveTest, AnInstallStopsAtAnErrorOrASilentDeviceNamingTheFrame)
{
    ASSERT_TRUE(load());
    led->Pane()->selectedSequenceIndex = 0;
    winDesignerPixel::InstallReview = [](std::vector<std::shared_ptr<RI20::Message>>&) { return true; };
    struct Case {
        qvtest::DoubleFault fault;
        char const* told;
    };
    // Both faults strike the second MacroInstall: frame0 goes through, frame1 fails and frame2 is
    // not sent, which gives the two commands expected for each case.
    Case const cases[] = {
        {{"error", "MacroInstall", 0, 1, "Could not create file", 1}, "\"frame1\" was not installed"},
        {{"silent", "MacroInstall", 0, 1, "", 1}, "did not answer"},
    };
    // The silent case ends only when the install's timeout runs out, so this value bounds how long
    // the test waits. Without preferences the set value is simply left out.
    if (Globals::Prefs)
        Globals::Prefs->SetInteger(winDesignerPixel::InstallTimeoutKey, 3000);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.told);
        ASSERT_TRUE(device->setFault(c.fault));
        device->forget();
        led->Cmd_InstallDesign(true);
        ASSERT_TRUE(endToEndUntil([&] { return !led->Installing(); }));
        EXPECT_TRUE(shown(QString::fromLatin1(c.told)));
        EXPECT_EQ(device->commands(), (std::vector<std::string>{"MacroInstall", "MacroInstall"}));
        EXPECT_FALSE(winTransfer::Opened());
        // The fault is taken away before the next case, so that each case runs with its own fault
        // alone.
        ASSERT_TRUE(device->clearFaults());
    }
}

TEST_F(LedLiveTest, BadOrRepeatedFrameNamesRefuseTheInstall)
{
    ASSERT_TRUE(load());
    led->Pane()->selectedSequenceIndex = 0;
    bool reviewed = false;
    // The assignment both records the call and returns true. reviewed stays false only if the
    // names are refused before the review is reached.
    winDesignerPixel::InstallReview = [&](std::vector<std::shared_ptr<RI20::Message>>&) { return reviewed = true; };
    struct Case {
        char const* second;
        char const* told;
    };
    Case const cases[] = {{"Frame 1", "\"Frame 1\" cannot be a macro name"},
                          {"frame0", "Two frames of the sequence are named \"frame0\""}};
    device->forget();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.told);
        // Both cases rename the second frame, so the second case replaces the bad name of the
        // first and leaves "frame0" twice in the sequence.
        show().arrayFrames.at(1)->name = QString::fromLatin1(c.second);
        led->Cmd_InstallDesign(true);
        EXPECT_TRUE(shown(QString::fromLatin1(c.told)));
    }
    EXPECT_FALSE(reviewed);
    EXPECT_TRUE(roundTrip());
    EXPECT_EQ(device->commands(), std::vector<std::string>{"ReadAll"});
}

// The main path as a user takes it (also under Xvfb): the design opened
// with File > Open Design, its first frame lit with Test > Test Frame, and
// the sequence played with Run.
class LedLiveJourneyTest : public LedLiveTest {};

TEST_F(LedLiveJourneyTest, OpenDesignThenTestFrameThenRun)
{
    ASSERT_TRUE(load());
    QTemporaryDir dir;
    auto const file = std::make_shared<ravik::FolderItem>(dir.filePath(QStringLiteral("show.picx")));
    // The design goes to disk before New empties the window, so the sequence seen after File >
    // Open can only have come from the file.
    ASSERT_TRUE(led->WriteDesign(file));
    led->Cmd_DesignNew();
    ASSERT_TRUE(led->Pane()->neoProject->arraySequences.empty());

    led->Show();
    ASSERT_TRUE(qvtest::activate(led->widget()));
    ravik::Dialogs::QueueFileAnswer(file);
    qvtest::chooseMenuEntry(*led, QStringLiteral("FileOpen"));
    // The menu choice is handled through the event loop, so pending events are worked off before
    // the title and the list are checked.
    qvtest::flushEvents();
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    EXPECT_EQ(led->Title(), QStringLiteral("show.picx"));
    ASSERT_EQ(led->BoxSequencer()->RowCount(), 1);
    // Opening replaced the design behind the list, so the row is selected again; Run does nothing
    // without one.
    led->BoxSequencer()->SelectedRowIndex(0);

    device->forget();
    Ctrl_ToolPane& tools = *led->CtrlToolPane();
    // The tool pane's own event is raised with the first entry of its menu, which takes the same
    // path as a click there.
    tools.MenuSelected.Raise(tools, QStringLiteral("Test"), led->menuFunction->MenuAt(0));
    ASSERT_TRUE(endToEndUntil([&] { return device->commands() == std::vector<std::string>{"SetLeds"}; }));
    EXPECT_EQ(strip(), lit({{0, 'r'}, {1, 'r'}}));

    device->forget();
    tools.Pressed.Raise(tools, QStringLiteral("Run"));
    ASSERT_TRUE(endToEndUntil([&] { return device->commands().size() == 4; }));
    EXPECT_EQ(strip(), lit({{1, 'r'}, {2, 'g'}}));
    qvtest::screenshot(led->widget(), QStringLiteral("led-designer-journey-run"));
}
