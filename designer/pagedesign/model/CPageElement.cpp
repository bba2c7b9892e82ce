#include "designer/pagedesign/model/CPageElement.h"

#include "designer/pagedesign/model/CTimer.h"
#include "ravik/core/Introspection.h"
#include "ravik/ui/DesktopSlider.h"
#include "ravik/ui/Picture.h"

ravik::TypeInfo const& CPageElement::StaticType()
{
    using E = CPageElement;
    using ravik::property;
    // The order is the class table's, which the converter and the inspector
    // meet the properties in.
    static ravik::TypeInfo const info(
        QStringLiteral("CPageElement"), &Object::StaticType(), ravik::makeFactory<E>(),
        {property(QStringLiteral("left"), &E::left),
         property(QStringLiteral("top"), &E::top),
         property(QStringLiteral("width"), &E::width),
         property(QStringLiteral("height"), &E::height),
         property(QStringLiteral("type"), &E::type),
         property(QStringLiteral("textSize"), &E::textSize),
         property(QStringLiteral("textValue"), &E::textValue),
         property(QStringLiteral("user"), &E::user),
         property(QStringLiteral("driver"), &E::driver),
         property(QStringLiteral("device"), &E::device),
         property(QStringLiteral("borderColor"), &E::borderColor),
         property(QStringLiteral("borderWidth"), &E::borderWidth),
         property(QStringLiteral("layer"), &E::layer),
         property(QStringLiteral("textFont"), &E::textFont),
         property(QStringLiteral("name"), &E::name),
         property(QStringLiteral("backImageName"), &E::backImageName),
         property(QStringLiteral("arcWidth"), &E::arcWidth),
         property(QStringLiteral("arcHeight"), &E::arcHeight),
         property(QStringLiteral("transparency"), &E::transparency),
         property(QStringLiteral("textAlignment"), &E::textAlignment),
         property(QStringLiteral("action"), &E::action),
         property(QStringLiteral("actionParameters"), &E::actionParameters),
         property(QStringLiteral("valueMax"), &E::valueMax),
         property(QStringLiteral("valueMin"), &E::valueMin),
         property(QStringLiteral("moveDirection"), &E::moveDirection),
         property(QStringLiteral("variable"), &E::variable),
         property(QStringLiteral("moveMax"), &E::moveMax),
         property(QStringLiteral("moveMin"), &E::moveMin),
         property(QStringLiteral("backColor"), &E::backColor),
         property(QStringLiteral("foreColor"), &E::foreColor),
         property(QStringLiteral("textUnderLine"), &E::textUnderLine),
         property(QStringLiteral("textItalic"), &E::textItalic),
         property(QStringLiteral("rotation"), &E::rotation),
         property(QStringLiteral("backImage"), &E::backImage),
         property(QStringLiteral("textBold"), &E::textBold),
         property(QStringLiteral("textWrap"), &E::textWrap),
         property(QStringLiteral("colorLow"), &E::colorLow),
         property(QStringLiteral("colorMid"), &E::colorMid),
         property(QStringLiteral("colorHigh"), &E::colorHigh),
         property(QStringLiteral("gradient"), &E::gradient),
         property(QStringLiteral("ctrlSlider"), &E::ctrlSlider),
         property(QStringLiteral("value"), &E::value),
         property(QStringLiteral("flip"), &E::flip),
         property(QStringLiteral("videoStyle"), &E::videoStyle),
         property(QStringLiteral("videoScale"), &E::videoScale),
         property(QStringLiteral("frameRate"), &E::frameRate),
         property(QStringLiteral("objectDetection"), &E::objectDetection),
         property(QStringLiteral("network"), &E::network),
         property(QStringLiteral("videoURL"), &E::videoURL),
         property(QStringLiteral("colorError"), &E::colorError),
         property(QStringLiteral("errorTimeoutTimer"), &E::errorTimeoutTimer),
         property(QStringLiteral("errorTimeout"), &E::errorTimeout),
         property(QStringLiteral("isError"), &E::isError),
         property(QStringLiteral("toBuffer"), &E::toBuffer),
         property(QStringLiteral("radius"), &E::radius)});
    return info;
}
