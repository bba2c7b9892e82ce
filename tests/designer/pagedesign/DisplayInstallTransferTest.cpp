// Pictures and fonts of a design arrive on the device double byte for byte,
// in 2048-byte pieces, one transfer per device file name; the install stops
// cleanly on a device error, on silence and on a missing device.

#include "tests/designer/pagedesign/DisplayInstallFixture.h"

#include "tests/support/qt/Screenshot.h"

using Calls = std::vector<std::string>;

namespace {

// An "UploadPixImage" message for the display with the payload as it
// stands, as the picture transfer queues one.
std::shared_ptr<RI20::Message> upload(QString const& device, QString const& name, QByteArray const& payload)
{
    using namespace InstallEntries;
    std::shared_ptr<RI20::Message> const message = Commands::GetQVM(device, {});
    Set(*message, "toSD", Flag(false));
    Set(*message, "driver", Text(QStringLiteral("disp")));
    Set(*message, "onReceive",
        Script(QStringLiteral(":me.result = drv[me.driver].transferImage(me.w,me.h,me.name,true,me.toSD,me.data)")));
    // Width and height merely fill the call's arguments; they do not describe the payload, whose
    // length is given by fileSize.
    Set(*message, "w", Whole(1));
    Set(*message, "h", Whole(1));
    Set(*message, "fileSize", Whole(payload.size()));
    Set(*message, "cmd", Text(QStringLiteral("UploadPixImage")));
    // The whole payload goes into one message; cutting it into pieces is left to the sender.
    Set(*message, "transferData", Bytes(payload));
    Set(*message, "name", Text(name));
    return message;
}

// Bytes a re-encoding would change: a leading ":", zero bytes and bytes
// above 127.
QByteArray payloadOf(int length)
{
    QByteArray bytes(length, '\0');
    // 37 is odd, so 256 bytes in a row take on each value once; the first zero byte is at index
    // 145, where 145 * 37 + 11 = 5376 = 21 * 256.
    for (int i = 0; i < length; ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    // Needs a length of at least 1.
    bytes[0] = ':';
    return bytes;
}

} // namespace

// Names on the device are file or element names cut at the dot, so different sources can meet in
// one name; the first picture then stands for both.
TEST_F(DisplayInstallTest, PicturesAndFontsArriveAsTheirBlobsOncePerDeviceFileName)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load(false));
    // 58 is the character code of ":", and the blob begins with that byte, as the assertion on
    // logoBlob confirms. Such a start must not be taken for an encoded text.
    auto const logo = picture(58, 40);
    auto const icon = picture(100, 50);
    page(0)->name = QStringLiteral("Pics");
    page(0)->backImageName = QStringLiteral("logo.png");
    page(0)->backImage = logo;
    auto image = element(QStringLiteral("Image"), 5, 5, 200, 200);
    // Arrives as "icon", and the picture of 100 by 50 is converted to the element's 200 by 200
    // before it is sent.
    image->name = QStringLiteral("icon.small");
    image->backImage = icon;
    // Has no picture: it is reported by name and skipped, and the rest of the install still
    // completes.
    auto broken = element(QStringLiteral("Image"), 0, 0, 20, 20);
    broken->name = QStringLiteral("broken");
    auto text = element(QStringLiteral("Text"), 0, 0, 50, 20);
    text->textFont = QStringLiteral("DejaVu Sans Mono");
    text->textSize = 10;
    page(0)->arrayElements = {image, broken, text};
    auto two = addPage(QStringLiteral("Two"));
    // "logo" and "logo.png" give the same device name, so this 20 by 20 picture is not sent and
    // the page draws the 58 by 40 one.
    two->backImageName = QStringLiteral("logo");
    two->backImage = picture(20, 20);
    ASSERT_TRUE(installDesign());

    // Pictures go first, then the macros that draw them, then the fonts.
    EXPECT_EQ(reviewed, (Calls{"UploadPixImage_logo", "UploadPixImage_icon", "MacroInstall_Pics", "MacroInstall_Two",
                               "TransferFont_DejSanMon10"}));
    auto const shown = messages();
    // Searched for by name, so other messages and the exact wording are left open.
    EXPECT_NE(std::find_if(shown.begin(), shown.end(), [](QString const& t) { return t.contains(QLatin1String("broken")); }),
              shown.end());
    QByteArray const logoBlob = Globals::Image_ToRGB565(logo, 58, 40, false);
    ASSERT_EQ(logoBlob.at(0), ':');
    EXPECT_EQ(blobOnDevice("logo"), blobOf(logoBlob));
    EXPECT_EQ(blobOnDevice("icon"), blobOf(Globals::Image_ToRGB565(icon, 200, 200, false)));
    EXPECT_EQ(blobOnDevice("broken"), "");
    EXPECT_EQ(blobOnDevice("DejSanMon10"), blobOf(Globals::Font_ToPixel(QStringLiteral("DejaVu Sans Mono"), 10, 2)));
    std::vector<qvtest::RecordedCall> const images = callsOf("transferImage");
    ASSERT_FALSE(images.empty());
    auto const iconCall = std::find_if(images.begin(), images.end(), [](auto const& c) { return c.args.at(2) == "icon"; });
    ASSERT_NE(iconCall, images.end());
    // The arguments are width, height, name, the flag for the first piece and the one for the SD
    // card; the sixth, the data, is not compared here.
    EXPECT_EQ(Calls(iconCall->args.begin(), iconCall->args.begin() + 5), (Calls{"200", "200", "icon", "true", "false"}));
    // Index 2 follows the clearing and the background calls.
    EXPECT_EQ(drawn("{drv.disp.Two();}").at(2), "disp.drawImage(0,0,logo,false,true)");
}

TEST_F(DisplayInstallTest, PayloadsGoInWholePiecesAndTheProgressCountsTheirBytes)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load(false));
    InstallSender& queue = designer->dictMessages();
    struct Case {
        int length;
        std::size_t pieces;
    };
    // Lengths around the piece size of 2048: exactly one piece, one byte more, which needs a
    // second piece for that byte, and 5000, which splits into 2048, 2048 and 904.
    for (Case const c : {Case{2048, 1}, Case{2049, 2}, Case{5000, 3}}) {
        SCOPED_TRACE(c.length);
        QString const name = QStringLiteral("p%1").arg(c.length);
        // A name for each length, so a blob left by an earlier round cannot pass for this one.
        ASSERT_TRUE(queue.Renew());
        queue.Add(upload(key, name, payloadOf(c.length)));
        device->forget();
        designer->Cmd_InstallStart();
        ASSERT_TRUE(endToEndUntil([&] { return queue.Completed(); }));
        std::vector<qvtest::RecordedCall> const pieces = callsOf("transferImage");
        ASSERT_EQ(pieces.size(), c.pieces);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // For 5000 the third piece has 5000 - 2 * 2048 = 904 bytes. The cast keeps both
            // arguments of std::min the same type.
            int const expected = std::min(2048, c.length - int(i) * 2048);
            // upload() writes true into the script; pieces after the first arrive with false,
            // which makes the device append instead of starting the blob anew.
            EXPECT_EQ(pieces[i].args.at(3), i == 0 ? "true" : "false");
            EXPECT_EQ(pieces[i].args.at(5), std::to_string(expected) + " bytes");
        }
        EXPECT_EQ(blobOnDevice(name.toStdString()), blobOf(payloadOf(c.length)));
    }

    // Mid-transfer: the second piece waits for its answer.
    InstallSender::TimeoutMs = 800;
    // The first piece is answered and the second is not, which holds the transfer at a known
    // point.
    ASSERT_TRUE(device->setFault({"silent", "UploadPixImage", 0, 0, "", 1}));
    ASSERT_TRUE(queue.Renew());
    queue.Add(upload(key, QStringLiteral("slow"), payloadOf(5000)));
    // Set by hand, as install() is not used here and messages() counts from this mark.
    requestsBefore = ravik::Dialogs::Requests().size();
    device->forget();
    designer->Cmd_InstallStart();
    ASSERT_TRUE(endToEndUntil([&] { return device->commands().size() >= 2; }));
    std::shared_ptr<winTransfer> const window = winTransfer::Opened();
    ASSERT_TRUE(window);
    // Two pieces of 2048 have gone out. The bar counts what was sent, the piece still waiting for
    // its answer included.
    EXPECT_EQ(window->ProgressBar2()->Value(), 4096);
    EXPECT_EQ(window->ProgressBar2()->MaximumValue(), 5000);
    // 4096 of 5000 is 81.92 percent; the figure is cut, not rounded.
    EXPECT_EQ(window->fldCount()->Text(), QStringLiteral("4096 of 5000 bytes (81 %)"));
    qvtest::screenshot(window->widget(), "display-install-progress");

    // A second install while this one waits is refused; silence then stops
    // it with a message naming what was sent.
    designer->Cmd_InstallDesign(false);
    ASSERT_TRUE(endToEndUntil([&] { return !queue.Running(); }));
    auto const shown = messages();
    // The refusal comes first and the timeout second; the refused command must not disturb the
    // queue that is still waiting.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].contains(QLatin1String("still running"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QLatin1String("UploadPixImage_slow"))) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains(QLatin1String("no answer"))) << shown[1].toStdString();
    // The 904 bytes not yet sent are dropped with the stopped transfer, and its window closes.
    EXPECT_TRUE(queue.transferData.isEmpty());
    EXPECT_FALSE(winTransfer::Opened());

    // Cancel while a piece waits: nothing further is sent, nothing said.
    ASSERT_TRUE(device->clearFaults());
    ASSERT_TRUE(device->setFault({"silent", "UploadPixImage", 0, 0, "", 1}));
    ASSERT_TRUE(queue.Renew());
    queue.Add(upload(key, QStringLiteral("dropped"), payloadOf(5000)));
    // A second message shows that Cancel gives up the whole queue and not just the transfer in
    // progress.
    queue.Add(upload(key, QStringLiteral("never"), payloadOf(10)));
    requestsBefore = ravik::Dialogs::Requests().size();
    device->forget();
    designer->Cmd_InstallStart();
    ASSERT_TRUE(endToEndUntil([&] { return device->commands().size() >= 2; }));
    ASSERT_TRUE(winTransfer::Opened());
    winTransfer::Opened()->btnCancel()->Press();
    // Checked without waiting: the queue has stopped by the time the button's action returns.
    EXPECT_FALSE(queue.Running());
    EXPECT_TRUE(queue.transferData.isEmpty());
    ASSERT_TRUE(roundTrip());
    // ReadAll comes from the round trip and follows directly on the two pieces, so neither the
    // third piece nor "never" was sent.
    EXPECT_EQ(device->commands(), (Calls{"UploadPixImage", "UploadPixImage", "ReadAll"}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(DisplayInstallTest, ADeviceErrorStopsTheInstallWithItsTextAndTheNextInstallStartsClean)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load(false));
    page(0)->name = QStringLiteral("Main");
    page(0)->backImageName = QStringLiteral("big.png");
    page(0)->backImage = picture(64, 64);
    addPage(QStringLiteral("Later"));
    // The first piece succeeds and the second fails, so the error strikes in the middle of a
    // picture.
    ASSERT_TRUE(device->setFault({"error", "UploadPixImage", 0, 1, "Flash worn out", 1}));
    // True here means that the queue came to rest, which a stopped install does too; Completed()
    // tells the two apart.
    ASSERT_TRUE(install([&] { designer->Cmd_InstallDesign(false); }));
    EXPECT_FALSE(designer->dictMessages().Completed());
    // The remaining pieces and both page macros are held back after the error.
    EXPECT_EQ(device->commands(), (Calls{"UploadPixImage", "UploadPixImage"}));
    auto const shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(QLatin1String("Flash worn out"))) << shown[0].toStdString();
    // A remainder kept here could be mixed into the next install's first transfer.
    EXPECT_TRUE(designer->dictMessages().transferData.isEmpty());

    ASSERT_TRUE(device->clearFaults());
    // A message nobody asked for, arriving around MacroInstall, must not make the queue skip or
    // repeat a step; the exact command list below shows that.
    ASSERT_TRUE(device->setFault({"unsolicited", "MacroInstall", 0, 0, "MacroInstall", 0}));
    ASSERT_TRUE(installDesign());
    // 8197 bytes: five pieces, then the two pages.
    Calls expected(5, "UploadPixImage");
    expected.insert(expected.end(), {"MacroInstall", "MacroInstall"});
    EXPECT_EQ(device->commands(), expected);
    // The blob is complete although the earlier attempt broke off, since the new transfer begins
    // again at the first piece.
    EXPECT_EQ(blobOnDevice("big"), blobOf(Globals::Image_ToRGB565(page(0)->backImage, 64, 64, false)));
}

TEST_F(DisplayInstallTest, ADeviceWithoutConfigurationIsNotOnlineAndGetsNothing)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load(false));
    // Puts a device into the application's mirror with nothing but a display driver's ID. That is
    // enough to choose it as a target, but without a configuration it does not count as online.
    Globals::qvGlobals->Subscript(rvk::Variant(":dev.ghost_dev1.drv.disp.driverID"),
                                  std::make_shared<RI20::Value>(rvk::Variant(std::string("8221"))));
    designer->fldMacroDevices()->Text(QStringLiteral("ghost_dev1"));
    ASSERT_TRUE(install([&] { designer->Cmd_InstallDesign(false); }));
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("ghost_dev1 not online. Try scanning.")});
    ASSERT_TRUE(roundTrip());
    // The real double is still connected, and it must not receive the install meant for the other
    // device.
    EXPECT_EQ(device->commands(), (Calls{"ReadAll"}));
    // The mirror is global and outlives this test, so the made-up device is taken out again.
    Globals::qvGlobals->Erase(rvk::Variant(":dev.ghost_dev1"));

    // This name has no entry in the mirror at all, so the install already fails for want of a
    // driver, with a different message from the one above.
    designer->fldMacroDevices()->Text(QStringLiteral("nowhere_dev"));
    ASSERT_TRUE(install([&] { designer->Cmd_InstallDesign(false); }));
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("No device or driver in setttings defined")});
    EXPECT_TRUE(reviewed.empty());
}
