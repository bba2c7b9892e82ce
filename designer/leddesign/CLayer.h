#pragma once

#include "ravik/core/Object.h"

#include <QString>

#include <cstdint>
#include <memory>

class CGrid;
class CTransition;
namespace ravik {
class Picture;
}

// One layer of a frame: the cells painted on it, a saved copy of them, a
// rectangle and its transitions.
class CLayer : public ravik::Object {
    RAVIK_OBJECT
public:
    // Every layer starts with a new empty grid.
    CLayer();

    std::shared_ptr<CGrid> gridPixel;
    std::int64_t height = 0;
    std::int64_t width = 0;
    std::int64_t left = 0;
    std::int64_t top = 0;
    bool visible = true;
    QString name;
    std::int64_t transitionDuration = 0;
    std::shared_ptr<CTransition> transitionIn;
    std::shared_ptr<CTransition> transitionInOut;
    // The page the layer view drew last.
    std::shared_ptr<ravik::Picture> pictureLayer;
    // A deep copy of the painted cells kept by the designer's save command
    // for a layer.
    std::shared_ptr<CGrid> gridPixelSaved;

    // Reads and writes none of its arguments.
    virtual void LayerRectangle(std::int64_t& left, std::int64_t& top, std::int64_t& width, std::int64_t& height);
    // A visible copy named "<name> copy" with a deep copy of the painted
    // cells, the same rectangle and duration and the same (shared)
    // transitions; no picture and no saved grid.
    virtual std::shared_ptr<CLayer> Clone() const;
};
