#pragma once

#include "ravik/core/Object.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CLayer;
class CTransition;
namespace ravik {
class Picture;
}

// One frame of an LED animation: a stack of layers, drawn and merged from
// index 0 (at the back) to the last (at the front).
class CFrame : public ravik::Object {
    RAVIK_OBJECT
public:
    std::vector<std::shared_ptr<CLayer>> arrayLayers;
    // The page the frame and layout views drew last.
    std::shared_ptr<ravik::Picture> pictureFrame;
    QString name;
    std::shared_ptr<CTransition> transitionIn;
    std::shared_ptr<CTransition> transitionOut;
    bool visible = false;
    // Set to 0 whenever the canvas draws the frame.
    std::int64_t pixelCount = 0;

    // Appends a new layer named "Layer " and its index.
    virtual void Layer_Add();
    // Removes the layer at the index; OutOfBoundsException outside the list.
    virtual void Layer_Delete(std::int64_t index);
    // Gives the layer at the index a new empty grid (brightness 100); its
    // other fields, the saved grid among them, stay. OutOfBoundsException
    // outside the list.
    virtual void Layer_Clear(std::int64_t index);
    // The layer at the index; nullptr for -1 and past the end,
    // OutOfBoundsException below -1.
    virtual std::shared_ptr<CLayer> Layer_Get(std::int64_t index) const;
};
