/*
 * Reads and writes the system clipboard through Qt and keeps no state of its own, so a call sees
 * what the clipboard holds at that moment. Setting text or a picture replaces the whole contents.
 * Raw data is merged instead: the formats present are copied to a new object, the raw type is
 * added under a prefixed MIME name, and the copy becomes the contents.
 */
#include "ravik/ui/Clipboard.h"

#include "ravik/ui/Picture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace ravik {

namespace {

QClipboard& system()
{
    return *QGuiApplication::clipboard();
}

QString mimeType(QString const& type)
{
    // "QVM" becomes "application/x-ravik-QVM"; reading, writing and the availability test must
    // share this mapping.
    return QStringLiteral("application/x-ravik-") + type;
}

// The clipboard's data with what it holds so far, so that adding raw data
// keeps the text or picture that is there.
QMimeData* copyOfCurrent()
{
    // The clipboard's own data is const and belongs to Qt, so additions need a new object.
    auto* copy = new QMimeData;
    if (QMimeData const* current = system().mimeData()) {
        for (QString const& format : current->formats())
            copy->setData(format, current->data(format));
        if (current->hasImage())
            copy->setImageData(current->imageData());
    }
    return copy;
}

} // namespace

bool Clipboard::TextAvailable() const
{
    QMimeData const* data = system().mimeData();
    return data && data->hasText();
}

bool Clipboard::PictureAvailable() const
{
    QMimeData const* data = system().mimeData();
    return data && data->hasImage();
}

bool Clipboard::RawDataAvailable(QString const& type) const
{
    QMimeData const* data = system().mimeData();
    return data && data->hasFormat(mimeType(type));
}

QString Clipboard::Text() const
{
    return system().text();
}

void Clipboard::Text(QString const& text)
{
    system().setText(text);
}

std::shared_ptr<ravik::Picture> Clipboard::Picture() const
{
    QImage image = system().image();
    if (image.isNull())
        return nullptr;
    return std::make_shared<ravik::Picture>(std::move(image));
}

void Clipboard::Picture(ravik::Picture const& picture)
{
    system().setImage(picture.image());
}

QByteArray Clipboard::RawData(QString const& type) const
{
    QMimeData const* data = system().mimeData();
    return data ? data->data(mimeType(type)) : QByteArray();
}

void Clipboard::AddRawData(QByteArray const& data, QString const& type)
{
    QMimeData* const mime = copyOfCurrent();
    mime->setData(mimeType(type), data);
    // The clipboard takes ownership of the object, so it is not deleted here.
    system().setMimeData(mime);
}

void Clipboard::Clear()
{
    system().clear();
}

} // namespace ravik
