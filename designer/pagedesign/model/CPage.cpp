#include "designer/pagedesign/model/CPage.h"

#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/TypedList.h"
#include "ravik/ui/Picture.h"

ravik::TypeInfo const& CPage::StaticType()
{
    using ravik::property;
    static ravik::TypeInfo const info(
        QStringLiteral("CPage"), &Object::StaticType(), ravik::makeFactory<CPage>(),
        {property<CPage, std::shared_ptr<ravik::Array>>(
             QStringLiteral("arrayElements"), [](CPage const& p) { return TypedList::toArray(p.arrayElements); },
             [](CPage& p, std::shared_ptr<ravik::Array> a) {
                 p.arrayElements = TypedList::fromArray<CPageElement>(a, QStringLiteral("arrayElements"));
             }),
         property(QStringLiteral("backColor"), &CPage::backColor),
         property(QStringLiteral("name"), &CPage::name),
         property(QStringLiteral("backImage"), &CPage::backImage),
         property(QStringLiteral("borderColor"), &CPage::borderColor),
         property(QStringLiteral("borderWidth"), &CPage::borderWidth),
         property(QStringLiteral("transparency"), &CPage::transparency),
         property(QStringLiteral("backImageName"), &CPage::backImageName),
         property(QStringLiteral("fitBgImage"), &CPage::fitBgImage)});
    return info;
}
