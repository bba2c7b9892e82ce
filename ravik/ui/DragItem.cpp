/*
 * Holds what a drag carries and converts it to and from Qt's QMimeData. The setters fill text, raw
 * data, files and picture independently; toMimeData writes out what was set, and fromMimeData
 * rebuilds an item through the same setters. Raw kinds are put in lower case when stored and when
 * looked up, so "CAPS" and "caps" reach one entry. The source control is held weakly, so an item
 * does not keep it alive.
 */
#include "ravik/ui/DragItem.h"

#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/Drags.h"
#include "ravik/ui/Picture.h"

#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace ravik {

namespace {

QString const RawDataMimePrefix = QStringLiteral("application/x-ravik-raw-");

} // namespace

DragItem::DragItem(DesktopUIControl& source, int left, int top, int width, int height)
    : source_(source.weak_from_this())
    , dragRect_(left, top, width, height)
{
}

void DragItem::Drag() const
{
    Drags::Start(*this);
}

void DragItem::Text(QString const& text)
{
    text_ = text;
    // The flag, not the text, decides TextAvailable, so an item given an empty text still has one.
    hasText_ = true;
}

QByteArray DragItem::RawData(QString const& kind) const
{
    auto const found = raw_.find(kind.toLower());
    return found == raw_.end() ? QByteArray() : found->second;
}

void DragItem::RawData(QString const& kind, QByteArray const& data)
{
    raw_[kind.toLower()] = data;
}

bool DragItem::RawDataAvailable(QString const& kind) const
{
    return raw_.contains(kind.toLower());
}

std::shared_ptr<FolderItem> DragItem::FolderItem() const
{
    return files_.empty() ? nullptr : files_.front();
}

void DragItem::AddFolderItem(std::shared_ptr<ravik::FolderItem> file)
{
    // A null file is dropped here, because toMimeData dereferences the entries unchecked.
    if (file)
        files_.push_back(std::move(file));
}

void DragItem::Picture(std::shared_ptr<ravik::Picture> picture)
{
    picture_ = std::move(picture);
}

QString DragItem::rawDataMimeType(QString const& kind)
{
    return RawDataMimePrefix + kind.toLower();
}

std::unique_ptr<QMimeData> DragItem::toMimeData() const
{
    auto data = std::make_unique<QMimeData>();
    if (hasText_)
        data->setText(text_);
    for (auto const& [kind, bytes] : raw_)
        data->setData(rawDataMimeType(kind), bytes);
    if (!files_.empty()) {
        QList<QUrl> urls;
        for (auto const& file : files_)
            urls.append(QUrl::fromLocalFile(file->NativePath()));
        data->setUrls(urls);
    }
    if (picture_)
        data->setImageData(picture_->image());
    return data;
}

DragItem DragItem::fromMimeData(QMimeData const& data)
{
    DragItem item;
    if (data.hasText())
        item.Text(data.text());
    for (QString const& format : data.formats()) {
        // A kind comes back in lower case: "CAPS" travels as application/x-ravik-raw-caps and is
        // stored again under "caps".
        if (format.startsWith(RawDataMimePrefix))
            item.RawData(format.mid(RawDataMimePrefix.size()), data.data(format));
    }
    QList<QUrl> const urls = data.urls();
    for (QUrl const& url : urls) {
        if (url.isLocalFile())
            item.AddFolderItem(std::make_shared<ravik::FolderItem>(url.toLocalFile()));
    }
    // The first URL alone decides: a web address followed by a local file sets the flag, and the
    // file is still added above.
    item.otherFirst_ = !urls.isEmpty() && !urls.front().isLocalFile();
    if (data.hasImage()) {
        QImage const image = qvariant_cast<QImage>(data.imageData());
        if (!image.isNull())
            item.Picture(std::make_shared<ravik::Picture>(image));
    }
    return item;
}

} // namespace ravik
