/*
 * Adds pictures and a registry of design classes to the JSON converter by answering its three
 * events. On reading, a record's class name first yields an object through requestObjectByName,
 * and for a picture customFromJSON then replaces that object with the decoded one. The registry is
 * shared by all converters, while the pixel count belongs to one converter.
 */
#include "designer/json/myJasonConverter.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Picture.h"

#include <QHash>

namespace {

QHash<QString, ravik::TypeInfo const*>& designClasses()
{
    static QHash<QString, ravik::TypeInfo const*> classes;
    return classes;
}

} // namespace

void myJasonConverter::RegisterDesignClass(ravik::TypeInfo const& type)
{
    // The map keeps the address, not a copy, so the type description must outlive every later
    // read. Registering the same name again replaces the earlier entry.
    designClasses().insert(ravik::caseKey(type.FullName()), &type);
}

std::shared_ptr<ravik::Object> myJasonConverter::requestObjectByName(QString const& name)
{
    // A stand-in that only tells the picture decoding what the record is; the
    // decoded picture takes its place.
    if (ravik::same(name, QStringLiteral("Picture")))
        return std::make_shared<ravik::Picture>(10, 10);
    // A lookup with value() adds no entry for an unknown name.
    ravik::TypeInfo const* type = designClasses().value(ravik::caseKey(name), nullptr);
    return type ? type->CreateInstance() : nullptr;
}

std::shared_ptr<ravik::JSONItem> myJasonConverter::customToJSON(std::shared_ptr<ravik::Object> const& obj)
{
    auto const* picture = dynamic_cast<ravik::Picture const*>(obj.get());
    if (!picture)
        return nullptr;
    auto custom = std::make_shared<ravik::JSONItem>();
    // The item has to be an empty one and not nullptr, which would ask for the generic form.
    if (!allowImages)
        return custom;
    custom->Value(QStringLiteral("rgb"), QString::fromLatin1(picture->GetData(QStringLiteral("PNG")).toBase64()));
    custom->Value(QStringLiteral("width"), std::int64_t(picture->Width()));
    custom->Value(QStringLiteral("height"), std::int64_t(picture->Height()));
    return custom;
}

std::shared_ptr<ravik::Object> myJasonConverter::customFromJSON(std::shared_ptr<ravik::Object> const& obj,
                                                                std::shared_ptr<ravik::JSONItem> const& json)
{
    // A record without "rgb" is what allowImages = false writes.
    if (!dynamic_cast<ravik::Picture const*>(obj.get()) || !json->HasKey(QStringLiteral("rgb")))
        return nullptr;
    // The size members are not trusted: the picture has the size of its data.
    auto const decoded = QByteArray::fromBase64Encoding(json->Value(QStringLiteral("rgb")).StringValue().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw ravik::UnsupportedFormatException(QStringLiteral("A picture of the document is not Base64 data"));
    std::shared_ptr<ravik::Picture> picture = ravik::Picture::FromData(*decoded);
    if (!picture)
        throw ravik::UnsupportedFormatException(QStringLiteral("A picture of the document is no readable image, or too large"));
    // The sum is kept in 64 bits and runs on over all documents this converter reads. Four
    // pictures of 4096 x 4096 reach the limit of 67108864 exactly and pass; one more pixel fails.
    decodedPixels_ += qint64(picture->Width()) * picture->Height();
    if (decodedPixels_ > MaxDecodedPixels)
        throw ravik::UnsupportedFormatException(QStringLiteral("The pictures of the document are too large together"));
    return picture;
}
