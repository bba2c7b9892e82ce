#include "designer/pagedesign/model/CPageProject.h"

#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/TypedList.h"

ravik::TypeInfo const& CPageProject::StaticType()
{
    using P = CPageProject;
    using ravik::property;
    static ravik::TypeInfo const info(
        QStringLiteral("CPageProject"), &Object::StaticType(), ravik::makeFactory<P>(),
        {property<P, std::shared_ptr<ravik::Array>>(
             QStringLiteral("pages"), [](P const& p) { return TypedList::toArray(p.pages); },
             [](P& p, std::shared_ptr<ravik::Array> a) {
                 p.pages = TypedList::fromArray<CPage>(a, QStringLiteral("pages"));
             }),
         property(QStringLiteral("version"), &P::version),
         property(QStringLiteral("width"), &P::width),
         property(QStringLiteral("height"), &P::height),
         property(QStringLiteral("dateString"), &P::dateString),
         property(QStringLiteral("designerType"), &P::designerType),
         property(QStringLiteral("left"), &P::left),
         property(QStringLiteral("top"), &P::top),
         property(QStringLiteral("appName"), &P::appName),
         property(QStringLiteral("appId"), &P::appId),
         property(QStringLiteral("allowPublic"), &P::allowPublic),
         property(QStringLiteral("widthTouch"), &P::widthTouch),
         property(QStringLiteral("heightTouch"), &P::heightTouch),
         property(QStringLiteral("macroDriver"), &P::macroDriver),
         property(QStringLiteral("macroDevice"), &P::macroDevice),
         property(QStringLiteral("macroTouch"), &P::macroTouch),
         property(QStringLiteral("heightScreen"), &P::heightScreen),
         property(QStringLiteral("widthScreen"), &P::widthScreen)});
    return info;
}
