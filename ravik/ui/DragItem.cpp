#include "ravik/ui/DragItem.h"

#include <QMimeData>

namespace ravik {

namespace {

QString const RawDataMimePrefix = QStringLiteral("application/x-ravik-raw-");

} // namespace

void DragItem::Text(QString const& text)
{
    text_ = text;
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
    return data;
}

DragItem DragItem::fromMimeData(QMimeData const& data)
{
    DragItem item;
    if (data.hasText())
        item.Text(data.text());
    for (QString const& format : data.formats()) {
        if (format.startsWith(RawDataMimePrefix))
            item.RawData(format.mid(RawDataMimePrefix.size()), data.data(format));
    }
    return item;
}

} // namespace ravik
