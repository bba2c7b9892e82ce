#pragma once

#include "ravik/core/Color.h"
#include "ravik/core/Object.h"

#include <cstdint>
#include <memory>

namespace ravik {
class Picture;
}

// One position of an LED matrix: which LED of the strip sits there, where its
// square is drawn, whether an LED is there at all and the colour it shows.
// The class and property names are stored in LED design documents.
class CCell : public ravik::Object {
    RAVIK_OBJECT
public:
    std::int64_t ledID = 0;
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t row = 0;
    std::int64_t column = 0;
    bool enabled = false;
    ravik::Color ledColor;
    // Marks a position without an LED on the canvas's layout copy; no view
    // draws it.
    std::shared_ptr<ravik::Picture> image;

    // A new cell with the same fields except the picture, which the copy
    // does not get.
    virtual std::shared_ptr<CCell> Clone() const;
};
