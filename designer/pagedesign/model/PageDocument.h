#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace ravik {
class JSONItem;
class Object;
}

// Page design documents and copied elements as text: the object JSON of the
// design-document converter, which makes only the design classes it knows.
// The page model is made known to the converter before any document is
// read or written.
namespace PageDocument {

// The most text a copied element may have; larger ones are refused unread.
constexpr qint64 MaxBytes = qint64(64) << 20;

// The text of the object's document, pictures included.
QString write(std::shared_ptr<ravik::Object> const& object);
// The same text in UTF-8, as files and the clipboard hold it.
QByteArray writeUtf8(std::shared_ptr<ravik::Object> const& object);
// The object a document describes; nullptr when it describes none the
// converter makes. Text larger than MaxBytes fails with an IOException
// before it is read, text that is no JSON with a JSONException, and a
// document beyond the converter's limits with its exception.
std::shared_ptr<ravik::Object> read(QByteArray const& utf8);

// The JSON of a document's text, blanks around it ignored; a JSONException
// when it is none.
std::shared_ptr<ravik::JSONItem> parse(QString const& text);
// The object the JSON describes, as read makes it.
std::shared_ptr<ravik::Object> make(std::shared_ptr<ravik::JSONItem> const& json);

} // namespace PageDocument
