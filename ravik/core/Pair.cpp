/*
 * Builds Pair's run-time type once, without the factory that Point passes.
 */
#include "ravik/core/Pair.h"

#include "ravik/core/Introspection.h"

namespace ravik {

TypeInfo const& Pair::StaticType()
{
    static TypeInfo const info(QStringLiteral("Pair"), &Object::StaticType(), nullptr);
    return info;
}

} // namespace ravik
