// The image library: the list of the Images folder on the side panel's
// images page, its drag onto the canvas, and the pictures of the folder by
// name for the cloud library.
#include "designer/pagedesign/winDesignerDisplay.h"

#include "designer/catalogue/BackgroundYield.h"
#include "designer/core/Globals.h"
#include "designer/core/PictureBlob.h"
#include "designer/ui/IconSet.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/Variant.h"
#include "ravik/ui/DragItem.h"
#include "ravik/ui/Picture.h"

#include <QFile>
#include <QTemporaryFile>

#include <unistd.h>

namespace {

// A picture file is read whole to be decoded; a larger one is passed over
// (pictures decode to far fewer pixels than such a file could claim).
constexpr qint64 MaxPictureFileBytes = qint64(256) * 1024 * 1024;

// The size text of the library: the length in thousands of bytes, rounded,
// followed by "K".
QString sizeText(qint64 bytes)
{
    return QString::number(qint64((double(bytes) / 1000.0) + 0.5)) + QLatin1Char('K');
}

// The picture a file holds; nullptr for a file that cannot be read, is too
// large, or holds no picture within the framework's decoding limits.
std::shared_ptr<ravik::Picture> pictureOfFile(ravik::FolderItem const& file)
{
    if (file.IsFolder() || file.Length() > MaxPictureFileBytes)
        return nullptr;
    QFile in(file.NativePath());
    if (!in.open(QIODevice::ReadOnly))
        return nullptr;
    return ravik::Picture::FromData(in.readAll());
}

bool isHidden(ravik::FolderItem const& item)
{
    return item.Name().startsWith(QLatin1Char('.'));
}

} // namespace

void winDesignerDisplay::BoxImages_Show(std::shared_ptr<ravik::FolderItem> const& folder)
{
    if (!Globals::folderImages || !Globals::folderImages->IsFolder() || !folder || !folder->IsFolder())
        return;
    bool const topLevel = folder->NativePath() == Globals::folderImages->NativePath();
    if (topLevel)
        BoxImages_->RemoveAllRows();
    std::vector<std::shared_ptr<ravik::FolderItem>> items;
    try {
        items = folder->Children();
    } catch (ravik::IOException const&) {
        return;
    }
    // The thumbnail fits the first column and the row height (automatic,
    // which Trim takes as 20 pixels).
    int const thumbWidth = BoxImages_->ColumnWidths().section(QLatin1Char(','), 0, 0).toInt();
    for (std::shared_ptr<ravik::FolderItem> const& item : items) {
        if (isHidden(*item))
            continue;
        if (item->IsFolder()) {
            BoxImages_->AddExpandableRow(QString());
            BoxImages_->RowImageAt(BoxImages_->LastAddedRowIndex(), folder_closed_x16());
        } else {
            std::shared_ptr<ravik::Picture> const picture = pictureOfFile(*item);
            if (!picture) {
                BackgroundYield();
                continue;
            }
            BoxImages_->AddRow(QStringList{QString()});
            BoxImages_->RowImageAt(BoxImages_->LastAddedRowIndex(),
                                   Globals::Trim(picture, thumbWidth, BoxImages_->DefaultRowHeight()));
        }
        int const row = BoxImages_->LastAddedRowIndex();
        BoxImages_->CellTextAt(row, 1, sizeText(item->Length()));
        BoxImages_->CellTextAt(row, 2, item->Name());
        BoxImages_->RowTagAt(row, ravik::Variant(item));
        BackgroundYield();
    }
}

void winDesignerDisplay::BoxImages_RowExpanded(int row)
{
    BoxImages_Show(BoxImages_->RowTagAt(row).ObjectValue<ravik::FolderItem>());
}

bool winDesignerDisplay::BoxImages_DragRow(ravik::DragItem& item, int row)
{
    std::shared_ptr<ravik::FolderItem> const file = BoxImages_->RowTagAt(row).ObjectValue<ravik::FolderItem>();
    if (!file)
        return false;
    // The file alone: the canvas reads the picture and takes the name.
    item.AddFolderItem(file);
    return true;
}

std::shared_ptr<ravik::Picture> winDesignerDisplay::ImageOpen(QString const& name) const
{
    if (!Globals::folderImages)
        return nullptr;
    std::shared_ptr<ravik::FolderItem> const file = Globals::folderImages->Child(name);
    if (!file || !file->Exists())
        return nullptr;
    // A link may stand for a picture, but only for one inside the folder.
    if (file->IsAlias() && !file->IsInside(*Globals::folderImages))
        return nullptr;
    return pictureOfFile(*file);
}

void winDesignerDisplay::ImageSave(QString const& name, std::shared_ptr<ravik::Picture> const& picture) const
{
    if (!picture || !Globals::folderImages)
        return;
    std::shared_ptr<ravik::FolderItem> const target = Globals::folderImages->Child(name);
    if (!target || target->Exists())
        return;
    QByteArray const data = picture->GetData(QStringLiteral("PNG"));
    QTemporaryFile temporary(Globals::folderImages->NativePath() + QStringLiteral("/.saving-XXXXXX"));
    if (!temporary.open() || temporary.write(data) != data.size() || !temporary.flush()
        || ::fsync(temporary.handle()) != 0)
        throw ravik::IOException(QStringLiteral("The picture \"%1\" could not be written to the folder Images: %2")
                                     .arg(name, temporary.errorString()));
    // A hard link makes the whole file appear under the name, and fails
    // when something of that name has appeared meanwhile.
    if (::link(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(target->NativePath()).constData())
            != 0
        && errno != EEXIST)
        throw ravik::IOException(QStringLiteral("The picture \"%1\" could not be written to the folder Images: %2")
                                     .arg(name, QString::fromLocal8Bit(strerror(errno))));
}
