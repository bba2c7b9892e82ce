#include "designer/pagedesign/model/PageDocument.h"

#include "designer/json/myJasonConverter.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/JSONItem.h"

namespace PageDocument {

QString write(std::shared_ptr<ravik::Object> const& object)
{
    std::shared_ptr<ravik::JSONItem> const json = myJasonConverter().toJSONItem(object, QString());
    return json ? json->ToString() : QString();
}

std::shared_ptr<ravik::Object> read(QByteArray const& utf8)
{
    if (utf8.size() > MaxBytes)
        throw ravik::IOException(QStringLiteral("The text is larger than %1 MB").arg(MaxBytes >> 20));
    auto const json = std::make_shared<ravik::JSONItem>(QString::fromUtf8(utf8));
    return myJasonConverter().fromJSON(json);
}

} // namespace PageDocument
