// Frames and their layers: names, look-ups, clearing, deleting and copying
// a layer.
#include "tests/designer/leddesign/LedBuilders.h"

#include "designer/leddesign/CTransition.h"
#include "ravik/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace ledtest;

TEST(LedModelLayerTest, LayersAreNamedByTheirIndexAndFoundByIt)
{
    CFrame frame;
    EXPECT_FALSE(frame.visible);
    EXPECT_EQ(frame.Layer_Get(-1), nullptr);
    EXPECT_EQ(frame.Layer_Get(0), nullptr);
    for (int i = 0; i < 3; ++i)
        frame.Layer_Add();
    // Removing index 0 leaves "Layer 1" and "Layer 2" with their names unchanged. The next layer
    // is named after its index, 2, so "Layer 2" appears twice and a name does not identify a
    // layer.
    frame.Layer_Delete(0);
    frame.Layer_Add();
    QStringList names;
    for (auto const& layer : frame.arrayLayers) {
        names << layer->name;
        EXPECT_TRUE(layer->visible);
        ASSERT_TRUE(layer->gridPixel);
        EXPECT_EQ(layer->gridPixel->brightness, 100);
    }
    EXPECT_EQ(names, QStringList({"Layer 1", "Layer 2", "Layer 2"}));
    EXPECT_EQ(frame.Layer_Get(2), frame.arrayLayers[2]);
    EXPECT_EQ(frame.Layer_Get(3), nullptr);

    // Layer_Get takes -1 as no layer and answers null, as it does for an index past the end; -2
    // throws. Layer_Delete and Layer_Clear are stricter and refuse -1 and 3 alike.
    EXPECT_THROW(frame.Layer_Get(-2), ravik::OutOfBoundsException);
    for (std::int64_t bad : {-1, 3}) {
        EXPECT_THROW(frame.Layer_Delete(bad), ravik::OutOfBoundsException) << bad;
        EXPECT_THROW(frame.Layer_Clear(bad), ravik::OutOfBoundsException) << bad;
    }
    EXPECT_EQ(frame.arrayLayers.size(), 3u);
}

TEST(LedModelLayerTest, ClearingGivesANewGridAndKeepsTheSavedOne)
{
    CFrame frame;
    frame.Layer_Add();
    // The reference is read again after Layer_Clear, which relies on the clearing replacing the
    // grid inside the layer and not the layer object.
    CLayer& layer = *frame.arrayLayers[0];
    layer.gridPixel->brightness = 40;
    layer.gridPixel->Cell(cell(0, 0, 0, 0xFF0000));
    layer.gridPixelSaved = layer.gridPixel->CloneGrid();
    // Holding the old grid keeps it alive, so the new one cannot be created at the same address
    // and the comparison of pointers means something.
    auto const old = layer.gridPixel;
    frame.Layer_Clear(0);
    EXPECT_NE(layer.gridPixel, old);
    EXPECT_EQ(layer.gridPixel->PixelCount(), 0);
    // The brightness of 40 goes with the old grid; the new one starts at 100.
    EXPECT_EQ(layer.gridPixel->brightness, 100);
    EXPECT_EQ(layer.gridPixelSaved->PixelCount(), 1);
    EXPECT_EQ(layer.name, "Layer 0");
}

TEST(LedModelLayerTest, ACloneCopiesTheCellsAndSharesTheTransitions)
{
    CLayer source;
    source.name = QStringLiteral("Layer 2");
    // The source is hidden on purpose: the copy comes out visible whatever the source was.
    source.visible = false;
    source.left = 1;
    source.top = 2;
    source.width = 3;
    source.height = 4;
    source.transitionDuration = 250;
    source.transitionIn = std::make_shared<CTransition>();
    source.transitionInOut = std::make_shared<CTransition>();
    source.pictureLayer = std::make_shared<ravik::Picture>(2, 2);
    // The picture and the saved grid are filled in so that their absence in the copy is a result
    // of Clone.
    source.gridPixelSaved = std::make_shared<CGrid>();
    source.gridPixel->brightness = 60;
    source.gridPixel->Cell(cell(1, 1, 9, 0x00FF00));

    std::shared_ptr<CLayer> const copy = source.Clone();
    EXPECT_EQ(copy->name, "Layer 2 copy");
    // The suffix is added on every copy without a look at the name, so copies of copies grow
    // longer names.
    EXPECT_EQ(copy->Clone()->name, "Layer 2 copy copy");
    EXPECT_TRUE(copy->visible);
    EXPECT_EQ(std::tuple(copy->left, copy->top, copy->width, copy->height, copy->transitionDuration),
              std::tuple(1, 2, 3, 4, 250));
    EXPECT_EQ(copy->pictureLayer, nullptr);
    EXPECT_EQ(copy->gridPixelSaved, nullptr);
    EXPECT_EQ(copy->gridPixel->brightness, 60);

    // Recolouring the copy's cell must leave the source green, because cells are copied.
    copy->gridPixel->Cell(1, 1)->ledColor = rgb(0xFFFFFF);
    EXPECT_EQ(source.gridPixel->Cell(1, 1)->ledColor, rgb(0x00FF00));
    // The transition, by contrast, is one object held by both layers: a delay written through the
    // copy is read back through the source.
    copy->transitionIn->delay = 7;
    EXPECT_EQ(source.transitionIn->delay, 7);
    EXPECT_EQ(copy->transitionInOut, source.transitionInOut);

    std::int64_t l = 5, t = 6, w = 7, h = 8;
    source.LayerRectangle(l, t, w, h);
    EXPECT_EQ(std::tuple(l, t, w, h), std::tuple(5, 6, 7, 8));
}
