// The picture viewer's work on pictures: reading files, storage data and
// handed-over pictures, drops, the zoom, and saving as PNG, JPEG and RGB565.

#include "designer/viewers/winPicture.h"

#include "designer/core/FileHelpers.h"
#include "designer/core/FileTypes.h"
#include "designer/core/Function_Lib.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/PictureBlob.h"
#include "designer/dialogs/winMsg.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/Streams.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

using ravik::Picture;

namespace {

// The n-th field (from 1) of the text split at the separator; the empty
// text past the last one.
QString nthField(QString const& text, QChar separator, int n)
{
    // section counts from 0, hence n - 1 for both ends. "logo.png" split at the dot gives "logo"
    // for 1 and "png" for 2; "logo" alone gives the empty text for 2.
    return text.section(separator, n - 1, n - 1);
}

// The number a size label starts with, truncated; 0 when it starts with
// none (the labels' initial ".").
int leadingNumber(QString const& text)
{
    // Collects the leading digits, with a minus accepted only in first place: "640 px" gives "640"
    // and "12.9" gives "12". For "." or a lone "-" no number is left, toLongLong fails and the
    // result is 0, as it is for digits too many for a long long.
    qsizetype end = 0;
    QString const trimmed = text.trimmed();
    while (end < trimmed.size() && (trimmed[end].isDigit() || (end == 0 && trimmed[end] == QLatin1Char('-'))))
        ++end;
    bool ok = false;
    long long const number = trimmed.left(end).toLongLong(&ok);
    if (!ok)
        return 0;
    // Narrowing comes after the clamp, so a number too large for int becomes the largest int
    // instead of wrapping round.
    return int(std::clamp<long long>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A destination field: empty is 0; otherwise a number of 0 or more,
// truncated. Nothing for text that is no such number.
std::optional<int> destinationValue(QString const& text)
{
    // Blank text is a valid answer here, distinct from the nothing returned for bad text. "12.7"
    // gives 12 and "0.5" gives 0, while "-1" and "wide" give nothing.
    QString const trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    double const number = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0)
        return std::nullopt;
    // The limit is applied while the value is still a double, because converting one beyond the
    // int range is undefined behaviour.
    return int(std::min<double>(std::trunc(number), std::numeric_limits<int>::max()));
}

QString readFailure(QString const& name, QString const& reason)
{
    return QStringLiteral("The picture ") + name + QStringLiteral(" cannot be shown: ") + reason;
}

} // namespace

// ---- showing pictures

void winPicture::Init()
{
    Title(WindowTitle);
}

void winPicture::Init(QString const& title, std::shared_ptr<Picture> const& picture)
{
    // The title goes back to WindowTitle even when no picture is given; the given title goes to
    // the name label instead.
    Init();
    if (!picture)
        return;
    fldName_->Text(title);
    pPicture = picture;
    // The range comes first because setting it can move the slider, and the value read next must
    // lie in the new range. Slider1_ValueChanged ignores that move, so the scaled picture is set
    // by hand below.
    Slider_SetRange();
    int const zoom = slider1_->Value();
    canvas1_->Backdrop(Globals::Trim(pPicture, zoom, zoom));
}

void winPicture::Read_RGB565(std::shared_ptr<ravik::FolderItem> const& given)
{
    Init();
    std::shared_ptr<ravik::FolderItem> const file = given ? given : ravik::ShowOpenFileDialog(QVFileTypes::pix());
    if (!file)
        return;
    // Reading and decoding both finish before a label or the canvas is touched, so a failure at
    // either step leaves the earlier picture and its labels in place.
    std::optional<QByteArray> const data = readFile(*file);
    if (!data)
        return;
    // An empty file is no error: its path, name and type are shown, and the picture stays as it
    // is.
    if (data->isEmpty()) {
        showFile(*file);
        return;
    }
    std::shared_ptr<Picture> const picture = decodeRGB565(*data, file->Name());
    if (!picture)
        return;
    showFile(*file);
    showRead(picture);
}

void winPicture::Read_Image(std::shared_ptr<ravik::FolderItem> const& given)
{
    Init();
    std::shared_ptr<ravik::FolderItem> const file = given ? given : ravik::ShowOpenFileDialog(FTImages::All());
    if (!file)
        return;
    std::optional<QByteArray> const data = readFile(*file);
    if (!data)
        return;
    // FromData decides by the content, not by the file's name, and its nullptr becomes the message
    // below.
    std::shared_ptr<Picture> const picture = Picture::FromData(*data);
    if (!picture) {
        ravik::MessageBox(readFailure(file->Name(), QStringLiteral("it is no PNG or JPEG picture of at most %1 pixels a side").arg(MaxSide)));
        return;
    }
    showFile(*file);
    showRead(picture);
}

void winPicture::Read_RGB565Data(QString const& path, QString const& name, QByteArray const& data)
{
    Init();
    std::shared_ptr<Picture> picture;
    // Empty data skips decoding and only the labels change, as with an empty file in Read_RGB565.
    // Data that fails to decode returns before the labels are set.
    if (!data.isEmpty()) {
        picture = decodeRGB565(data, name);
        if (!picture)
            return;
    }
    fldPath_->Text(path);
    fldName_->Text(name);
    fldFileType_->Text(nthField(name, QLatin1Char('.'), 2));
    if (picture)
        showRead(picture);
}

// Nothing and an empty array mean different things to callers: nothing says the read failed and
// the user was told, an empty array is the content of an empty file. Only an IOException is turned
// into a message; other exceptions pass through.
std::optional<QByteArray> winPicture::readFile(ravik::FolderItem const& file)
{
    try {
        return Globals::Read_BS(std::make_shared<ravik::FolderItem>(file));
    } catch (ravik::IOException const& e) {
        ravik::MessageBox(readFailure(file.Name(), e.Message()));
        return std::nullopt;
    }
}

std::shared_ptr<Picture> winPicture::decodeRGB565(QByteArray const& data, QString const& name)
{
    // Width and height lead the data, two little-endian bytes each.
    if (data.size() >= 4) {
        // The cast to an unsigned byte comes before the shift and the or, because a plain char may
        // be signed and F0 would then spread its sign over the upper bits. Bytes 40 01 F0 00 give
        // 64 + 256 = 320 wide and 240 high.
        int const width = std::uint8_t(data[0]) | (std::uint8_t(data[1]) << 8);
        int const height = std::uint8_t(data[2]) | (std::uint8_t(data[3]) << 8);
        // Two bytes can state a side of up to 65535, so the header is held against MaxSide before
        // the data goes to the decoder. Data shorter than four bytes skips this check and is left
        // to Image_FromRGB565.
        if (width > MaxSide || height > MaxSide) {
            ravik::MessageBox(readFailure(name, QStringLiteral("its size of %1 x %2 pixels is above %3 pixels a side")
                                                    .arg(width)
                                                    .arg(height)
                                                    .arg(MaxSide)));
            return nullptr;
        }
    }
    try {
        return Globals::Image_FromRGB565(data);
    } catch (ravik::RuntimeException const& e) {
        ravik::MessageBox(readFailure(name, e.Message()));
        return nullptr;
    }
}

void winPicture::showFile(ravik::FolderItem const& file)
{
    fldPath_->Text(Function_Lib::nthFieldDeleteLast(file.NativePath(), QStringLiteral("/")));
    fldName_->Text(file.Name());
    fldFileType_->Text(nthField(file.Name(), QLatin1Char('.'), 2));
}

// Needs a picture that is not null; the callers test for it. The backdrop gets the picture
// unscaled, and the size labels get its own width and height, which Write_RGB565 later falls back
// on.
void winPicture::showRead(std::shared_ptr<Picture> const& picture)
{
    pPicture = picture;
    canvas1_->Backdrop(picture);
    Slider_SetRange();
    fldWidth_->Text(QString::number(picture->Width()));
    fldHeight_->Text(QString::number(picture->Height()));
}

// ---- zoom and drops

void winPicture::Slider_SetRange()
{
    if (!pPicture)
        return;
    // While this is set, Slider1_ValueChanged returns at once. Without it, a slider pushed into
    // the new range would replace the full-size backdrop from showRead with a scaled one.
    settingRange_ = true;
    // The upper end is the longer side: a picture of 320 x 240 gives 320.
    slider1_->MaximumValue(pPicture->Height() < pPicture->Width() ? pPicture->Width() : pPicture->Height());
    slider1_->MinimumValue(ZoomMinimum);
    settingRange_ = false;
}

void winPicture::Slider1_ValueChanged(ravik::DesktopSlider& slider)
{
    if (settingRange_ || !pPicture)
        return;
    // Every step starts from the picture itself, so zooming loses nothing.
    canvas1_->Backdrop(Globals::Trim(pPicture, slider.Value(), slider.Value()));
}

void winPicture::Canvas1_Opening(ravik::DesktopCanvas& canvas)
{
    // Keep these kinds in step with Canvas1_DropObject, which sorts what arrives into pictures,
    // ".pix" files and JPEG or PNG files.
    canvas.AcceptPictureDrop();
    canvas.AcceptFileDrop(QVFileTypes::pix());
    canvas.AcceptFileDrop(FTImages::All());
}

void winPicture::Canvas1_DropObject(ravik::DesktopCanvas& canvas, ravik::DragItem& item, ravik::DragItem::Types)
{
    // Only the drag's first item counts.
    if (item.OtherItemFirst())
        return;
    // A file takes precedence over a picture in the same item. A ".pix" file is known by its
    // name's suffix, JPEG and PNG by the file's type; a file of another kind is dropped silently,
    // as the return below ends the matter for all files.
    if (std::shared_ptr<ravik::FolderItem> const file = item.FolderItem()) {
        QString const type = file->Type();
        if (ravik::same(QFileInfo(file->Name()).suffix(), QStringLiteral("pix")))
            Read_RGB565(file);
        else if (ravik::same(type, FTImages::Jpg()) || ravik::same(type, FTImages::Png()))
            Read_Image(file);
        return;
    }
    if (item.PictureAvailable())
        canvas.Backdrop(item.Picture());
}

// ---- saving

std::optional<std::pair<int, int>> winPicture::destinationSize()
{
    // Both fields are read before either is judged, so two bad fields still bring one message. Two
    // blank fields give 0 and 0, a valid result.
    std::optional<int> const width = destinationValue(fldDestWidth_->Text());
    std::optional<int> const height = destinationValue(fldDestHeight_->Text());
    if (!width || !height) {
        ravik::MessageBox(QStringLiteral("The destination width and height must be whole numbers of 0 or more; "
                                         "nothing was saved."));
        return std::nullopt;
    }
    return std::pair(*width, *height);
}

void winPicture::Write_PNG()
{
    savePicture(QStringLiteral("PNG"), FTImages::Png(), QStringLiteral(".png"));
}

void winPicture::Write_JPG()
{
    savePicture(QStringLiteral("JPEG"), FTImages::Jpg(), QStringLiteral(".jpg"));
}

void winPicture::savePicture(QString const& format, ravik::FileType const& type, QString const& extension)
{
    // Refused before the user picks a file it would not be written to.
    std::optional<std::pair<int, int>> const size = destinationSize();
    if (!size)
        return;
    // Suggests the shown name up to its first dot with the new ending: "logo.pix" saved as JPEG
    // starts as "logo.jpg".
    std::shared_ptr<ravik::FolderItem> const file =
        ravik::ShowSaveFileDialog(type, nthField(fldName_->Text(), QLatin1Char('.'), 1) + extension);
    if (!file)
        return;
    // Saves what the canvas shows, not pPicture, so a zoomed picture is written at its zoomed size
    // unless a destination size is given.
    std::shared_ptr<Picture> picture = canvas1_->Backdrop();
    if (!picture)
        return;
    auto const [width, height] = *size;
    // Scaling needs both sides: 200 with a blank height leaves the picture at its shown size.
    if (width != 0 && height != 0) {
        picture = Globals::Trim(picture, width, height);
        if (!picture)
            return;
    }
    try {
        // Encoding comes before the stream is created, so a picture that cannot be encoded is
        // reported without the file being opened.
        QByteArray const data = picture->GetData(format);
        // The old file is replaced only by a complete new one.
        std::unique_ptr<ravik::BinaryStream> stream = ravik::BinaryStream::Create(file, true);
        stream->Write(data);
        // Closing inside the try lets a RuntimeException raised at this point reach the message
        // below too.
        stream->Close();
    } catch (ravik::RuntimeException const& e) {
        ravik::MessageBox(NoWriteMessage + Globals_lib::cr + file->Name() + QStringLiteral(": ") + e.Message());
    }
}

void winPicture::Write_RGB565()
{
    std::shared_ptr<Picture> const picture = canvas1_->Backdrop();
    if (!picture)
        return;
    std::optional<std::pair<int, int>> const size = destinationSize();
    if (!size)
        return;
    auto [width, height] = *size;
    // One missing side drops both typed values: 200 x 0 for a picture labelled 320 x 240 is
    // written as 320 x 240, not as 200 x 240.
    if (width == 0 || height == 0) {
        width = leadingNumber(fldWidth_->Text());
        height = leadingNumber(fldHeight_->Text());
    }
    if (width == 0 || height == 0) {
        ravik::MessageBox(NoSizeMessage);
        return;
    }
    // The dialog's answer is read from the shared Globals_lib::dState right after the call, so
    // nothing that could change it belongs in between. The question is put in the negative: "No"
    // to not keeping the image means keep is true.
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNo(KeepTitle, KeepQuestion);
    bool const keep = Globals_lib::dState == QLatin1String("No");
    QByteArray const blob = Globals::Image_ToRGB565(picture, float(width), float(height), keep);
    // An empty result ends the save here, before the user is asked for a file.
    if (blob.isEmpty()) {
        ravik::MessageBox(NoImageMessage);
        return;
    }
    bool written = false;
    try {
        written = Globals::Write_BS_SaveAsDLOG(QVFileTypes::pix(), nthField(fldName_->Text(), QLatin1Char('.'), 1)
                                                                       + QStringLiteral(".pix"),
                                               blob, nullptr);
    } catch (ravik::RuntimeException const& e) {
        // The return after this message keeps a thrown failure from also reaching the test of
        // written, which would report it twice.
        ravik::MessageBox(NoWriteMessage + Globals_lib::cr + e.Message());
        return;
    }
    if (!written)
        ravik::MessageBox(NoWriteMessage);
}
