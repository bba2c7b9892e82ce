#pragma once

#include "ravik/core/Color.h"
#include "ravik/core/Object.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace ravik {
class DesktopSlider;
class Picture;
} // namespace ravik

class CTimer;

// One element of a page design: a rectangle of the page with a kind (type),
// a look, an optional binding to a live device value (device, driver,
// variable), an action, a movement or gradient and, for video elements, a
// stream. Plain data: every member is a property of the class, reached by
// name through the framework's introspection, and its name and type are
// part of the design-document format, also where no code reads the member.
//
// Geometry (left, top, width, height, moveMin, moveMax, radius) is in page
// pixels; borderWidth is a pen width; transparency a percentage (0 opaque,
// 100 invisible); colours carry an alpha where 0 is opaque.
class CPageElement : public ravik::Object {
    RAVIK_OBJECT
public:
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    QString type;
    std::int64_t textSize = 12;
    QString textValue = QStringLiteral("Text");
    QString user;
    QString driver;
    QString device;
    ravik::Color borderColor = ravik::Color::RGB(0, 0, 0);
    std::int64_t borderWidth = 1;
    std::int64_t layer = 0;
    QString textFont = QStringLiteral("Arial");
    QString name;
    QString backImageName;
    std::int64_t arcWidth = 10;
    std::int64_t arcHeight = 10;
    std::int64_t transparency = 0;
    // 0 left, 1 right, 2 centred; any other value shows no text.
    std::int64_t textAlignment = 0;
    QString action;
    QString actionParameters;
    std::int64_t valueMax = 100;
    std::int64_t valueMin = 0;
    QString moveDirection;
    QString variable;
    std::int64_t moveMax = 0;
    std::int64_t moveMin = 0;
    ravik::Color backColor = ravik::Color::RGB(255, 255, 255);
    ravik::Color foreColor = ravik::Color::RGB(0, 0, 0);
    bool textUnderLine = false;
    bool textItalic = false;
    std::int64_t rotation = 0;
    std::shared_ptr<ravik::Picture> backImage;
    bool textBold = false;
    double textWrap = 0.0;
    ravik::Color colorLow = ravik::Color::RGB(0, 0, 255);
    ravik::Color colorMid = ravik::Color::RGB(255, 255, 0);
    ravik::Color colorHigh = ravik::Color::RGB(255, 0, 0);
    QString gradient;
    std::shared_ptr<ravik::DesktopSlider> ctrlSlider;
    std::int64_t value = 0;
    bool flip = false;
    std::int64_t videoStyle = 0;
    double videoScale = 0.0;
    std::int64_t frameRate = 0;
    bool objectDetection = false;
    QString network = QStringLiteral("USB");
    QString videoURL;
    ravik::Color colorError = ravik::Color::RGB(255, 0, 0);
    std::shared_ptr<CTimer> errorTimeoutTimer;
    std::int64_t errorTimeout = 0;
    bool isError = false;
    bool toBuffer = false;
    std::int64_t radius = 20;
};
