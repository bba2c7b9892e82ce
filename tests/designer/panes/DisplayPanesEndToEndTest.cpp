// The display and LED strip panes in the application, offscreen, against the
// device double's display and strip stubs: both ends of a picture upload,
// a piece that fails, one that gets no answer and a cancelled upload, and
// an LED's colour set
// on the device and read back. Screenshots of the panes go to the build
// folder.

#include "designer/app/AppGlobals.h"
#include "designer/core/FontBlob.h"
#include "designer/core/PictureBlob.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/panes/Ctrl_Controls.h"
#include "designer/panes/Ctrl_Display.h"
#include "designer/panes/Ctrl_WS2812.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/designer/panes/DisplayPaneAnswers.h"
#include "tests/support/DisplayStubs.h"
#include "tests/support/qt/Screenshot.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace displayanswers;

// Drives the display and LED strip panes in the running application against a device double and
// checks both sides: what the panes show and what the double recorded. A test loads the double,
// usually reads the display's configuration, forgets the recorded traffic, queues the dialog
// answers and then starts the action. The waits run the event loop until a state is seen, and
// exact lists of commands and calls are compared afterwards. Because those lists run from the last
// forget, its place between setup and action decides what a test counts.
class DisplayPanesEndToEndTest : public AppWithDeviceDouble {
protected:
    // The font test uploads "DejaVu Serif" by its family name, so the fonts have to be there
    // before a test body runs.
    DisplayPanesEndToEndTest() { addDejaVuFonts(); }

    // Starts the double with a display "disp" and a strip "strip", lets
    // `prepare` set them up, and selects it until both panes are there.
    bool load(std::string const& prepare = {})
    {
        qvtest::DoubleOptions options;
        options.offered.push_back({"tft", 8221});
        options.drivers = {{"disp", 8221}, {"strip", 8199}};
        if (!startDouble(options))
            return false;
        // An empty script is skipped, so a test that needs no setup still gets both drivers.
        if (!prepare.empty() && !device->run(prepare))
            return false;
        // Forgetting comes before the selection: chainSeen below must find the commands that the
        // selection causes, not leftovers from the start.
        device->forget();
        devices().SelectedRowIndex(deviceRow());
        // The panes are looked for after the command chain, and a chain that fails ends the load
        // without that second wait.
        return chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"})
               && endToEndUntil([&] { return pane<Ctrl_Display>("disp") && pane<Ctrl_WS2812>("strip"); });
    }
    // Asks the device for the display driver's configuration, as the
    // user's "Available Commands" does, and waits for it.
    bool configured(Ctrl_Display& display)
    {
        // The choice is queued before the press because the press opens the menu, which takes its
        // answer from the queue.
        ravik::Dialogs::QueueChoice(QStringLiteral("Available Commands"));
        display.btnFunctions()->Press();
        // The button is disabled while the answer is outstanding. The wait relies on Press having
        // disabled it already; with a button still enabled it would end at once.
        return endToEndUntil([&] { return display.btnFunctions()->Enabled(); });
    }
    // Gives null both when no pane has the driver name and when the first one that has it is of
    // another class. That makes it usable as a wait condition while the panes are still being
    // built.
    template <class Pane>
    std::shared_ptr<Pane> pane(QString const& driver)
    {
        for (auto const& each : control<Ctrl_Controls>("CtrlControls").arrayCtrl) {
            if (each->driverName == driver)
                return std::dynamic_pointer_cast<Pane>(each);
        }
        return nullptr;
    }
    // Searches all message boxes requested so far for a part of their text, including those from
    // before the current step. A text that could have appeared earlier needs a count next to it.
    static bool shown(QString const& text)
    {
        auto const& requests = ravik::Dialogs::Requests();
        return std::any_of(requests.begin(), requests.end(), [&](ravik::DialogRequest const& r) {
            return r.kind == ravik::DialogRequest::Kind::Message && r.text.contains(text);
        });
    }
    // Lists the requests of all kinds, messages or not, as "kind:text" lines for the output of a
    // failed wait.
    static std::string dialogTexts()
    {
        std::string out;
        for (ravik::DialogRequest const& r : ravik::Dialogs::Requests())
            out += std::to_string(int(r.kind)) + ":" + r.text.toStdString() + "\n";
        return out;
    }
    // Counts since the start of the request list, so callers take the number before an action and
    // compare it with the number after.
    static int messageCount()
    {
        auto const& requests = ravik::Dialogs::Requests();
        return int(std::count_if(requests.begin(), requests.end(),
                                 [](ravik::DialogRequest const& r) { return r.kind == ravik::DialogRequest::Kind::Message; }));
    }
    // Picks calls by the driver's own method name, such as "transferImage", and keeps their order.
    // The double's commands() holds the names of the messages instead, such as "UploadPixImage"; a
    // message may be counted there without having led to a call.
    std::vector<qvtest::RecordedCall> callsOf(std::string const& method)
    {
        std::vector<qvtest::RecordedCall> found;
        for (qvtest::RecordedCall const& call : device->calls()) {
            if (call.method == method)
                found.push_back(call);
        }
        return found;
    }
    // Queues the whole dialogue in the order the upload asks: menu entry, two confirmations, file,
    // a question answered with No, and the name. All of it must be queued before the press in the
    // last line, and a changed order would hand an answer to the wrong dialog.
    void uploadPicture(Ctrl_Display& display, std::shared_ptr<ravik::FolderItem> const& file, QString const& name)
    {
        ravik::Dialogs::QueueChoice(QStringLiteral("Upload Image"));
        press(QStringLiteral("OK"));
        press(QStringLiteral("OK"));
        ravik::Dialogs::QueueFileAnswer(file);
        press(QStringLiteral("No"));
        answer(name);
        display.btnFunctions()->Press();
    }

    // Holds the pictures the tests make, and removes them together with the fixture.
    QTemporaryDir folder;
};

TEST_F(DisplayPanesEndToEndTest, APictureArrivesOnTheDisplayInSeventySixPiecesEqualToItsBlob)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load("{drv.disp.cfg.width = 320; drv.disp.cfg.height = 240;}"));
    auto const display = pane<Ctrl_Display>("disp");
    ASSERT_TRUE(configured(*display));
    auto const file = pictureFile(folder.path(), QStringLiteral("flowers.png"), 320, 240);
    // Drops the configuration request made just before, since the command list below must consist
    // of the pieces alone.
    device->forget();
    uploadPicture(*display, file, QStringLiteral("flowers"));
    // The limit is a whole minute because 76 pieces go through the device double one after
    // another.
    ASSERT_TRUE(endToEndUntil([] { return shown(QStringLiteral("Upload Image finished")); }, std::chrono::seconds(60)));

    std::vector<qvtest::RecordedCall> const pieces = callsOf("transferImage");
    // 320 x 240 pixels at two bytes are 153600 bytes, and five more make 153605. That is 75 pieces
    // of 2048 bytes and a last one of 5.
    ASSERT_EQ(pieces.size(), 76u);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        // The fourth argument is true for the first piece alone, and width, height and name are
        // repeated with all the pieces.
        EXPECT_EQ(pieces[i].args, (std::vector<std::string>{"320", "240", "flowers", i == 0 ? "true" : "false", "false",
                                                            i < 75 ? "2048 bytes" : "5 bytes"}));
    }
    QFile in(file->NativePath());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The expected bytes are converted here from the file on disk, so the length and hash reported
    // by the device are checked against a source that did not pass through the upload.
    QByteArray const blob = Globals::Image_ToRGB565(ravik::Picture::FromData(in.readAll()), 320, 240, false);
    EXPECT_EQ(device->run("{return(drv.disp.blobInfo(\"flowers\"));}"),
              std::to_string(blob.size()) + ":" + qvtest::blobHash(blob.toStdString()));
    EXPECT_EQ(device->commands(), std::vector<std::string>(76, "UploadPixImage"));
    // The wait above is content with one or more such messages; this count makes sure it was
    // exactly one.
    auto const& requests = ravik::Dialogs::Requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](ravik::DialogRequest const& r) { return r.text == QLatin1String("Upload Image finished"); }),
              1);
    main->_ViewControl_Action();
    qvtest::screenshot(display->widget(), QStringLiteral("display-pane"));
}

TEST_F(DisplayPanesEndToEndTest, AnErrorOnTheThirdFontPieceIsShownOnceAndNoFourthIsSent)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load());
    auto const display = pane<Ctrl_Display>("disp");
    // The last number lets two pieces pass, so the error meets the third. The counts below show
    // it: three commands arrive but just two reach the driver's method.
    ASSERT_TRUE(device->setFault({"error", "TransferFont", 0, 1, "Flash worn out", 2}));
    device->forget();
    int const before = messageCount();
    // Cmd_UploadFont is called directly, without the menu, so just its own two questions need
    // answers: the size 40 and No.
    answer(QStringLiteral("40"));
    press(QStringLiteral("No"));
    display->Cmd_UploadFont(QStringLiteral("DejaVu Serif"));
    ASSERT_TRUE(endToEndUntil([] { return shown(QStringLiteral("Flash worn out")); }));
    // Lets pending events run, so that a second message or a fourth piece would show up before the
    // counts are taken.
    qvtest::flushEvents();
    EXPECT_EQ(messageCount(), before + 1);
    EXPECT_EQ(device->commands(), std::vector<std::string>(3, "TransferFont"));
    std::vector<qvtest::RecordedCall> const pieces = callsOf("transferFont");
    ASSERT_EQ(pieces.size(), 2u);
    // The size sent with a piece is that of the whole font, not of the piece, which is why both
    // calls below carry the same number next to "2048 bytes".
    std::string const size = std::to_string(Globals::Font_ToPixel(QStringLiteral("DejaVu Serif"), 40, 2).size());
    EXPECT_EQ(pieces[0].args, (std::vector<std::string>{"DejaVSeri40", "true", "false", size, "2048 bytes"}));
    EXPECT_EQ(pieces[1].args, (std::vector<std::string>{"DejaVSeri40", "false", "false", size, "2048 bytes"}));
    EXPECT_FALSE(display->Uploading());
}

TEST_F(DisplayPanesEndToEndTest, APieceTheDeviceNeverAnswersEndsTheUploadWithAMessage)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load("{drv.disp.cfg.width = 320; drv.disp.cfg.height = 240;}"));
    // One second keeps the test short, and the same number comes back in the message as "within 1
    // s".
    Globals::Prefs->SetInteger(Ctrl_Display::TimeoutPreference, 1);
    auto const display = pane<Ctrl_Display>("disp");
    ASSERT_TRUE(configured(*display));
    // One piece is answered and the second is met with silence, so the device sees two commands
    // and no third.
    ASSERT_TRUE(device->setFault({"silent", "UploadPixImage", 0, 0, "", 1}));
    device->forget();
    uploadPicture(*display, pictureFile(folder.path(), QStringLiteral("quiet.png"), 100, 100), QStringLiteral("quiet"));
    ASSERT_TRUE(endToEndUntil([] { return shown(QStringLiteral("did not answer")); })) << dialogTexts() << ::testing::PrintToString(device->commands());
    // The picture has 100 x 100 x 2 + 5 = 20005 bytes. The 4096 are two pieces of 2048, so the
    // piece that got no answer is counted as well.
    EXPECT_TRUE(shown(QStringLiteral("\"quiet\" stopped: the device did not answer within 1 s, after 4096 of 20005 bytes")));
    EXPECT_EQ(device->commands(), std::vector<std::string>(2, "UploadPixImage"));
    EXPECT_FALSE(display->Uploading());
}

TEST_F(DisplayPanesEndToEndTest, TheUploadShowsItsBytesAndCancelSendsNoFurtherPiece)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load("{drv.disp.cfg.width = 320; drv.disp.cfg.height = 240;}"));
    auto const display = pane<Ctrl_Display>("disp");
    ASSERT_TRUE(configured(*display));
    QString const key = QString::fromStdString(device->deviceKey());
    // The third piece's answer is held back while the window is cancelled.
    ASSERT_TRUE(device->setFault({"slow", "UploadPixImage", 1500, 1, {}, 2}));
    device->forget();
    int const before = messageCount();
    uploadPicture(*display, pictureFile(folder.path(), QStringLiteral("halfway.png"), 100, 100), QStringLiteral("halfway"));
    std::shared_ptr<winTransfer> window;
    // The window is kept in the outer variable because the checks and the cancel after the wait
    // need it. 4096 of 20005 bytes is 20.47 percent, shown as 20.
    ASSERT_TRUE(endToEndUntil([&] {
        window = winTransfer::Opened();
        return window && window->fldCount()->Text() == QStringLiteral("4096 of 20005 bytes (20 %)");
    })) << (window ? window->fldCount()->Text().toStdString() : std::string("no window"));
    EXPECT_EQ(window->Title(), QStringLiteral("Uploading to ") + key);
    EXPECT_EQ(window->fldMsg()->Text(), QStringLiteral("Uploading \"halfway\" to disp on ") + key);
    window->btnCancel()->Press();
    // The upload counts as ended as soon as Cancel is pressed, without waiting for the answer that
    // is still held back.
    EXPECT_FALSE(display->Uploading());
    // The held piece is taken and answered, to no effect.
    ASSERT_TRUE(endToEndUntil([&] { return callsOf("transferImage").size() == 3; }));
    // The round trips give the late answer time to arrive and a wrongly sent fourth piece time to
    // be recorded.
    ASSERT_TRUE(roundTrip());
    ASSERT_TRUE(roundTrip());
    auto const commands = device->commands();
    // Counts one command instead of comparing the whole list, so other traffic, such as that of
    // the round trips, does not matter.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "UploadPixImage"), 3) << ::testing::PrintToString(commands);
    EXPECT_EQ(messageCount(), before);
    EXPECT_EQ(winTransfer::Opened(), nullptr);
}

TEST_F(DisplayPanesEndToEndTest, AClickedLedGetsTheChosenColourOnTheDeviceAndThePaneShowsItAfterARead)
{
    ASSERT_TRUE(started);
    // The arguments are red, green, blue, the number of LEDs and the first index: LED 0 becomes
    // blue and LED 9 gets 9, 18, 27.
    ASSERT_TRUE(load("{drv.strip.resize(10); drv.strip.setLeds(0,0,255,1,0); drv.strip.setLeds(9,18,27,1,9);}"));
    auto const strip = pane<Ctrl_WS2812>("strip");
    ASSERT_TRUE(endToEndUntil([&] { return strip->ledCount == 10; }));
    main->_ViewControl_Action();
    QImage const before = strip->pane()->widget()->grab().toImage();
    // The LEDs are drawn in cells of 27 pixels, four to a row. The point (27, 54) is column 1 of
    // row 2, which is LED 2 x 4 + 1 = 9.
    EXPECT_EQ(before.pixelColor(27, 54), QColor(9, 18, 27));
    EXPECT_EQ(before.pixelColor(3, 3), QColor(0, 0, 255));
    qvtest::screenshot(strip->widget(), QStringLiteral("led-strip-pane-10"));

    device->forget();
    ravik::Dialogs::QueueColorAnswer(ravik::Color::RGB(255, 128, 0));
    // Column 81 / 27 = 3 of row 27 / 27 = 1 is LED 1 x 4 + 3 = 7, the index expected in the call
    // below. The 5 pixels put the click inside the cell.
    QTest::mouseClick(strip->pane()->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(81 + 5, 27 + 5));
    ASSERT_TRUE(endToEndUntil([&] { return device->commands() == std::vector<std::string>{"SetLeds", "Read"}; }))
        << ::testing::PrintToString(device->commands());
    EXPECT_EQ(device->callTexts(), std::vector<std::string>{"strip.setLeds(255,128,0,1,7)"});
    // The pixel (86, 32) is the clicked point itself. Its colour is waited for, since the answer
    // to the read has to arrive first.
    ASSERT_TRUE(endToEndUntil([&] { return strip->pane()->widget()->grab().toImage().pixelColor(86, 32) == QColor(255, 128, 0); }));
    qvtest::flushEvents();
    EXPECT_EQ(device->commands(), (std::vector<std::string>{"SetLeds", "Read"}));

    // Sixty LEDs, after a read from the menu.
    ASSERT_TRUE(device->run("{drv.strip.resize(60); drv.strip.setLeds(200,0,0,1,59);}"));
    ravik::Dialogs::QueueChoice(QStringLiteral("Read"));
    strip->btnFunctions()->Press();
    ASSERT_TRUE(endToEndUntil([&] { return strip->ledCount == 60; }));
    qvtest::screenshot(strip->widget(), QStringLiteral("led-strip-pane-60"));
}

TEST_F(DisplayPanesEndToEndTest, OnTheDesktopsOwnEngineAChosenColourSendsNothing)
{
    ASSERT_TRUE(started);
    // A double is started although the pane does not belong to it: its empty command list is what
    // proves that nothing was sent.
    ASSERT_TRUE(startDouble());
    auto local = std::make_shared<Ctrl_WS2812>();
    // The default device is the desktop's own engine, and this name is what sets the pane apart
    // from those in the tests above.
    local->deviceName = Globals::deviceDefault();
    local->driverName = QStringLiteral("strip");
    auto values = std::make_shared<ravik::Dictionary>();
    local->Update(values);
    device->forget();
    local->Cmd_ColorChange(0, ravik::Color::RGB(1, 2, 3));
    qvtest::flushEvents();
    EXPECT_TRUE(device->commands().empty());
}
