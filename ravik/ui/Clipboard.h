#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace ravik {

class Picture;

// The system clipboard. Raw data is kept under a type name of the
// application's choosing (such as "QVM"), distinct from text and pictures.
class Clipboard {
public:
    bool TextAvailable() const;
    bool PictureAvailable() const;
    bool RawDataAvailable(QString const& type) const;

    QString Text() const;
    void Text(QString const& text);
    // nullptr when the clipboard holds no picture.
    std::shared_ptr<ravik::Picture> Picture() const;
    void Picture(ravik::Picture const& picture);
    QByteArray RawData(QString const& type) const;
    void AddRawData(QByteArray const& data, QString const& type);

    // Empties the clipboard.
    void Clear();
    // Ends this use of the clipboard; nothing is held open between uses.
    void Close() {}
};

} // namespace ravik
