/*
 * Describes the frame class to the framework and edits its stack of layers by index. A layer's
 * place in the list is its identity here, so adding, deleting and clearing work on positions and
 * not on names.
 */
#include "designer/leddesign/CFrame.h"

#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CLayer.h"
#include "designer/leddesign/CTransition.h"
#include "designer/leddesign/ObjectList.h"
#include "ravik/core/Introspection.h"
#include "ravik/ui/Picture.h"

ravik::TypeInfo const& CFrame::StaticType()
{
    using ravik::property;
    static ravik::TypeInfo const info(
        QStringLiteral("CFrame"), &Object::StaticType(), ravik::makeFactory<CFrame>(),
        {ObjectList::property(QStringLiteral("arrayLayers"), &CFrame::arrayLayers),
         property(QStringLiteral("pictureFrame"), &CFrame::pictureFrame), property(QStringLiteral("name"), &CFrame::name),
         property(QStringLiteral("transitionIn"), &CFrame::transitionIn),
         property(QStringLiteral("transitionOut"), &CFrame::transitionOut),
         property(QStringLiteral("visible"), &CFrame::visible),
         property(QStringLiteral("pixelCount"), &CFrame::pixelCount)});
    return info;
}

void CFrame::Layer_Add()
{
    auto layer = std::make_shared<CLayer>();
    arrayLayers.push_back(layer);
    // The size is read after the append, so the number is the new layer's index: the third layer
    // becomes "Layer 2". The name does not follow when a deletion moves the layer.
    layer->name = QStringLiteral("Layer %1").arg(arrayLayers.size() - 1);
}

void CFrame::Layer_Delete(std::int64_t index)
{
    // Checked first, as erasing outside the vector is undefined behaviour. Later layers move down
    // by one, so indexes held elsewhere past this one then mean other layers.
    ObjectList::checkIndex(arrayLayers, index);
    arrayLayers.erase(arrayLayers.begin() + index);
}

void CFrame::Layer_Clear(std::int64_t index)
{
    ObjectList::checkIndex(arrayLayers, index);
    // The grid is replaced, not emptied, so whoever still holds the old grid keeps its cells.
    arrayLayers[size_t(index)]->gridPixel = std::make_shared<CGrid>();
}

std::shared_ptr<CLayer> CFrame::Layer_Get(std::int64_t index) const
{
    return ObjectList::elementOrNone(arrayLayers, index);
}
