#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QMimeData;

namespace ravik {

class DesktopUIControl;
class FolderItem;
class Picture;

// What a drag carries: a text, raw data of named kinds (such as "CAPS"),
// files and a picture. Kinds compare as the framework compares text,
// ignoring letter case. An item made for a control starts a drag from it.
class DragItem {
public:
    // The action of a drop.
    enum class Types { Default = 0, Copy = 1, Move = 2, Link = 3 };

    DragItem() = default;
    // An item whose drag starts from the control; the rectangle, in the
    // control's coordinates, is the area that follows the pointer.
    DragItem(DesktopUIControl& source, int left, int top, int width, int height);

    // The control the drag starts from; nullptr for a dropped item and once
    // the control is gone.
    std::shared_ptr<DesktopUIControl> Source() const { return source_.lock(); }
    QRect const& DragRect() const { return dragRect_; }
    // What follows the pointer.
    std::shared_ptr<ravik::Picture> const& DragPicture() const { return dragPicture_; }
    void DragPicture(std::shared_ptr<ravik::Picture> picture) { dragPicture_ = std::move(picture); }
    // Starts the drag (through Drags) and returns when it has ended.
    void Drag() const;

    // Where a dropped item was let go, in the coordinates of the control
    // it was dropped on.
    int DropLeft() const { return dropLeft_; }
    int DropTop() const { return dropTop_; }
    void DropPosition(int left, int top)
    {
        dropLeft_ = left;
        dropTop_ = top;
    }

    QString Text() const { return text_; }
    void Text(QString const& text);
    bool TextAvailable() const { return hasText_; }

    // The data of a kind; the empty array when the item has none.
    QByteArray RawData(QString const& kind) const;
    void RawData(QString const& kind, QByteArray const& data);
    bool RawDataAvailable(QString const& kind) const;

    // The first file of the drag; nullptr when it carries none. A drag of
    // several files carries them all, in order (Files).
    std::shared_ptr<ravik::FolderItem> FolderItem() const;
    bool FolderItemAvailable() const { return !files_.empty(); }
    std::vector<std::shared_ptr<ravik::FolderItem>> const& Files() const { return files_; }
    void AddFolderItem(std::shared_ptr<ravik::FolderItem> file);
    // Whether the drag's first item is something other than a local file
    // (an address of elsewhere): then it is neither a file nor a picture.
    bool OtherItemFirst() const { return otherFirst_; }

    std::shared_ptr<ravik::Picture> const& Picture() const { return picture_; }
    bool PictureAvailable() const { return picture_ != nullptr; }
    void Picture(std::shared_ptr<ravik::Picture> picture);

    // The Qt form of the item and back. Raw data of a kind travels under the
    // MIME type rawDataMimeType(kind).
    std::unique_ptr<QMimeData> toMimeData() const;
    static DragItem fromMimeData(QMimeData const& data);
    static QString rawDataMimeType(QString const& kind);

private:
    QString text_;
    bool hasText_ = false;
    // Keyed by the kind in lower case.
    std::map<QString, QByteArray> raw_;
    std::vector<std::shared_ptr<ravik::FolderItem>> files_;
    std::shared_ptr<ravik::Picture> picture_;
    bool otherFirst_ = false;
    int dropLeft_ = 0;
    int dropTop_ = 0;
    std::weak_ptr<DesktopUIControl> source_;
    QRect dragRect_;
    std::shared_ptr<ravik::Picture> dragPicture_;
};

} // namespace ravik
