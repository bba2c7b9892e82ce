/*
 * Describes Point at run time, with a factory and with X and Y as properties found by name.
 */
#include "ravik/core/Point.h"

#include "ravik/core/Introspection.h"

namespace ravik {

TypeInfo const& Point::StaticType()
{
    static TypeInfo const info(QStringLiteral("Ravik.Point"), &Object::StaticType(), makeFactory<Point>(),
                               {property(QStringLiteral("X"), &Point::X), property(QStringLiteral("Y"), &Point::Y)});
    return info;
}

} // namespace ravik
