/*
 * Describes the transition record to the run-time type system, with its two enumerations passed as
 * plain numbers, and sends Generate to the wipe step, which has an empty body.
 */
#include "designer/leddesign/CTransition.h"

#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CSequence.h"
#include "ravik/core/Introspection.h"

namespace {

// An enumeration property read and written as its 64-bit number.
template <class E>
ravik::PropertyInfo enumProperty(QString name, E CTransition::*member)
{
    // Both lambdas capture the member pointer by value, so they stay usable after this function
    // returns. The cast back to E checks no range: a 7 read for moveTo is kept and written out
    // again as 7.
    return ravik::property<CTransition, std::int64_t>(
        std::move(name), [member](CTransition const& t) { return std::int64_t(t.*member); },
        [member](CTransition& t, std::int64_t value) { t.*member = E(value); });
}

} // namespace

ravik::TypeInfo const& CTransition::StaticType()
{
    using ravik::property;
    // The two enumeration fields go through enumProperty, the others straight to property.
    static ravik::TypeInfo const info(
        QStringLiteral("CTransition"), &Object::StaticType(), ravik::makeFactory<CTransition>(),
        {enumProperty(QStringLiteral("transitionEffect"), &CTransition::transitionEffect),
         property(QStringLiteral("delay"), &CTransition::delay),
         property(QStringLiteral("frameSrc"), &CTransition::frameSrc),
         property(QStringLiteral("frameDest"), &CTransition::frameDest),
         property(QStringLiteral("arrayFrames"), &CTransition::arrayFrames),
         property(QStringLiteral("startRow"), &CTransition::startRow),
         property(QStringLiteral("startColumn"), &CTransition::startColumn),
         property(QStringLiteral("endColumn"), &CTransition::endColumn),
         property(QStringLiteral("endRow"), &CTransition::endRow),
         property(QStringLiteral("frameCount"), &CTransition::frameCount),
         enumProperty(QStringLiteral("moveTo"), &CTransition::moveTo)});
    return info;
}

void CTransition::Init(std::shared_ptr<CFrame> const&, std::shared_ptr<CFrame> const&)
{
}

void CTransition::Generate()
{
    // Any other value, including a number that names no enumerator, falls through and leaves the
    // record as it was.
    if (transitionEffect == transEffect::wipe)
        Do_Wipe();
}

void CTransition::Do_Wipe()
{
}
