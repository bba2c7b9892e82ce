#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>

class QMimeData;

namespace ravik {

// What a drag carries: a text and raw data of named kinds (such as "CAPS").
// Kinds compare as the framework compares text, ignoring letter case.
class DragItem {
public:
    // The action of a drop.
    enum class Types { Default = 0, Copy = 1, Move = 2, Link = 3 };

    QString Text() const { return text_; }
    void Text(QString const& text);
    bool TextAvailable() const { return hasText_; }

    // The data of a kind; the empty array when the item has none.
    QByteArray RawData(QString const& kind) const;
    void RawData(QString const& kind, QByteArray const& data);
    bool RawDataAvailable(QString const& kind) const;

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
};

} // namespace ravik
