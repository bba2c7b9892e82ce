// Picture export: a picture the design holds, or the page as the canvas
// last painted it, as a PNG file of the user's choice.
#include "designer/pagedesign/winDesignerDisplay.h"

#include "designer/core/FileTypes.h"
#include "designer/core/Function_Lib.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/Streams.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"

namespace {

// Puts the pixel size into the proposed name: the stem "logo" and a picture of 64 by 48 give
// "logo_64x48.png".
QString exportFileName(QString const& stem, ravik::Picture const& picture)
{
    return stem + QLatin1Char('_') + QString::number(picture.Width()) + QLatin1Char('x')
           + QString::number(picture.Height()) + QStringLiteral(".png");
}

// Asks where to, then replaces the chosen file only by a complete PNG.
void saveAsPng(ravik::Picture const& picture, QString const& stem)
{
    std::shared_ptr<ravik::FolderItem> const file =
        ravik::ShowSaveFileDialog(FTImages::Png(), exportFileName(stem, picture));
    if (!file)
        return;
    try {
        // Encoded before the stream is created, so an exception from the encoding leaves the
        // chosen file untouched.
        QByteArray const data = picture.GetData(QStringLiteral("PNG"));
        std::unique_ptr<ravik::BinaryStream> stream = ravik::BinaryStream::Create(file, true);
        stream->Write(data);
        stream->Close();
    } catch (ravik::RuntimeException const& e) {
        ravik::MessageBox(
            QStringLiteral("The picture could not be saved as \"%1\": %2.").arg(file->NativePath(), e.Message()));
    }
}

} // namespace

// Exports the picture behind the current selection: the page's background image when the index is
// -1, otherwise the image of the selected element, provided its type is Image. Without a page, a
// valid index or a picture it returns silently.
void winDesignerDisplay::Cmd_ExportPicture()
{
    std::shared_ptr<CPage> const page = Pane_->presentPage;
    if (!page)
        return;
    std::int64_t const selected = Pane_->selectedElementIndex;
    // Held by a shared_ptr of its own, as saveAsPng takes only a reference and the picture must
    // outlive the file dialog.
    std::shared_ptr<ravik::Picture> picture;
    QString name;
    if (selected == -1) {
        picture = page->backImage;
        name = page->backImageName;
    } else {
        if (selected < 0 || selected >= std::int64_t(page->arrayElements.size()))
            return;
        std::shared_ptr<CPageElement> const element = page->arrayElements[size_t(selected)];
        if (!element || !ravik::same(element->type, QStringLiteral("Image")))
            return;
        picture = element->backImage;
        name = element->backImageName;
    }
    if (!picture)
        return;
    saveAsPng(*picture, Function_Lib::nthFieldDeleteLast(name, QStringLiteral(".")));
}

void winDesignerDisplay::Cmd_ExportBackdrop()
{
    std::shared_ptr<CPage> const page = Pane_->presentPage;
    std::shared_ptr<ravik::Picture> const picture = Pane_->pagePicture;
    if (!page || !picture)
        return;
    // The page name goes in whole, with no part after a dot removed as for image names: page
    // "v1.2" at 320 by 240 is proposed as "v1.2_320x240.png".
    saveAsPng(*picture, page->name);
}
