#pragma once

#include "ravik/core/Color.h"
#include "ravik/core/Object.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace ravik {
class Picture;
} // namespace ravik

class CPageElement;

// One page of a page design. Plain data whose members are its properties,
// named as design documents name them. The element list is the drawing
// order: index 0 is drawn first, the last element on top.
class CPage : public ravik::Object {
    RAVIK_OBJECT
public:
    std::vector<std::shared_ptr<CPageElement>> arrayElements;
    ravik::Color backColor = ravik::Color::RGB(255, 255, 255);
    // Unique within a design only where the page designer enforces it.
    QString name;
    std::shared_ptr<ravik::Picture> backImage;
    ravik::Color borderColor = ravik::Color::RGB(0, 0, 0);
    // Pen width of the page frame; 0 draws none.
    std::int64_t borderWidth = 0;
    // Per cent, 0 opaque to 100 invisible, for the whole page picture.
    std::int64_t transparency = 0;
    QString backImageName;
    // True draws the background picture itself stretched over the page,
    // false a copy first reduced to fit it.
    bool fitBgImage = false;
};
