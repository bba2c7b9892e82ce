#include "designer/pagedesign/model/PageDocument.h"

#include "designer/json/myJasonConverter.h"
#include "designer/pagedesign/model/PageModel.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/JSONItem.h"

namespace PageDocument {

QByteArray writeUtf8(std::shared_ptr<ravik::Object> const& object)
{
    RegisterPageModel();
    std::shared_ptr<ravik::JSONItem> const json = myJasonConverter().toJSONItem(object, QString());
    return json ? json->ToUtf8() : QByteArray();
}

QString write(std::shared_ptr<ravik::Object> const& object)
{
    return QString::fromUtf8(writeUtf8(object));
}

std::shared_ptr<ravik::JSONItem> parse(QString const& text)
{
    return std::make_shared<ravik::JSONItem>(text.trimmed());
}

std::shared_ptr<ravik::Object> make(std::shared_ptr<ravik::JSONItem> const& json)
{
    RegisterPageModel();
    return myJasonConverter().fromJSON(json);
}

std::shared_ptr<ravik::Object> read(QByteArray const& utf8)
{
    if (utf8.size() > MaxBytes)
        throw ravik::IOException(QStringLiteral("The text is larger than %1 MB").arg(MaxBytes >> 20));
    return make(parse(QString::fromUtf8(utf8)));
}

} // namespace PageDocument
