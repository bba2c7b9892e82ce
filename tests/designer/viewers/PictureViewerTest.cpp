// The picture viewer: pictures made by the tests (PNG, JPEG and RGB565
// files and data), drops as Qt drag data, and every dialog and question
// answered from the script.

#include "designer/core/FileTypes.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/PictureBlob.h"
#include "designer/dialogs/winMsg.h"
#include "designer/menus/MenuBars.h"
#include "designer/viewers/winPicture.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/dialogs/DialogTestSupport.h"
#include "tests/designer/viewers/ViewerTestSupport.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

using ravik::DesktopWindow;
using ravik::Dialogs;
using ravik::FolderItem;
using ravik::Picture;
using viewertest::openWindowsOf;

namespace {

// A picture with a different colour in each quarter, so that scaled copies
// can be told from blank ones.
QImage quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The halves are whole-number divisions, so a picture one pixel high has no upper half and
    // shows only green and yellow. The colours carry a zero alpha byte, which Format_RGB32
    // ignores; comparisons of single pixels therefore mask with 0xFFFFFF.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? (y < height / 2 ? 0xFF0000 : 0x00FF00) : (y < height / 2 ? 0x0000FF : 0xFFFF00));
    return image;
}

// The image is written into memory through a buffer on the returned array. There is no file name
// to take a format from, so the caller must name it.
QByteArray encoded(QImage const& image, char const* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

QByteArray blobOf(int width, int height)
{
    return Globals::Image_ToRGB565(std::make_shared<Picture>(quarters(width, height)), float(width), float(height), false);
}

// RGB565 data with this header and `pixels` pixels after it.
QByteArray rawBlob(int width, int height, int pixels)
{
    // The header is five bytes: width and height in two bytes each, low byte first, then one that
    // stays zero here. 9000 is 0x2328 and goes in as 28 23. The pixel count is independent of the
    // two sides, so a test can ask for data that does not match its header.
    QByteArray data(5 + 2 * pixels, '\0');
    data[0] = char(width & 0xFF);
    data[1] = char(width >> 8);
    data[2] = char(height & 0xFF);
    data[3] = char(height >> 8);
    return data;
}

// A null picture gives the default QSize, which is invalid and equals no real size, so a missing
// picture fails the comparison instead of crashing the test.
QSize sizeOf(std::shared_ptr<Picture> const& picture)
{
    return picture ? QSize(picture->Width(), picture->Height()) : QSize();
}

// What the window shows, to compare before and after.
struct Shown {
    QString name, path, type, width, height;
    std::shared_ptr<Picture> backdrop, picture;
    int minimum, maximum, value;

    // The two pictures compare by pointer, not by pixels. Reading the same file again would make a
    // new picture and count as a change, which is what the tests for an untouched window rely on.
    bool operator==(Shown const&) const = default;
};

Shown shownBy(winPicture& w)
{
    // The values fill the struct by position and must stay in the order of its fields. Five of
    // them are strings in a row, so two swapped ones would still compile.
    return {w.fldName()->Text(),   w.fldPath()->Text(),      w.fldFileType()->Text(),
            w.fldWidth()->Text(),  w.fldHeight()->Text(),    w.Canvas1()->Backdrop(),
            w.pPicture,            w.Slider1()->MinimumValue(), w.Slider1()->MaximumValue(),
            w.Slider1()->Value()};
}

// Drags the data onto the canvas and drops it there; false when the canvas
// refused it.
bool dropOn(winPicture& w, QMimeData& data)
{
    // Both events go straight to the canvas widget and are handled before sendEvent returns, so
    // the caller can check the window at once.
    QWidget* canvas = w.Canvas1()->widget();
    QPoint const at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &enter);
    // In a real drag a refused enter is never followed by a drop, so none is sent here either.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &drop);
    return drop.isAccepted();
}

// `since` is the length of the request log taken before the step under test. File dialogs and
// question windows that were logged after it are passed over, so the result holds just the message
// boxes of that step, in order.
QStringList messages(std::size_t since)
{
    QStringList texts;
    auto const& requests = Dialogs::Requests();
    for (std::size_t i = since; i < requests.size(); ++i) {
        if (requests[i].kind == ravik::DialogRequest::Kind::Message)
            texts.append(requests[i].text);
    }
    return texts;
}

// Answers the keep question with the button of that caption.
void answerKeep(QString const& caption)
{
    // The answer runs later, when the question opens inside a save, so the caption is captured by
    // value. The cast to a reference throws if some other window opens instead. Any caption but
    // "No" presses the OK button.
    Dialogs::QueueWindowAnswer([caption](DesktopWindow& w) {
        auto& box = dynamic_cast<winMsg&>(w);
        EXPECT_EQ(box.Title(), winPicture::KeepTitle);
        EXPECT_EQ(box.fldMessage()->Text(), winPicture::KeepQuestion);
        (caption == QLatin1String("No") ? box.btnNo() : box.btnOk())->Press();
    });
}

} // namespace

class PictureViewerTest : public qvtest::QtTest {
protected:
    // gtest builds a new fixture for each test, so both calls run again before each test body and
    // have to bear being repeated.
    PictureViewerTest()
    {
        QVFileTypes::Init();
        FTImages::Init();
    }

    // Writes the data under the test's home folder before handing out the item, replacing an
    // earlier file of that name. `target` only names a path there, so a save has to create the
    // file itself.
    std::shared_ptr<FolderItem> file(QString const& name, QByteArray const& data)
    {
        QString const path = home.file(name);
        qvtest::writeFile(path, data);
        return std::make_shared<FolderItem>(path);
    }
    std::shared_ptr<FolderItem> target(QString const& name) { return std::make_shared<FolderItem>(home.file(name)); }
    // Gives the viewer that is already open, or a new one if there is none. A test that wants a
    // fresh window must first close the old one and flush the events.
    std::shared_ptr<winPicture> viewer() { return DesktopWindow::Implicit<winPicture>(); }

    InstalledPrefs prefs;
};

TEST_F(PictureViewerTest, AFileShowsAtItsOwnSizeWithItsNameFolderTypeSizeAndZoomRange)
{
    struct Case {
        QString name;
        QByteArray data;
        bool rgb565;
        QSize size;
        char const* type;
        // The slider's upper end is the longer side of the picture: 320 for both 320 by 240 and
        // 240 by 320, and 200 for the square.
        int zoomMaximum;
    } const cases[] = {
        {"logo.pix", blobOf(320, 240), true, {320, 240}, "pix", 320},
        {"tall.png", encoded(quarters(240, 320), "PNG"), false, {240, 320}, "png", 320},
        {"square.jpg", encoded(quarters(200, 200), "JPEG"), false, {200, 200}, "jpg", 200},
    };
    auto w = viewer();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A wrong title is set first, so the check below proves that each read puts the right one
        // back.
        w->Title(QStringLiteral("elsewhere"));
        auto picture = file(c.name, c.data);
        c.rgb565 ? w->Read_RGB565(picture) : w->Read_Image(picture);
        EXPECT_EQ(w->Title(), "Picture Viewer");
        EXPECT_EQ(w->fldName()->Text(), c.name);
        EXPECT_EQ(w->fldPath()->Text(), QDir(home.path()).absolutePath());
        EXPECT_EQ(w->fldFileType()->Text(), c.type);
        EXPECT_EQ(w->fldWidth()->Text(), QString::number(c.size.width()));
        EXPECT_EQ(w->fldHeight()->Text(), QString::number(c.size.height()));
        EXPECT_EQ(sizeOf(w->pPicture), c.size);
        EXPECT_EQ(w->Canvas1()->Backdrop(), w->pPicture);
        EXPECT_EQ(w->Slider1()->MinimumValue(), winPicture::ZoomMinimum);
        EXPECT_EQ(w->Slider1()->MaximumValue(), c.zoomMaximum);
    }
    // The pixels arrived: the RGB565 picture keeps its four colours.
    w->Read_RGB565(target("logo.pix"));
    // Point (10, 10) lies in the red quarter and (300, 230) in the yellow one. Their channels are
    // fully on or fully off, so cutting them to 5 or 6 bits and widening them again loses nothing.
    EXPECT_EQ(w->pPicture->image().pixel(10, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(w->pPicture->image().pixel(300, 230) & 0xFFFFFF, 0xFFFF00u);
    qvtest::screenshot(w->widget(), QStringLiteral("picture-viewer"));
}

TEST_F(PictureViewerTest, WithoutAFileTheUserChoosesOneAndACancelKeepsWhatIsShown)
{
    auto w = viewer();
    auto logo = file("logo.pix", blobOf(32, 24));
    // The answer has to be queued before the read, because the dialog opens and closes within that
    // call.
    Dialogs::QueueFileAnswer(logo);
    w->Read_RGB565(nullptr);
    EXPECT_EQ(Dialogs::Requests().back().kind, ravik::DialogRequest::Kind::OpenFile);
    EXPECT_EQ(Dialogs::Requests().back().filter, "image/pix");
    EXPECT_EQ(w->fldName()->Text(), "logo.pix");

    Shown const before = shownBy(*w);
    // A null item plays the user's cancel. The open command still resets the title, while
    // everything recorded in `before` must stay.
    Dialogs::QueueFileAnswer(nullptr);
    w->Title(QStringLiteral("elsewhere"));
    EXPECT_TRUE(w->MenuAction(QStringLiteral("OpenImage")));
    EXPECT_EQ(Dialogs::Requests().back().filter, "image/jpeg;image/png");
    EXPECT_EQ(shownBy(*w), before);
    EXPECT_EQ(w->Title(), "Picture Viewer");
}

TEST_F(PictureViewerTest, EachZoomStepFitsTheReadPictureIntoTheSliderSquare)
{
    struct Case {
        QSize picture;
        int zoom;
        // The zoom value becomes the longer side and the other side follows with its fraction cut:
        // 320 by 240 at 50 gives 240 * 50 / 320 = 37.5, shown as 37.
        QSize shown;
    } const cases[] = {
        {{320, 240}, 100, {100, 75}}, {{320, 240}, 50, {50, 37}}, {{240, 320}, 50, {37, 50}}, {{200, 200}, 50, {50, 50}},
    };
    auto w = viewer();
    for (Case const& c : cases) {
        w->Read_Image(file("zoom.png", encoded(quarters(c.picture.width(), c.picture.height()), "PNG")));
        // Each step must scale from `pPicture`, not from the copy on the canvas. Otherwise the
        // return to the maximum below would enlarge the small copy and the pixels would differ.
        w->Slider1()->Value(c.zoom);
        EXPECT_EQ(sizeOf(w->Canvas1()->Backdrop()), c.shown) << c.picture.width() << "x" << c.picture.height();
        // Back at full size the copy is the picture again, pixel for pixel.
        w->Slider1()->Value(w->Slider1()->MaximumValue());
        EXPECT_EQ(w->Canvas1()->Backdrop()->image().convertToFormat(QImage::Format_RGB32),
                  w->pPicture->image().convertToFormat(QImage::Format_RGB32));
    }

    // A window that showed nothing: the slider changes nothing.
    w->Close();
    qvtest::flushEvents();
    auto fresh = viewer();
    fresh->Slider1()->Value(70);
    EXPECT_EQ(fresh->Canvas1()->Backdrop(), nullptr);
}

TEST_F(PictureViewerTest, NamesGiveTheTypeAndTheSuggestedFileNames)
{
    auto w = viewer();
    w->Read_Image(file("my.photo.png", encoded(quarters(32, 24), "PNG")));
    // The type is the part between the first and the second dot, not the last suffix, and the
    // suggested names below keep just the part before the first dot. A name without a dot has an
    // empty type.
    EXPECT_EQ(w->fldFileType()->Text(), "photo");
    std::size_t const before = Dialogs::Requests().size();
    Dialogs::QueueFileAnswer(nullptr);
    w->Write_PNG();
    Dialogs::QueueFileAnswer(nullptr);
    w->Write_JPG();
    // The RGB565 save asks the keep question before it opens the file dialog, so it needs two
    // answers where the PNG and JPEG saves need one.
    answerKeep(QStringLiteral("OK"));
    Dialogs::QueueFileAnswer(nullptr);
    w->Write_RGB565();
    QStringList suggested, filters;
    for (std::size_t i = before; i < Dialogs::Requests().size(); ++i) {
        if (Dialogs::Requests()[i].kind == ravik::DialogRequest::Kind::SaveFile) {
            suggested.append(Dialogs::Requests()[i].suggestedName);
            filters.append(Dialogs::Requests()[i].filter);
        }
    }
    EXPECT_EQ(suggested, (QStringList{"my.png", "my.jpg", "my.pix"}));
    EXPECT_EQ(filters, (QStringList{"image/png", "image/jpeg", "image/pix"}));
    // A cancelled PNG or JPEG save says nothing; a cancelled RGB565 save
    // cannot tell a cancel from a failure.
    EXPECT_EQ(messages(before), QStringList{winPicture::NoWriteMessage});

    w->Read_Image(file("plain", encoded(quarters(8, 8), "PNG")));
    EXPECT_EQ(w->fldFileType()->Text(), "");
    // A file in the root folder (this one is missing, so only its labels
    // show).
    w->Read_RGB565(std::make_shared<FolderItem>(QStringLiteral("/qv-no-such-picture.pix")));
    EXPECT_EQ(w->fldPath()->Text(), "");
    EXPECT_EQ(w->fldName()->Text(), "qv-no-such-picture.pix");
    // The 8 is left over from "plain". A missing file replaces the name and folder labels but not
    // the size, whereas a file with bad contents leaves all the labels alone.
    EXPECT_EQ(w->fldWidth()->Text(), "8");
}

TEST_F(PictureViewerTest, PngAndJpegSavesFitTheShownPictureIntoTheDestinationSize)
{
    struct Case {
        QSize picture;
        char const* width;
        char const* height;
        char const* format;
        // One factor scales both sides: 320 by 240 at 64 gives 64 by 48, and 1000 by 100 at 900
        // gives 900 by 90, whatever height was typed. An empty or zero field keeps the picture's
        // own size. Blanks around a number are ignored and its fraction is cut, so " 64.9 " counts
        // as 64.
        QSize written;
    } const cases[] = {
        {{320, 240}, "64", "64", "png", {64, 48}},
        {{320, 240}, "64", "0", "png", {320, 240}},
        {{320, 240}, "", "", "png", {320, 240}},
        {{1000, 100}, "900", "10", "png", {900, 90}},
        {{320, 240}, " 64.9 ", "64", "jpeg", {64, 48}},
    };
    auto w = viewer();
    int round = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(round);
        w->Read_Image(file("source.png", encoded(quarters(c.picture.width(), c.picture.height()), "PNG")));
        w->fldDestWidth()->Text(QLatin1String(c.width));
        w->fldDestHeight()->Text(QLatin1String(c.height));
        // Each case gets its own file, so the output of an earlier case cannot satisfy a later
        // check. The suffix .img names no picture format, which leaves the reader to go by the
        // contents.
        auto out = target(QStringLiteral("out%1.img").arg(round++));
        Dialogs::QueueFileAnswer(out);
        QLatin1String(c.format) == QLatin1String("png") ? w->Write_PNG() : w->Write_JPG();
        QImageReader reader(out->NativePath());
        EXPECT_EQ(reader.format(), c.format);
        EXPECT_EQ(reader.size(), c.written);
    }
    // The shown picture is what is saved: after a zoom step, the copy.
    w->fldDestWidth()->Text(QString());
    // The height field still holds 64 from the last case, so one empty field is enough to save
    // without scaling. The copy is 100 by 240 * 100 / 320 = 75.
    w->Slider1()->Value(100);
    auto zoomed = target(QStringLiteral("zoomed.png"));
    Dialogs::QueueFileAnswer(zoomed);
    w->Write_PNG();
    EXPECT_EQ(QImageReader(zoomed->NativePath()).size(), QSize(100, 75));
}

TEST_F(PictureViewerTest, Rgb565SavesAskWhetherToKeepThePictureAndSayWhyTheyFail)
{
    auto w = viewer();
    w->Read_Image(file("lamp.png", encoded(quarters(320, 240), "PNG")));
    w->fldDestWidth()->Text(QStringLiteral("64"));
    w->fldDestHeight()->Text(QStringLiteral("64"));
    struct Case {
        char const* answer;
        // The expected fifth header byte: "No" to keeping the picture writes 1, "OK" writes 0.
        char flag;
    } const cases[] = {{"No", 1}, {"OK", 0}};
    for (Case const& c : cases) {
        auto out = target(QStringLiteral("lamp-%1.pix").arg(QLatin1String(c.answer)));
        answerKeep(QLatin1String(c.answer));
        Dialogs::QueueFileAnswer(out);
        w->Write_RGB565();
        QByteArray const blob = qvtest::readFile(out->NativePath());
        // 320 by 240 fitted to 64 is 64 by 48, so the file has 5 + 2 * 3072 = 6149 bytes.
        ASSERT_EQ(blob.size(), 5 + 2 * 64 * 48) << c.answer;
        // 0x40 is 64 and 0x30 is 48, low byte first. The length 4 is spelled out because the
        // literal contains zero bytes, which would otherwise end it early.
        EXPECT_EQ(blob.left(5), QByteArray("\x40\x00\x30\x00", 4) + char(c.flag)) << c.answer;
        EXPECT_EQ(Dialogs::Requests().back().kind, ravik::DialogRequest::Kind::SaveFile);
        EXPECT_EQ(Dialogs::Requests().back().text, "Save As");
    }

    // A picture handed over by the LED designer has no size labels: with
    // empty destination fields there is no size to save at.
    w->Close();
    qvtest::flushEvents();
    w = viewer();
    w->Init(QStringLiteral("frame 1"), std::make_shared<Picture>(quarters(160, 80)));
    EXPECT_EQ(w->fldName()->Text(), "frame 1");
    // Unlike a file that is read, a picture handed over starts scaled, with its longer side at 50:
    // 80 * 50 / 160 = 25.
    EXPECT_EQ(sizeOf(w->Canvas1()->Backdrop()), QSize(50, 25));
    std::size_t before = Dialogs::Requests().size();
    w->Write_RGB565();
    EXPECT_EQ(messages(before), QStringList{winPicture::NoSizeMessage});
    // The message is the only new request, so the size is checked before the keep question is
    // asked.
    EXPECT_EQ(Dialogs::Requests().size(), before + 1);
    w->fldDestWidth()->Text(QStringLiteral("40"));
    w->fldDestHeight()->Text(QStringLiteral("40"));
    auto frame = target(QStringLiteral("frame.pix"));
    answerKeep(QStringLiteral("OK"));
    Dialogs::QueueFileAnswer(frame);
    w->Write_RGB565();
    // 160 by 80 at 40 gives 40 by 20, which is 0x28 and 0x14 in the header.
    EXPECT_EQ(qvtest::readFile(frame->NativePath()).left(4), QByteArray("\x28\x00\x14\x00", 4));

    // A picture too wide for the format, dropped in: nothing to write.
    QMimeData wide;
    // Two header bytes hold at most 65535, so neither this width nor the destination width of
    // 100000 below can be stored.
    wide.setImageData(quarters(70000, 1));
    ASSERT_TRUE(dropOn(*w, wide));
    w->fldDestWidth()->Text(QStringLiteral("100000"));
    w->fldDestHeight()->Text(QStringLiteral("10"));
    before = Dialogs::Requests().size();
    // Only the keep question gets an answer: the save fails after it and before any file dialog
    // would open.
    answerKeep(QStringLiteral("OK"));
    w->Write_RGB565();
    EXPECT_EQ(messages(before), QStringList{winPicture::NoImageMessage});
}

TEST_F(PictureViewerTest, DataThatIsNoPictureIsRefusedByNameAndTheWindowKeepsWhatItShowed)
{
    auto w = viewer();
    w->Read_RGB565(file("good.pix", blobOf(64, 48)));
    Shown const before = shownBy(*w);
    struct Case {
        QString name;
        QByteArray data;
        // The RGB565 cases break one rule each: 45 bytes where 10 by 10 needs 205, a header of
        // three bytes, a zero width, a zero height, and a side of 9000 although the length is
        // right. giant.png is a valid PNG that is refused for its width; one bit per pixel keeps
        // it small.
        bool rgb565;
    } const cases[] = {
        {"short.pix", rawBlob(10, 10, 20), true},
        {"header.pix", QByteArray("\x0A\x00", 2) + QByteArray(1, '\0'), true},
        {"flat.pix", rawBlob(0, 10, 0), true},
        {"narrow.pix", rawBlob(10, 0, 0), true},
        {"huge.pix", rawBlob(9000, 1, 9000), true},
        {"noise.png", QByteArray("this is no picture at all"), false},
        {"giant.png", encoded(QImage(9000, 2, QImage::Format_Mono), "PNG"), false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        std::size_t const since = Dialogs::Requests().size();
        c.rgb565 ? w->Read_RGB565(file(c.name, c.data)) : w->Read_Image(file(c.name, c.data));
        QStringList const said = messages(since);
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(c.name)) << said[0].toStdString();
        EXPECT_EQ(shownBy(*w), before);
        if (c.rgb565) {
            std::size_t const dataSince = Dialogs::Requests().size();
            // The same bytes arrive as storage data instead of a file and must be refused in the
            // same way, with one message that names the picture.
            w->Read_RGB565Data(QStringLiteral("/device/pictures"), c.name, c.data);
            ASSERT_EQ(messages(dataSince).size(), 1);
            EXPECT_TRUE(messages(dataSince)[0].contains(c.name));
            EXPECT_EQ(shownBy(*w), before);
        }
    }

    // Empty storage data names the file and shows nothing new.
    w->Read_RGB565Data(QStringLiteral("/device/pictures"), QStringLiteral("empty.pix"), QByteArray());
    EXPECT_EQ(w->fldPath()->Text(), "/device/pictures");
    EXPECT_EQ(w->fldName()->Text(), "empty.pix");
    EXPECT_EQ(w->fldFileType()->Text(), "pix");
    // Empty data is not treated like damaged data: the labels change to the new name while the
    // picture read before stays the current one.
    EXPECT_EQ(w->pPicture, before.picture);
    // Good storage data shows under the folder and name given.
    w->Read_RGB565Data(QStringLiteral("/device/pictures"), QStringLiteral("icon.pix"), blobOf(16, 16));
    EXPECT_EQ(w->fldName()->Text(), "icon.pix");
    EXPECT_EQ(sizeOf(w->Canvas1()->Backdrop()), QSize(16, 16));
    EXPECT_EQ(w->fldWidth()->Text(), "16");
}

TEST_F(PictureViewerTest, DestinationSizesThatAreNoSizesAreRefusedBeforeAnythingIsWritten)
{
    auto w = viewer();
    w->Read_Image(file("lamp.png", encoded(quarters(32, 24), "PNG")));
    struct Case {
        char const* width;
        // A field counts as a whole: "12px" is refused despite its leading number, and "abc" even
        // though the other field is empty. "nan" needs its own case because number parsers
        // commonly accept it.
        char const* height;
    } const cases[] = {{"-5", "10"}, {"10", "-1"}, {"abc", ""}, {"12px", "12"}, {"nan", "4"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.width);
        w->fldDestWidth()->Text(QLatin1String(c.width));
        w->fldDestHeight()->Text(QLatin1String(c.height));
        // The three saves share one signature, so pointers to them can run through the same check.
        for (auto save : {&winPicture::Write_PNG, &winPicture::Write_JPG, &winPicture::Write_RGB565}) {
            std::size_t const since = Dialogs::Requests().size();
            ((*w).*save)();
            // One message, and neither a save dialog nor the keep question.
            ASSERT_EQ(Dialogs::Requests().size(), since + 1);
            EXPECT_EQ(Dialogs::Requests().back().kind, ravik::DialogRequest::Kind::Message);
        }
    }
    EXPECT_TRUE(Dialogs::AllAnswered());
}

TEST_F(PictureViewerTest, AFailedWriteKeepsTheOldFileAndTheViewer)
{
    auto w = viewer();
    w->Read_Image(file("lamp.png", encoded(quarters(32, 24), "PNG")));
    Shown const before = shownBy(*w);
    QString const folder = home.file(QStringLiteral("locked"));
    // The old file must be written before the folder is locked, since afterwards nothing can be
    // created in it.
    auto old = file(QStringLiteral("locked/old.png"), "the old content");
    // The lock lasts until this object goes out of scope at the end of the test, before the
    // fixture and its home folder are torn down.
    qvtest::Unchangeable const locked(folder);
    // Where the lock has no effect the saves would succeed and the checks below would fail for the
    // wrong reason, so the test is skipped.
    if (!locked.active())
        GTEST_SKIP() << "no way to make a folder unchangeable here";

    std::size_t since = Dialogs::Requests().size();
    Dialogs::QueueFileAnswer(old);
    w->Write_PNG();
    ASSERT_EQ(messages(since).size(), 1);
    EXPECT_TRUE(messages(since)[0].startsWith(winPicture::NoWriteMessage));
    EXPECT_EQ(qvtest::readFile(old->NativePath()), "the old content");

    since = Dialogs::Requests().size();
    w->fldDestWidth()->Text(QStringLiteral("8"));
    w->fldDestHeight()->Text(QStringLiteral("8"));
    answerKeep(QStringLiteral("OK"));
    Dialogs::QueueFileAnswer(old);
    w->Write_RGB565();
    ASSERT_EQ(messages(since).size(), 1);
    EXPECT_TRUE(messages(since)[0].startsWith(winPicture::NoWriteMessage));
    EXPECT_EQ(qvtest::readFile(old->NativePath()), "the old content");
    EXPECT_EQ(shownBy(*w), before);
    // The failed saves must leave no half-written file beside the old one. The listing covers
    // files that are not hidden.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"old.png"});
}

TEST_F(PictureViewerTest, ADropReadsTheFirstFileOrShowsADroppedPicture)
{
    auto w = viewer();
    auto urls = [&](QStringList const& names) {
        // QMimeData cannot be copied, so the helper returns a pointer. The temporary lives until
        // the end of the full expression, and so through the whole drop.
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> list;
        for (QString const& name : names)
            list.append(QUrl::fromLocalFile(home.file(name)));
        data->setUrls(list);
        return data;
    };
    // The upper-case suffix checks that a dropped file's kind is recognised regardless of case.
    file("PICTURE.PIX", blobOf(30, 20));
    file("first.png", encoded(quarters(80, 20), "PNG"));
    file("anim.gif", "GIF89a");

    EXPECT_TRUE(dropOn(*w, *urls({"PICTURE.PIX"})));
    EXPECT_EQ(w->fldName()->Text(), "PICTURE.PIX");
    EXPECT_EQ(sizeOf(w->pPicture), QSize(30, 20));

    Shown const afterPix = shownBy(*w);
    EXPECT_FALSE(dropOn(*w, *urls({"anim.gif"})));
    EXPECT_EQ(shownBy(*w), afterPix);

    // Both files could be read alone, so the name and the size of 80 by 20 show that the first one
    // in the list wins.
    EXPECT_TRUE(dropOn(*w, *urls({"first.png", "PICTURE.PIX"})));
    EXPECT_EQ(w->fldName()->Text(), "first.png");
    EXPECT_EQ(sizeOf(w->pPicture), QSize(80, 20));

    // A picture from another application shows as it is; the labels stay,
    // and the next zoom step shows the read picture again.
    Shown const read = shownBy(*w);
    QMimeData picture;
    picture.setImageData(quarters(25, 25));
    EXPECT_TRUE(dropOn(*w, picture));
    EXPECT_EQ(sizeOf(w->Canvas1()->Backdrop()), QSize(25, 25));
    EXPECT_EQ(w->fldName()->Text(), read.name);
    EXPECT_EQ(w->pPicture, read.picture);
    // One step further makes sure the slider's value really changes. The read picture is 80 by 20,
    // so the height is a quarter of the zoom, with the fraction cut.
    int const zoom = w->Slider1()->Value() + 1;
    w->Slider1()->Value(zoom);
    EXPECT_EQ(sizeOf(w->Canvas1()->Backdrop()), QSize(zoom, zoom / 4));

    // With no picture read, the dropped one stays through a zoom step.
    w->Close();
    qvtest::flushEvents();
    auto fresh = viewer();
    EXPECT_TRUE(dropOn(*fresh, picture));
    // `pPicture` is still null here, as a drop of picture data sets only the canvas, so the slider
    // has nothing to scale from.
    fresh->Slider1()->Value(60);
    EXPECT_EQ(sizeOf(fresh->Canvas1()->Backdrop()), QSize(25, 25));
    EXPECT_EQ(fresh->fldName()->Text(), "Name");
}

TEST_F(PictureViewerTest, TheControlsFollowTheWindowsEdges)
{
    auto w = viewer();
    w->Show();
    auto rect = [](ravik::DesktopUIControl const& c) { return QRect(c.Left(), c.Top(), c.Width(), c.Height()); };
    struct Place {
        std::shared_ptr<ravik::DesktopUIControl> control;
        QRect atCreation;
    };
    // The places are recorded before the first resize, and each later check measures from them.
    // The shared pointers keep the controls reachable without looking them up by name.
    std::vector<Place> places;
    w->ForEachControl([&](ravik::DesktopUIControl& c) {
        places.push_back({c.shared_from_this(), rect(c)});
    });
    EXPECT_EQ(QSize(w->Width(), w->Height()), QSize(642, 441));

    w->Width(100);
    w->Height(100);
    qvtest::flushEvents();
    // The window stops at its minimum of 400 by 300 although 100 by 100 was asked. From 642 by 441
    // that is 242 less in width and 141 less in height, the shifts used below.
    ASSERT_EQ(QSize(w->Width(), w->Height()), QSize(400, 300));
    EXPECT_EQ(rect(*w->Canvas1()), QRect(0, 44, 400, 217));
    for (Place const& p : places) {
        QString const name = p.control->Name();
        QRect const now = rect(*p.control);
        if (name == "Canvas1")
            continue;
        if (name == "Separator1") {
            // The separator moves up with the bottom edge, from 395 to 254, and also spans the new
            // width, so a plain shift would not describe it.
            EXPECT_EQ(now, QRect(0, 395 - 141, 400, 20));
        } else if (p.control->LockBottom()) {
            // The bottom lock is tested first because controls with it move only up or down, even
            // when the width changes too.
            EXPECT_EQ(now, p.atCreation.translated(0, -141)) << name.toStdString();
        } else if (p.control->LockRight()) {
            EXPECT_EQ(now, p.atCreation.translated(-242, 0)) << name.toStdString();
        } else {
            EXPECT_EQ(now, p.atCreation) << name.toStdString();
        }
    }

    w->Width(900);
    w->Height(700);
    qvtest::flushEvents();
    for (Place const& p : places) {
        QString const name = p.control->Name();
        if (name == "Canvas1" || name == "Separator1")
            EXPECT_GT(p.control->Width(), p.atCreation.width()) << name.toStdString();
        else
            EXPECT_EQ(rect(*p.control).size(), p.atCreation.size()) << name.toStdString();
    }
    // The window grew by 700 - 441 = 259 in height, and the slider moves down by just that. Its
    // left edge stays at 410 despite the wider window.
    EXPECT_EQ(rect(*w->Slider1()), QRect(410, 409 + 259, 231, 30));
}

TEST_F(PictureViewerTest, TheMenuBarOpensSavesAndClosesAndANewViewerStartsEmpty)
{
    auto w = viewer();
    EXPECT_EQ(w->MenuBar(), MBPictures::Instance());
    EXPECT_EQ(w->OpenImage()->Shortcut(), "Cmd+O");
    EXPECT_EQ(w->FileClose()->Shortcut(), "Cmd+W");
    for (char const* item : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll", "FileOpen",
                             "FileSaveAs", "WindowMenu", "HelpMenu"})
        EXPECT_FALSE(w->ServesMenuItem(QLatin1String(item))) << item;

    auto lamp = file("lamp.png", encoded(quarters(64, 48), "PNG"));
    Dialogs::QueueFileAnswer(lamp);
    EXPECT_TRUE(w->MenuAction(QStringLiteral("OpenImage")));
    EXPECT_EQ(w->fldName()->Text(), "lamp.png");
    auto saved = target(QStringLiteral("saved.png"));
    Dialogs::QueueFileAnswer(saved);
    EXPECT_TRUE(w->MenuAction(QStringLiteral("SaveAsPNG")));
    EXPECT_EQ(QImageReader(saved->NativePath()).size(), QSize(64, 48));

    // The Picture Viewer command on a viewer showing a picture: only the
    // title is set again.
    Shown const shown = shownBy(*w);
    w->Title(QStringLiteral("elsewhere"));
    // The viewer is still open, so this call reaches the same window as `w`; the title check on
    // `w` depends on that.
    viewer()->Init();
    EXPECT_EQ(w->Title(), "Picture Viewer");
    EXPECT_EQ(shownBy(*w), shown);

    // Replies addressed to the viewer change nothing; an error is left to
    // the engine bridge's message box.
    auto reply = std::make_shared<RI20::Message>();
    w->MessageReceived(reply);
    EXPECT_FALSE(w->MessageError(reply));
    EXPECT_EQ(shownBy(*w), shown);

    EXPECT_TRUE(w->MenuAction(QStringLiteral("FileClose")));
    EXPECT_TRUE(w->IsClosed());
    qvtest::flushEvents();
    auto fresh = viewer();
    // `w` still holds the closed window, so its address cannot be reused and the comparison really
    // tells two windows apart.
    EXPECT_NE(fresh, w);
    // The values follow the field order of Shown. The slider's 0 to 100 is the range before any
    // read; reading a picture replaces both ends.
    Shown const empty{"Name", "Path", ".", ".", ".", nullptr, nullptr, 0, 100, 0};
    EXPECT_EQ(shownBy(*fresh), empty);
    EXPECT_TRUE(fresh->fldDestWidth()->Text().isEmpty());
    EXPECT_EQ(openWindowsOf<winPicture>().size(), 1u);
}
