// The display pane over an engine in this process (sends captured, replies
// made by the test): its menu, the picture and font uploads piece by piece
// with the dialogues before them, how replies move an upload on or stop
// it, and the scaffold's list handling it shares with the generic pane.

#include "designer/panes/Ctrl_Display.h"

#include "designer/catalogue/DriverCatalogue.h"
#include "designer/panes/Ctrl_WS2812.h"
#include "designer/panes/PaneFactory.h"

#include "designer/core/FontBlob.h"
#include "designer/core/PictureBlob.h"
#include "designer/panes/FontMenu.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/mainwindow/LinkedDouble.h"
#include "tests/designer/panes/DisplayPaneAnswers.h"
#include "tests/designer/panes/PaneSideFixture.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidgetAction>

using namespace displayanswers;

// Runs one Ctrl_Display against a mirrored device whose outgoing messages are collected in
// `root->sent`. A test queues the answers to the dialogues, starts an upload, then plays the
// device by feeding replies to `root->Event_MessageReceived`. An accepted reply makes the pane
// send the next piece, so `root->sent` grows while replies are being handled. What the pane shows
// or says is read back from the dialogue requests and from `said`. Answers have to be queued
// before the call that opens the windows, and in the order in which the windows appear.
class DisplayPaneTest : public PaneSideTest {
protected:
    DisplayPaneTest()
    {
        // The fonts are registered once per process, so later tests find them already in the font
        // database. The mirrored driver has the same device, name and type number that open()
        // gives the pane.
        addDejaVuFonts();
        mirroredDriver("lab_esp", "disp", 8221, true, true);
    }

    // Makes a pane with the identity of the mirrored driver, 8221 and "disp" on "lab_esp", and
    // embeds it in the fixture's window. It leaves the display's size unset; a test that wants it
    // known calls screen() first.
    std::shared_ptr<Ctrl_Display> open()
    {
        auto pane = std::make_shared<Ctrl_Display>();
        pane->driverID = 8221;
        pane->driverType = QStringLiteral("tft");
        pane->deviceName = QStringLiteral("lab_esp");
        pane->driverName = QStringLiteral("disp");
        pane->EmbedWithin(*window, 0, 0, pane->Width(), pane->Height());
        // The handler writes into the fixture's own list, so texts from several uploads pile up
        // unless a test clears `said` between them.
        pane->StatusText.AddHandler([this](QString const& text) { said << text; });
        return pane;
    }
    // What the panes said for the status line, oldest first.
    QStringList said;
    // Puts the display's size into the mirrored configuration of "disp". With it the pane reduces
    // a picture without asking; without it, choosing to reduce brings up the size question.
    static void screen(long long width, long long height)
    {
        mirror("lab_esp", {"drv", "disp", "cfg", "width"}, width);
        mirror("lab_esp", {"drv", "disp", "cfg", "height"}, height);
    }

    // Chooses "Upload Image" and answers every dialogue: the two questions
    // ("OK" or "No"), the file, the screen size when asked (`size`), the
    // SD question and the name.
    void uploadImage(Ctrl_Display& pane, std::shared_ptr<ravik::FolderItem> const& file, QString const& reduce,
                     QString const& dropFromRam, std::optional<QString> size, QString const& name,
                     QString* offeredName = nullptr)
    {
        // The whole dialogue runs inside the Press() at the end, so every answer must be waiting
        // by then. The order is fixed: the two questions come before the file, the size only after
        // it. One answer too many or too few shifts the rest, and a message window would then meet
        // the script meant for a question window, whose cast throws.
        ravik::Dialogs::QueueChoice(QStringLiteral("Upload Image"));
        press(reduce);
        press(dropFromRam);
        ravik::Dialogs::QueueFileAnswer(file);
        if (size)
            answer(*size);
        press(QStringLiteral("No"));
        answer(name, offeredName);
        pane.btnFunctions()->Press();
    }

    // The device's answer to a sent piece: the request as its script left
    // it, with the result given.
    std::shared_ptr<RI20::Message> echo(CapturingRoot::Sent const& sent, std::shared_ptr<RI20::Value> const& result)
    {
        // A font piece has "size" but no "w" and "h", a picture piece the reverse, so only keys
        // present in the request are copied. The values are cloned, which keeps the reply separate
        // from the captured message that tests still inspect.
        auto msg = reply(sent.id, sentText(*sent.copy, "cmd").toStdString().c_str(), {{"result", result}});
        for (char const* key : {"driver", "name", "toSD", "w", "h", "size"}) {
            if (sent.copy->Contains(rvk::Variant(key)))
                msg->Subscript(rvk::Variant(key), sent.copy->Subscript(rvk::Variant(key))->Clone());
        }
        return msg;
    }
    // Answers OK to every piece, each as it comes, from the sent message
    // `from` on; the number answered.
    std::size_t answerAll(std::size_t from = 0)
    {
        // The loop compares with the current size each time round, because handling a reply can
        // append the next piece. It ends when a reply brings no further message. With 76 pieces
        // and `from` 0 it returns 76.
        std::size_t next = from;
        while (next < root->sent.size()) {
            // Taken by value: the reply below may add to `root->sent`, and a reference into the
            // list might not survive its growth.
            CapturingRoot::Sent const sent = root->sent[next++];
            root->Event_MessageReceived(echo(sent, RI20::Value::OK()));
        }
        return next - from;
    }
    static QByteArray sentData(CapturingRoot::Sent const& sent)
    {
        // The conversion goes by length and not by a terminating zero, so zero bytes inside a
        // piece are kept. Picture headers have them: a height of 240 is stored as 240, 0.
        return QByteArray::fromStdString(static_cast<std::string>(sent.copy->Subscript(rvk::Variant("data"))->value()));
    }
    static QStringList messages(std::size_t from = 0)
    {
        // Only message windows count here; menus, file dialogs and questions are recorded in the
        // same list but skipped. `from` is an index into all requests, so a test notes the list's
        // size before a step to see just that step's messages.
        QStringList texts;
        auto const& requests = ravik::Dialogs::Requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            if (requests[i].kind == ravik::DialogRequest::Kind::Message)
                texts << requests[i].text;
        }
        return texts;
    }
    std::shared_ptr<ravik::Picture> picture(std::shared_ptr<ravik::FolderItem> const& file)
    {
        QFile in(file->NativePath());
        // EXPECT and not ASSERT, since a googletest ASSERT returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return ravik::Picture::FromData(in.readAll());
    }

    // A new fixture is built for each test, so picture files written here never meet those of
    // another test, and the directory goes away with the fixture.
    QTemporaryDir folder;
};

// The blob is a 5-byte header and two bytes per pixel: 5 + 2 x 320 x 240 = 153605 bytes. That is
// 75 full pieces of 2048, which make 153600, and a last one of 5. Only the first piece may be out
// before a reply arrives.
TEST_F(DisplayPaneTest, APictureGoesInPiecesOfAtMost2048BytesEachAfterTheReplyToTheLast)
{
    screen(320, 240);
    auto pane = open();
    auto const file = pictureFile(folder.path(), QStringLiteral("flowers.png"), 320, 240);
    uploadImage(*pane, file, QStringLiteral("OK"), QStringLiteral("OK"), std::nullopt, QStringLiteral("flowers"));
    ASSERT_EQ(root->sent.size(), 1u);
    EXPECT_TRUE(pane->Uploading());
    // Asked in this order, before the file dialog.
    auto const& requests = ravik::Dialogs::Requests();
    ASSERT_GE(requests.size(), 3u);

    // Taken before the replies, to compare with the list once they have all been handled.
    QStringList const rowsBefore = rows(*pane->BoxData());
    EXPECT_EQ(answerAll(), 76u);
    ASSERT_EQ(root->sent.size(), 76u);
    QByteArray sent;
    for (std::size_t i = 0; i < root->sent.size(); ++i) {
        SCOPED_TRACE(i);
        auto const& piece = root->sent[i];
        EXPECT_EQ(sentData(piece).size(), i < 75 ? 2048 : 5);
        EXPECT_EQ(sentText(*piece.copy, "cmd"), QStringLiteral("UploadPixImage"));
        EXPECT_EQ(sentText(*piece.copy, "name"), QStringLiteral("flowers"));
        EXPECT_EQ(sentText(*piece.copy, "driver"), QStringLiteral("disp"));
        EXPECT_EQ(sentText(*piece.copy, "toSD"), QStringLiteral("false"));
        EXPECT_EQ(sentText(*piece.copy, "w"), QStringLiteral("320"));
        EXPECT_EQ(sentText(*piece.copy, "h"), QStringLiteral("240"));
        EXPECT_EQ(sentText(*piece.copy, ":receiver.device"), QStringLiteral("esp"));
        // The script sent along runs with the reply's fields as `me`. Its second argument is true
        // for the first piece and false for all later ones, which is how the start of a picture is
        // told from its continuation.
        QString const script = QString::fromStdString(piece.copy->Subscript(rvk::Variant("onReceive"))->toText());
        EXPECT_TRUE(script.contains(i == 0 ? QStringLiteral("me.name,true,me.toSD") : QStringLiteral("me.name,false,me.toSD")))
            << script.toStdString();
        sent += sentData(piece);
    }
    // Joined in sending order, the pieces must give exactly the blob made from the same file. The
    // false goes with the OK to the second question, which puts a 0 in the header's fifth byte.
    EXPECT_EQ(sent, Globals::Image_ToRGB565(picture(file), 320, 240, false));
    EXPECT_EQ(messages(), QStringList{"Upload Image finished"});
    EXPECT_FALSE(pane->Uploading());
    EXPECT_TRUE(pane->transferData.isEmpty());
    // A picture's replies leave the list as it was.
    EXPECT_EQ(rows(*pane->BoxData()), rowsBefore);
}

// TakeChunk is tried without a pane or messages. It cuts the piece off the front of its argument,
// so calling it again on the same array walks through the data.
TEST_F(DisplayPaneTest, APieceIsAtMost2048BytesAndTheLastTakesTheRest)
{
    struct Case {
        int bytes;
        QList<int> pieces;
    };
    for (Case const& c : {Case{0, {0}}, Case{5, {5}}, Case{2047, {2047}}, Case{2048, {2048}}, Case{2049, {2048, 1}},
                          Case{4096, {2048, 2048}}}) {
        SCOPED_TRACE(c.bytes);
        QByteArray rest(c.bytes, 'x');
        // The pattern repeats every 251 bytes, which does not divide 2048. The second piece
        // therefore starts with 2048 % 251 = 40 and not 0, and a piece repeated or swapped would
        // show up in the joined bytes.
        for (int i = 0; i < c.bytes; ++i)
            rest[i] = char(i % 251);
        QByteArray const whole = rest;
        QByteArray joined;
        QList<int> pieces;
        // The test for emptiness comes after the cut, so that empty data still yields one piece,
        // of length 0, as the first case expects.
        do {
            QByteArray const piece = Ctrl_Display::TakeChunk(rest);
            pieces << int(piece.size());
            joined += piece;
        } while (!rest.isEmpty());
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_EQ(joined, whole);
    }
}

TEST_F(DisplayPaneTest, PicturesJustUnderAndOverOnePieceTakeOneAndTwoMessages)
{
    // Large enough for both strips. As the pictures keep their own size, the number of bytes
    // depends on width and height alone.
    screen(1200, 1200);
    auto pane = open();
    struct Case {
        int width;
        int height;
        std::vector<int> pieces;
    };
    // 5 + 2 x 1021 = 2047 bytes and 5 + 2 x 1022 = 2049 bytes.
    for (Case const& c : {Case{1021, 1, {2047}}, Case{511, 2, {2048, 1}}}) {
        SCOPED_TRACE(c.width);
        root->sent.clear();
        std::size_t const shown = ravik::Dialogs::Requests().size();
        uploadImage(*pane, pictureFile(folder.path(), QStringLiteral("strip.png"), c.width, c.height), QStringLiteral("No"),
                    QStringLiteral("OK"), std::nullopt, QStringLiteral("strip"));
        // Besides collecting the pieces this ends the upload. The pane refuses a new one while
        // another runs, so the second case could not start otherwise.
        answerAll();
        std::vector<int> pieces;
        for (auto const& piece : root->sent)
            pieces.push_back(int(sentData(piece).size()));
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_EQ(messages(shown), QStringList{"Upload Image finished"});
    }
}

// To fit 320 x 240, a picture of 1000 x 500 is scaled by 0.32 to 320 x 160, keeping its
// proportions. The header in the data holds that reduced size, while the fields "w" and "h" of the
// message hold 320 and 240.
TEST_F(DisplayPaneTest, APictureIsReducedToTheDisplayWhileTheMessagesCarryTheDisplaysSize)
{
    screen(320, 240);
    auto pane = open();
    uploadImage(*pane, pictureFile(folder.path(), QStringLiteral("wide.png"), 1000, 500), QStringLiteral("OK"),
                QStringLiteral("No"), std::nullopt, QStringLiteral("wide"));
    ASSERT_EQ(root->sent.size(), 1u);
    QByteArray const head = sentData(root->sent[0]).left(5);
    // Sizes are stored low byte first: 320 is 64, 1, and 64 | 1 << 8 gives 320 again. The cast to
    // uchar matters where char is signed, since a byte such as 160 would otherwise turn negative
    // and spoil the sum.
    EXPECT_EQ(uchar(head[0]) | uchar(head[1]) << 8, 320);
    EXPECT_EQ(uchar(head[2]) | uchar(head[3]) << 8, 160);
    // "No" to "Do not keep image in RAM?": the display keeps it.
    EXPECT_EQ(int(head[4]), 1);
    EXPECT_EQ(sentText(*root->sent[0].copy, "w"), QStringLiteral("320"));
    EXPECT_EQ(sentText(*root->sent[0].copy, "h"), QStringLiteral("240"));
}

// The display's size is deliberately not mirrored. "No" to reducing must get by without it, so no
// size answer is queued, and both header and message fields give 400 x 300.
TEST_F(DisplayPaneTest, KeepingThePictureSizeAsksNoSizeAndSendsThePicturesOwn)
{
    auto pane = open();
    uploadImage(*pane, pictureFile(folder.path(), QStringLiteral("big.png"), 400, 300), QStringLiteral("No"),
                QStringLiteral("OK"), std::nullopt, QStringLiteral("big"));
    ASSERT_EQ(root->sent.size(), 1u);
    QByteArray const head = sentData(root->sent[0]).left(5);
    EXPECT_EQ(uchar(head[0]) | uchar(head[1]) << 8, 400);
    EXPECT_EQ(int(head[4]), 0);
    EXPECT_EQ(sentText(*root->sent[0].copy, "w"), QStringLiteral("400"));
    EXPECT_EQ(sentText(*root->sent[0].copy, "h"), QStringLiteral("300"));
}

TEST_F(DisplayPaneTest, WithoutTheDisplaysSizeThePaneAsksForItAndABadAnswerSendsNothing)
{
    auto pane = open();
    auto const file = pictureFile(folder.path(), QStringLiteral("p.png"), 640, 480);
    // Blanks around the numbers and the "x" are accepted. 640 x 480 has the display's proportions,
    // so the reduced picture fills 320 x 240 exactly.
    uploadImage(*pane, file, QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral(" 320 x 240 "), QStringLiteral("p"));
    ASSERT_EQ(root->sent.size(), 1u);
    QByteArray const head = sentData(root->sent[0]).left(5);
    EXPECT_EQ(uchar(head[0]) | uchar(head[1]) << 8, 320);
    EXPECT_EQ(uchar(head[2]) | uchar(head[3]) << 8, 240);
    // Finishes this upload; were it still running, the attempts below would be refused for that
    // reason and never reach the size question.
    answerAll();

    // One number only, a zero width, no numbers at all and a negative width. The size given above
    // is not remembered, so the question comes again each time.
    for (QString const& bad : {QStringLiteral("320"), QStringLiteral("0x240"), QStringLiteral("x"), QStringLiteral("-5x10")}) {
        SCOPED_TRACE(bad.toStdString());
        root->sent.clear();
        std::size_t const shown = ravik::Dialogs::Requests().size();
        ravik::Dialogs::QueueChoice(QStringLiteral("Upload Image"));
        press(QStringLiteral("OK"));
        press(QStringLiteral("OK"));
        ravik::Dialogs::QueueFileAnswer(file);
        // The last answer queued. A bad size ends the command here, before the SD question and the
        // name, with a single message.
        answer(bad);
        pane->btnFunctions()->Press();
        EXPECT_TRUE(root->sent.empty());
        EXPECT_EQ(messages(shown).size(), 1);
        EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    }

    // Cancel in the size question ends the command.
    root->sent.clear();
    ravik::Dialogs::QueueChoice(QStringLiteral("Upload Image"));
    press(QStringLiteral("OK"));
    press(QStringLiteral("OK"));
    ravik::Dialogs::QueueFileAnswer(file);
    // An empty text makes the script press Cancel in the question window.
    answer(QString());
    pane->btnFunctions()->Press();
    EXPECT_TRUE(root->sent.empty());
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
}

TEST_F(DisplayPaneTest, TheNameOffersTheFilesNameCutTo11AndAnAnswerIsCutAlike)
{
    screen(320, 240);
    auto pane = open();
    // Filled by the queued script while the name window is open, with the text found there before
    // the new answer is typed over it.
    QString offered;
    uploadImage(*pane, pictureFile(folder.path(), QStringLiteral("holidaypicture.png"), 10, 10), QStringLiteral("OK"),
                QStringLiteral("OK"), std::nullopt, QStringLiteral("abcdefghijklmnop"), &offered);
    // The extension is dropped first, then the 14 characters of "holidaypicture" are cut to 11.
    // The typed answer of 16 characters goes through the same cut, so the limit holds whatever the
    // user enters.
    EXPECT_EQ(offered, QStringLiteral("holidaypict"));
    ASSERT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(sentText(*root->sent[0].copy, "name"), QStringLiteral("abcdefghijk"));
}

TEST_F(DisplayPaneTest, AFileThatIsNoPictureIsReportedAndNothingIsSent)
{
    screen(320, 240);
    auto pane = open();
    QString const path = folder.filePath(QStringLiteral("notes.txt"));
    // The file exists and can be read; only its contents are no picture. The failure thus comes
    // from decoding, and it ends the command before the SD question and the name, for which
    // nothing is queued.
    qvtest::writeFile(path, "no picture here");
    ravik::Dialogs::QueueChoice(QStringLiteral("Upload Image"));
    press(QStringLiteral("OK"));
    press(QStringLiteral("OK"));
    ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(path));
    pane->btnFunctions()->Press();
    EXPECT_TRUE(root->sent.empty());
    EXPECT_EQ(messages(), (QStringList{"Failed to open the image.", "Failed to create image"}));
}

TEST_F(DisplayPaneTest, AFontGoesInPiecesThatEachCarryTheWholeSizeAndEachReplyIsSaidOnTheStatusLine)
{
    auto pane = open();
    // Cmd_UploadFont skips the menu and asks two things: the size, then whether the font goes to
    // SD. "Yes" here is what makes "toSD" true in each piece.
    answer(QStringLiteral("40"));
    press(QStringLiteral("Yes"));
    pane->Cmd_UploadFont(QStringLiteral("DejaVu Serif"));
    ASSERT_EQ(root->sent.size(), 1u);
    QByteArray const blob = Globals::Font_ToPixel(QStringLiteral("DejaVu Serif"), 40, 2);
    // More than 4096 bytes means at least three pieces, so a first, a middle and a last one all
    // occur.
    ASSERT_GT(blob.size(), 2 * Ctrl_Display::ChunkBytes);

    std::size_t answered = 0;
    QByteArray sent;
    while (answered < root->sent.size()) {
        // A copy, for the same reason as in answerAll: the reply further down makes the pane send
        // another piece.
        CapturingRoot::Sent const piece = root->sent[answered];
        SCOPED_TRACE(answered);
        EXPECT_EQ(sentText(*piece.copy, "size"), QString::number(blob.size()));
        EXPECT_EQ(sentText(*piece.copy, "cmd"), QStringLiteral("TransferFont"));
        // Family and size are shortened together to 11 characters, and the size stays whole at the
        // end.
        EXPECT_EQ(sentText(*piece.copy, "name"), QStringLiteral("DejaVSeri40"));
        EXPECT_EQ(sentText(*piece.copy, "toSD"), QStringLiteral("true"));
        QString const script = QString::fromStdString(piece.copy->Subscript(rvk::Variant("onReceive"))->toText());
        EXPECT_TRUE(script.contains(answered == 0 ? QStringLiteral("transferFont(me.name,true,") : QStringLiteral("transferFont(me.name,false,")));
        sent += sentData(piece);
        // Cleared before each reply, so the comparison below proves one line per reply and not
        // merely one somewhere.
        said.clear();
        root->Event_MessageReceived(echo(piece, RI20::Value::OK()));
        EXPECT_EQ(said, QStringList{"disp: TransferFont answered OK"});
        EXPECT_TRUE(rows(*pane->BoxData()).isEmpty());
        ++answered;
    }
    // Division rounded up: 4097 bytes would give 6144 / 2048 = 3 pieces, while 4096 give 2.
    EXPECT_EQ(answered, std::size_t((blob.size() + 2047) / 2048));
    EXPECT_EQ(sent, blob);
    EXPECT_EQ(messages(), QStringList{"Upload Font finished"});
}

TEST_F(DisplayPaneTest, AFontSizeBelow6OrNoneSendsNothingAnd6Sends)
{
    auto pane = open();
    struct Case {
        QString size;
        bool sends;
    };
    for (Case const& c : {Case{QStringLiteral("5"), false}, Case{QString(), false}, Case{QStringLiteral("6"), true}}) {
        SCOPED_TRACE(c.size.toStdString());
        root->sent.clear();
        answer(c.size);
        // The SD question follows only an accepted size. With 5 or Cancel the command is over
        // after the first window, and an answer queued for a second would be left lying.
        if (c.sends)
            press(QStringLiteral("No"));
        pane->Cmd_UploadFont(QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(root->sent.size(), c.sends ? 1u : 0u);
        EXPECT_TRUE(ravik::Dialogs::AllAnswered());
        // Checked before answerAll, since the finished upload of size 6 adds a message of its own.
        // A size that is too small is dropped without any message.
        EXPECT_TRUE(messages().isEmpty());
        answerAll();
    }
}

// Anything but OK counts as a refusal, be it the value false or a plain text, and its text goes
// into the message. The three cases share one pane, so each also shows that a stopped upload does
// not block the next.
TEST_F(DisplayPaneTest, AResultOtherThanOKStopsTheUploadWithItsTextAndAFontsAnswerIsStillSaid)
{
    auto pane = open();
    struct Case {
        bool font;
        std::shared_ptr<RI20::Value> result;
        QString text;
    };
    Case const cases[] = {
        {true, value(rvk::Variant(false)), QStringLiteral("false")},
        {true, text("disk full"), QStringLiteral("disk full")},
        {false, text("disk full"), QStringLiteral("disk full")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.font);
        root->sent.clear();
        said.clear();
        std::size_t const shown = ravik::Dialogs::Requests().size();
        if (c.font) {
            answer(QStringLiteral("40"));
            press(QStringLiteral("No"));
            pane->Cmd_UploadFont(QStringLiteral("DejaVu Sans"));
        } else {
            screen(320, 240);
            uploadImage(*pane, pictureFile(folder.path(), QStringLiteral("p.png"), 100, 100), QStringLiteral("OK"),
                        QStringLiteral("OK"), std::nullopt, QStringLiteral("p"));
        }
        ASSERT_EQ(root->sent.size(), 1u);
        root->Event_MessageReceived(echo(root->sent[0], c.result));
        // Still one message: the refused piece is neither repeated nor followed by the next.
        EXPECT_EQ(root->sent.size(), 1u);
        EXPECT_FALSE(pane->Uploading());
        QString const cmd = c.font ? QStringLiteral("TransferFont") : QStringLiteral("UploadPixImage");
        EXPECT_EQ(messages(shown), QStringList{QStringLiteral("Device lab_esp answered ") + cmd
                                               + QStringLiteral(" with an error:\r") + c.text});
        // A font's reply goes to the status line even when it stops the upload; a picture's reply
        // never does.
        EXPECT_EQ(said, c.font ? QStringList{"disp: TransferFont answered " + c.text} : QStringList());
        EXPECT_TRUE(rows(*pane->BoxData()).isEmpty());
    }
}

// The first piece is accepted and the second fails, so the error arrives in mid-upload. Exactly
// one message is expected: the bridge shows the error, and the pane adds none of its own.
TEST_F(DisplayPaneTest, AnErrorReplyEndsTheUploadAndTheBridgeShowsIt)
{
    auto pane = open();
    answer(QStringLiteral("40"));
    press(QStringLiteral("No"));
    pane->Cmd_UploadFont(QStringLiteral("DejaVu Sans"));
    root->Event_MessageReceived(echo(root->sent[0], RI20::Value::OK()));
    ASSERT_EQ(root->sent.size(), 2u);
    root->Event_MessageReceived(echo(root->sent[1], RI20::Value::Error(5, "flash failed")));
    EXPECT_EQ(root->sent.size(), 2u);
    EXPECT_FALSE(pane->Uploading());
    EXPECT_EQ(messages(), QStringList{"Device lab_esp answered TransferFont with an error:\rflash failed"});
    // The unsent rest stays in place after an error. Whether an upload is running is told by
    // Uploading(), not by `transferData` being empty.
    EXPECT_FALSE(pane->transferData.isEmpty());
}

// The reply has the right id, name and an OK, but "transferfont" in place of "TransferFont".
// Commands are compared exactly, so it does not move the upload on: no second piece goes out and
// the pane keeps waiting.
TEST_F(DisplayPaneTest, AReplyWhoseCommandDiffersOnlyInLetterCaseIsOnlySaid)
{
    auto pane = open();
    answer(QStringLiteral("40"));
    press(QStringLiteral("No"));
    pane->Cmd_UploadFont(QStringLiteral("DejaVu Sans"));
    auto stray = echo(root->sent[0], RI20::Value::OK());
    stray->Subscript(rvk::Variant("cmd"), text("transferfont"));
    root->Event_MessageReceived(stray);
    EXPECT_EQ(root->sent.size(), 1u);
    EXPECT_TRUE(pane->Uploading());
    EXPECT_EQ(said, QStringList{"disp: transferfont answered OK"});
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(DisplayPaneTest, ASecondUploadWhileOneRunsIsRefusedAndTheFirstGoesOn)
{
    screen(320, 240);
    auto pane = open();
    answer(QStringLiteral("40"));
    press(QStringLiteral("No"));
    pane->Cmd_UploadFont(QStringLiteral("DejaVu Sans"));
    // Kept to show that neither refused attempt touches the data of the running upload.
    QByteArray const rest = pane->transferData;

    // Refused at once, before the upload's own questions.
    std::size_t const asked = ravik::Dialogs::Requests().size();
    ravik::Dialogs::QueueChoice(QStringLiteral("Upload Image"));
    QWidget* const button = pane->btnFunctions()->widget();
    // A real mouse click on the widget here, where other tests call Press(), so the refusal is
    // also seen on the way a user takes.
    qvtest::click(button, button->rect().center());
    qvtest::flushEvents();
    auto const& requests = ravik::Dialogs::Requests();
    ASSERT_EQ(requests.size(), asked + 2) << "the menu and the refusal";
    EXPECT_EQ(requests[asked + 1].kind, ravik::DialogRequest::Kind::Message);
    // The second way in, past the menu. No answers are queued for it, as the refusal has to come
    // before the size question.
    pane->Cmd_UploadFont(QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(pane->transferData, rest);
    EXPECT_EQ(messages().size(), 2);
    EXPECT_TRUE(messages().value(0).contains(QStringLiteral("DejaVSans40")));
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());

    answerAll();
    EXPECT_EQ(messages().last(), QStringLiteral("Upload Font finished"));
}

TEST_F(DisplayPaneTest, APieceWithoutAnAnswerEndsTheUploadWithTheFileAndTheBytesSent)
{
    // Cuts the wait for a reply to one second, the figure that reappears in the message below.
    prefs.store->SetInteger(Ctrl_Display::TimeoutPreference, 1);
    auto pane = open();
    answer(QStringLiteral("40"));
    press(QStringLiteral("No"));
    pane->Cmd_UploadFont(QStringLiteral("DejaVu Sans"));
    qsizetype const total = Globals::Font_ToPixel(QStringLiteral("DejaVu Sans"), 40, 2).size();
    root->Event_MessageReceived(echo(root->sent[0], RI20::Value::OK()));
    ASSERT_EQ(root->sent.size(), 2u);

    ASSERT_TRUE(appEventually([&] { return !messages().isEmpty(); }));
    EXPECT_FALSE(pane->Uploading());
    // The count covers bytes sent, not bytes confirmed. Two pieces went out and only the first was
    // answered, which gives 2 x 2048 = 4096.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The upload of \"DejaVSans40\" stopped: the device did not answer within 1 s, "
                                                     "after 4096 of %1 bytes were sent.")
                                          .arg(total)});
    // A late answer starts nothing again.
    root->Event_MessageReceived(echo(root->sent[1], RI20::Value::OK()));
    EXPECT_EQ(root->sent.size(), 2u);
    // The next upload may start.
    answer(QStringLiteral("6"));
    press(QStringLiteral("No"));
    pane->Cmd_UploadFont(QStringLiteral("DejaVu Sans"));
    // `root->sent` was not cleared, so the third entry is the first piece of the new upload, after
    // the two of the one that stopped.
    EXPECT_EQ(root->sent.size(), 3u);
}

TEST_F(DisplayPaneTest, TheMenuOffersUploadsFontsByFamilyAndTheDriversCommands)
{
    auto pane = open();
    auto const menu = pane->btnFunctions()->Menu();
    ASSERT_EQ(menu->Count(), 4);
    EXPECT_EQ(menu->MenuAt(0)->Text(), QStringLiteral("Upload Image"));
    EXPECT_EQ(menu->MenuAt(1)->Text(), QStringLiteral("Upload Font"));
    EXPECT_TRUE(menu->MenuAt(2)->IsSeparator());
    EXPECT_EQ(menu->MenuAt(3)->Text(), QStringLiteral("Available Commands"));

    // The DejaVu family with its faces, each a sample picture.
    std::shared_ptr<ravik::DesktopMenuItem> dejavu;
    auto const fonts = menu->MenuAt(1);
    // Families and faces are looked up by Tag, because the items show a sample picture and a
    // family's own Text is empty.
    for (int i = 0; i < fonts->Count(); ++i) {
        if (fonts->MenuAt(i)->Tag().StringValue() == QLatin1String("DejaVu"))
            dejavu = fonts->MenuAt(i);
    }
    ASSERT_TRUE(dejavu);
    EXPECT_TRUE(dejavu->Text().isEmpty());
    ASSERT_TRUE(dejavu->Icon());
    EXPECT_EQ(dejavu->Icon()->Width(), 80);
    std::shared_ptr<ravik::DesktopMenuItem> sans;
    for (int i = 0; i < dejavu->Count(); ++i) {
        if (dejavu->MenuAt(i)->Tag().StringValue() == QLatin1String("DejaVu Sans"))
            sans = dejavu->MenuAt(i);
    }
    ASSERT_TRUE(sans);
    EXPECT_EQ(sans->Icon()->Width(), 150);

    // On screen, a family is a sub-menu titled by its name and each face is
    // its sample at full size.
    QMenu families;
    // FillView builds the real Qt menu from the items. There the family gets its name as title,
    // although the item's Text is empty, and each face becomes a label that holds its sample at
    // the full 150 pixels.
    fonts->FillView(families);
    QMenu faces;
    dejavu->FillView(faces);
    ASSERT_EQ(faces.actions().size(), dejavu->Count());
    auto* sample = qobject_cast<QWidgetAction*>(faces.actions().at(0));
    ASSERT_TRUE(sample);
    auto* label = qobject_cast<QLabel*>(sample->defaultWidget());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->pixmap().width(), 150);
    QStringList titles;
    for (QAction* action : families.actions())
        titles << action->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("DejaVu")));
    qvtest::screenshot(&families, QStringLiteral("display-pane-font-menu"));
    qvtest::screenshot(&faces, QStringLiteral("display-pane-font-faces"));

    // Choosing the face uploads it by its full name.
    answer(QStringLiteral("12"));
    press(QStringLiteral("No"));
    // Hands the chosen item straight to the handler. The font name has to come from the item
    // itself, since its visible part is only a picture.
    pane->btnFunctions_MenuSelected(*pane->btnFunctions(), sans);
    ASSERT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(sentText(*root->sent[0].copy, "name"), Globals::Font_ToFileName(QStringLiteral("DejaVu Sans"), QStringLiteral("12")));
    EXPECT_EQ(sentText(*root->sent[0].copy, "size"), QString::number(Globals::Font_ToPixel(QStringLiteral("DejaVu Sans"), 12, 2).size()));
}

// The first word is compared without regard to case, and the first spelling met names the family,
// so "arial Bold" joins "Arial". Only neighbours are joined: with "Courier" between them, "Noto
// Sans" and "Noto Serif" form two families called "Noto".
TEST_F(DisplayPaneTest, FontsFormFamiliesByTheirFirstWordInTheOrderListed)
{
    struct Case {
        QStringList fonts;
        QStringList families; // "<family>:<faces joined by |>"
    };
    Case const cases[] = {
        {{"Arial", "arial Bold", "ARIAL Narrow"}, {"Arial:Arial|arial Bold|ARIAL Narrow"}},
        {{"Noto Sans", "Courier", "Noto Serif"}, {"Noto:Noto Sans", "Courier:Courier", "Noto:Noto Serif"}},
        {{"Symbol"}, {"Symbol:Symbol"}},
        {{}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fonts.join(',').toStdString());
        QStringList families;
        for (FontMenu::Family const& family : FontMenu::Families(c.fonts))
            families << family.family + QLatin1Char(':') + family.faces.join(QLatin1Char('|'));
        EXPECT_EQ(families, c.families);
    }
}

TEST_F(DisplayPaneTest, TheScaffoldKeepsRowsOnAFocusChangeAndACommandsAnswerAReadShowsArraysByIndex)
{
    auto pane = open();
    auto values = std::make_shared<ravik::Dictionary>();
    values->Value(ravik::Variant(QStringLiteral("brightness")), ravik::Variant(std::int64_t(80)));
    pane->hasFocus = true;
    pane->Update(values);
    EXPECT_EQ(rows(*pane->BoxData()), QStringList{"brightness=80"});
    pane->hasFocus = false;
    // An update without values, after the focus has gone, must leave the rows alone and not empty
    // the list.
    pane->Update(nullptr);
    EXPECT_EQ(rows(*pane->BoxData()), QStringList{"brightness=80"});

    auto array = std::make_shared<RI20::Value>();
    array->Reset(qv2core::V_ARRAY);
    array->Subscript(rvk::Variant(std::int64_t(0)), value(rvk::Variant(std::int64_t(320))));
    array->Subscript(rvk::Variant(std::int64_t(1)), text("x"));
    array->Subscript(rvk::Variant(std::int64_t(2)), value(rvk::Variant(true)));
    // Given to the pane directly and not through `root`, so no request with that id needs to have
    // been sent. The answer to a command goes to the status line only.
    pane->MessageReceived(reply(1, "drawText", {{"result", array}}));
    EXPECT_EQ(rows(*pane->BoxData()), QStringList{"brightness=80"});
    EXPECT_EQ(said, QStringList{"disp: drawText answered [320,\"x\",true]"});
    pane->MessageReceived(reply(2, "Read", {{"result", array}}));
    // A "Read" replaces the rows, so "brightness" is gone. Each array element becomes a row under
    // its index, and true is written "True" here but "true" on the status line.
    EXPECT_EQ(rows(*pane->BoxData()), (QStringList{"0=320", "1=x", "2=True"}));

    ravik::Dialogs::QueueChoice(QStringLiteral("Available Commands"));
    pane->btnFunctions()->Press();
    // The button stays disabled until the reply to the command request arrives, and the menu is
    // then built anew.
    EXPECT_FALSE(pane->btnFunctions()->Enabled());
    // Holding the old menu keeps it alive, so the new one cannot happen to get the same address
    // and pass for it.
    auto const before = pane->btnFunctions()->Menu();
    root->Event_MessageReceived(reply(root->sent.back().id, "GetConfig", {{"result", value(rvk::Variant(true))}}));
    EXPECT_TRUE(pane->btnFunctions()->Enabled());
    EXPECT_NE(pane->btnFunctions()->Menu(), before);
    EXPECT_EQ(rows(*pane->BoxData()), (QStringList{"0=320", "1=x", "2=True"}));
}

// Tests the choice of pane by driver type, with no device or window. The table of drivers is
// global, so it is set up for each test and dropped afterwards, and no later test inherits it.
class DisplayPaneMakersTest : public qvtest::QtTest {
protected:
    DisplayPaneMakersTest() { Globals::Init_Struct(); }
    ~DisplayPaneMakersTest() override { Globals::dictDriverStruct.reset(); }
};

TEST_F(DisplayPaneMakersTest, DisplayTypesGetDisplayPanesAndTheStripTypeAStripPaneEachNewAndEmpty)
{
    for (std::int64_t id : {8221, 8255}) {
        SCOPED_TRACE(id);
        auto const pane = std::dynamic_pointer_cast<Ctrl_Display>(Globals::Driver_GetControl(id));
        ASSERT_TRUE(pane);
        EXPECT_EQ(QSize(pane->Width(), pane->Height()), QSize(250, 150));
        EXPECT_TRUE(pane->transferData.isEmpty());
        // Get_NewControl returns another object, so two drivers of one type do not share a pane
        // and its upload state.
        EXPECT_NE(pane->Get_NewControl(), pane);
    }
    // The strip type leads to a different class with its own size, which shows that the type
    // number decides and that there is no common default.
    auto const strip = std::dynamic_pointer_cast<Ctrl_WS2812>(Globals::Driver_GetControl(8199));
    ASSERT_TRUE(strip);
    EXPECT_EQ(QSize(strip->Width(), strip->Height()), QSize(161, 150));
    EXPECT_EQ(strip->ledCount, 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<Ctrl_WS2812>(strip->Get_NewControl()));
}
