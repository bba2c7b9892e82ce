/*
 * Gives sequences and their frames a run-time description, a factory plus named properties tied to
 * their fields, and finds a sequence frame by its name.
 */
#include "designer/leddesign/CSequence.h"

#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CTransition.h"
#include "designer/leddesign/ObjectList.h"
#include "ravik/core/Introspection.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Picture.h"

ravik::TypeInfo const& CSequenceFrame::StaticType()
{
    using ravik::property;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static ravik::TypeInfo const info(
        QStringLiteral("CSequenceFrame"), &Object::StaticType(), ravik::makeFactory<CSequenceFrame>(),
        {property(QStringLiteral("transitionIn"), &CSequenceFrame::transitionIn),
         property(QStringLiteral("transitionOut"), &CSequenceFrame::transitionOut),
         property(QStringLiteral("gridPixel"), &CSequenceFrame::gridPixel),
         property(QStringLiteral("name"), &CSequenceFrame::name),
         property(QStringLiteral("visible"), &CSequenceFrame::visible),
         property(QStringLiteral("pictureSequenceFrame"), &CSequenceFrame::pictureSequenceFrame)});
    return info;
}

ravik::TypeInfo const& CSequence::StaticType()
{
    using ravik::property;
    // The frame list, a vector of shared pointers, goes through ObjectList's property; the plain
    // fields use ravik's.
    static ravik::TypeInfo const info(
        QStringLiteral("CSequence"), &Object::StaticType(), ravik::makeFactory<CSequence>(),
        {ObjectList::property(QStringLiteral("arrayFrames"), &CSequence::arrayFrames),
         property(QStringLiteral("fps"), &CSequence::fps), property(QStringLiteral("name"), &CSequence::name),
         property(QStringLiteral("visible"), &CSequence::visible)});
    return info;
}

std::int64_t CSequence::Frame_GetID(QString const& frameName) const
{
    // Among equal names the lowest index wins: with frames "A", "b" and "B", looking up "B" gives
    // 1. Entries are dereferenced without a check, so the list must hold no null.
    for (std::size_t i = 0; i < arrayFrames.size(); ++i) {
        if (ravik::same(arrayFrames[i]->name, frameName))
            return std::int64_t(i);
    }
    return -1;
}
