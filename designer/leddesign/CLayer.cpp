/*
 * Registers the layer's properties by name, gives each new layer an empty grid, and duplicates a
 * layer for reuse under a new name.
 */
#include "designer/leddesign/CLayer.h"

#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CTransition.h"
#include "ravik/core/Introspection.h"
#include "ravik/ui/Picture.h"

ravik::TypeInfo const& CLayer::StaticType()
{
    using ravik::property;
    static ravik::TypeInfo const info(
        QStringLiteral("CLayer"), &Object::StaticType(), ravik::makeFactory<CLayer>(),
        {property(QStringLiteral("gridPixel"), &CLayer::gridPixel), property(QStringLiteral("height"), &CLayer::height),
         property(QStringLiteral("width"), &CLayer::width), property(QStringLiteral("left"), &CLayer::left),
         property(QStringLiteral("top"), &CLayer::top), property(QStringLiteral("visible"), &CLayer::visible),
         property(QStringLiteral("name"), &CLayer::name),
         property(QStringLiteral("transitionDuration"), &CLayer::transitionDuration),
         property(QStringLiteral("transitionIn"), &CLayer::transitionIn),
         property(QStringLiteral("transitionInOut"), &CLayer::transitionInOut),
         property(QStringLiteral("pictureLayer"), &CLayer::pictureLayer),
         property(QStringLiteral("gridPixelSaved"), &CLayer::gridPixelSaved)});
    return info;
}

CLayer::CLayer()
    : gridPixel(std::make_shared<CGrid>())
{
}

void CLayer::LayerRectangle(std::int64_t&, std::int64_t&, std::int64_t&, std::int64_t&)
{
}

std::shared_ptr<CLayer> CLayer::Clone() const
{
    auto copy = std::make_shared<CLayer>();
    // A layer without a grid still yields a copy with one, because the constructor has already put
    // an empty grid there.
    if (gridPixel)
        copy->gridPixel = gridPixel->CloneGrid();
    copy->height = height;
    copy->left = left;
    copy->top = top;
    copy->transitionDuration = transitionDuration;
    copy->width = width;
    // The suffix is added on each copy, so a copy of "Sky copy" is named "Sky copy copy".
    copy->name = name + QStringLiteral(" copy");
    // Only the pointers are copied for transitions, so changing a transition through one layer
    // shows in the other, whereas painting on the copy's grid leaves this layer alone.
    copy->transitionIn = transitionIn;
    copy->transitionInOut = transitionInOut;
    copy->visible = true;
    return copy;
}
