#pragma once

#include "ravik/core/Object.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CPage;

// One page design ("Display", "Mobile" or "Dashboard"): its pages, their
// common size in page pixels (width and height, the larger of the screen
// and the touch panel), the stamps of its last save and upload, and its
// install target. Plain data whose members are its properties, named as
// design documents name them.
class CPageProject : public ravik::Object {
    RAVIK_OBJECT
public:
    std::vector<std::shared_ptr<CPage>> pages;
    std::int64_t version = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    QString dateString;
    QString designerType;
    std::int64_t left = 0;
    std::int64_t top = 0;
    QString appName;
    std::int64_t appId = 0;
    bool allowPublic = false;
    std::int64_t widthTouch = 0;
    std::int64_t heightTouch = 0;
    QString macroDriver;
    QString macroDevice;
    // The touch driver; empty when the design has no touch panel.
    QString macroTouch;
    std::int64_t heightScreen = 0;
    std::int64_t widthScreen = 0;
};
