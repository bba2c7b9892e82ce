/*
 * Describes the cell class to the framework and copies single cells. The property table decides
 * which fields a document stores, and Clone lists its fields separately, so a new field has to be
 * considered in both places.
 */
#include "designer/leddesign/CCell.h"

#include "ravik/core/Introspection.h"
#include "ravik/ui/Picture.h"

ravik::TypeInfo const& CCell::StaticType()
{
    using ravik::property;
    // Built once, on the first call; later calls return the same object, so its address can be
    // kept.
    static ravik::TypeInfo const info(
        QStringLiteral("CCell"), &Object::StaticType(), ravik::makeFactory<CCell>(),
        {property(QStringLiteral("ledID"), &CCell::ledID), property(QStringLiteral("left"), &CCell::left),
         property(QStringLiteral("top"), &CCell::top), property(QStringLiteral("row"), &CCell::row),
         property(QStringLiteral("column"), &CCell::column), property(QStringLiteral("enabled"), &CCell::enabled),
         property(QStringLiteral("ledColor"), &CCell::ledColor), property(QStringLiteral("image"), &CCell::image)});
    return info;
}

std::shared_ptr<CCell> CCell::Clone() const
{
    // The picture pointer of the copy stays null. A subclass that does not override this is copied
    // as a plain CCell.
    auto copy = std::make_shared<CCell>();
    copy->ledID = ledID;
    copy->left = left;
    copy->top = top;
    copy->row = row;
    copy->column = column;
    copy->enabled = enabled;
    copy->ledColor = ledColor;
    return copy;
}
