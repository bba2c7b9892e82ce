// Drops on the canvas: a kind from the element palette adds an element at
// the drop point; a picture file becomes the page's background, or the
// picture of the selected Image element it was dropped on, and a copy of
// it is kept in the "Images" folder of the program's documents.
#include "designer/pagedesign/canvas/CPane.h"

#include "designer/core/Globals.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/ElementKind.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/Streams.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DragItem.h"
#include "ravik/ui/Picture.h"

#include <optional>

namespace {

// A picture file is read whole to be decoded; one larger than this is
// refused before it is read. Pictures decode to far fewer pixels than a
// file of this size could claim.
constexpr qint64 MaxPictureFileBytes = qint64(256) * 1024 * 1024;

// The file's bytes; nothing, with the reason shown, when it cannot be read.
std::optional<QByteArray> readPictureFile(std::shared_ptr<ravik::FolderItem> const& file)
{
    try {
        std::unique_ptr<ravik::BinaryStream> const stream = ravik::BinaryStream::Open(file);
        if (stream->Length() > MaxPictureFileBytes) {
            ravik::MessageBox(QStringLiteral("The file \"%1\" is too large for a picture").arg(file->Name()));
            return std::nullopt;
        }
        return stream->Read(stream->Length());
    } catch (ravik::IOException const& e) {
        ravik::MessageBox(QStringLiteral("The file \"%1\" cannot be read: %2").arg(file->Name(), e.Message()));
        return std::nullopt;
    }
}

// Keeps a copy of the dropped file's bytes under its own name in the
// folder, unless something of that name is there already. The copy is
// complete or absent, never partial.
void keepCopy(ravik::FolderItem const& folder, QString const& name, QByteArray const& data)
{
    std::shared_ptr<ravik::FolderItem> const target = folder.Child(name);
    if (!target || target->Exists())
        return;
    try {
        std::unique_ptr<ravik::BinaryStream> const stream = ravik::BinaryStream::Create(target, false);
        stream->Write(data);
        stream->Close();
    } catch (ravik::IOException const& e) {
        ravik::MessageBox(QStringLiteral("The picture \"%1\" could not be copied to the folder Images: %2")
                              .arg(name, e.Message()));
    }
}

} // namespace

void CPane::Event_DropObject(ravik::DragItem& item)
{
    if (!presentPage)
        return;
    xDrag = PageGeometry::subtract(item.DropLeft(), offsetLeft);
    yDrag = PageGeometry::subtract(item.DropTop(), offsetTop);
    // A file manager sends a file's path as text beside the file: a drop
    // that carries a file is a picture file, whatever text comes with it.
    if (item.FolderItemAvailable()) {
        Element_DropPicture(item);
        return;
    }
    if (item.TextAvailable()) {
        Element_Add(item.Text(), item.DropLeft(), item.DropTop());
        SelectionChanged.Raise(*this, selectedElement());
    }
}

void CPane::Element_DropPicture(ravik::DragItem& item)
{
    std::shared_ptr<ravik::FolderItem> const images =
        Globals::folderDocumentsQV ? Globals::folderDocumentsQV->Child(QStringLiteral("Images")) : nullptr;
    if (!images || !images->IsFolder()) {
        ravik::MessageBox(QStringLiteral("Folder images is missing"));
        return;
    }
    std::shared_ptr<ravik::FolderItem> const file = item.FolderItem();
    // Only the file's own name travels on: into the folder and the design.
    QString const name = file->Name();
    std::optional<QByteArray> const data = readPictureFile(file);
    if (!data)
        return;
    std::shared_ptr<ravik::Picture> const picture = ravik::Picture::FromData(*data);
    if (!picture) {
        ravik::MessageBox(
            QStringLiteral("The file \"%1\" holds no picture that can be shown, or one too large").arg(name));
        return;
    }
    keepCopy(*images, name, *data);
    if (std::shared_ptr<CPageElement> const selected = selectedElement()) {
        if (kindOf(selected->type) == ElementKind::Image && Element_WithIn(*selected, double(xDrag), double(yDrag))) {
            selected->backImage = picture;
            selected->backImageName = name;
        }
    } else {
        presentPage->backImage = picture;
        presentPage->backImageName = name;
    }
    Refresh();
}
