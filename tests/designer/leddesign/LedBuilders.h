#pragma once

// Small worlds for the LED model and canvas tests: cells at the default
// geometry, initialised projects, the device form as readable text, pixel
// probes and a count of system alerts.

#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CLayer.h"
#include "designer/leddesign/CNeoProject.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/Beep.h"
#include "ravik/ui/Picture.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

namespace ledtest {

// An opaque colour from 0xRRGGBB.
inline ravik::Color rgb(std::uint32_t value)
{
    return ravik::Color(value & 0xFFFFFF);
}

// A cell placed as the default layout places row and column (margins 10,
// step 22).
inline std::shared_ptr<CCell> cell(std::int64_t row, std::int64_t column, std::int64_t ledID, std::uint32_t colour = 0)
{
    auto c = std::make_shared<CCell>();
    c->row = row;
    c->column = column;
    c->ledID = ledID;
    c->left = 10 + 22 * column;
    c->top = 10 + 22 * row;
    c->enabled = true;
    c->ledColor = rgb(colour);
    return c;
}

inline std::shared_ptr<CNeoProject> project(std::int64_t rows, std::int64_t columns, std::int64_t direction = 0)
{
    auto p = std::make_shared<CNeoProject>();
    p->countDirection = direction;
    p->Init(rows, columns);
    return p;
}

inline CLayer& layerOf(CNeoProject& p, std::int64_t frame, std::int64_t layer)
{
    return *p.arrayFrames.at(size_t(frame))->arrayLayers.at(size_t(layer));
}

// The device form as "RRGGBB=numbers" entries in key order.
inline QStringList entries(ravik::Dictionary const& form)
{
    QStringList out;
    for (ravik::Variant const& key : form.Keys())
        out << QStringLiteral("%1=%2")
                   .arg(key.ColorValue().Value() & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                   .arg(form.Value(key).StringValue())
                   .toUpper();
    return out;
}

// A pixel as 0xAARRGGBB in Qt's sense (alpha 0xFF opaque), so that
// transparent pixels read 0.
// A change map: under each colour 0xAARRGGBB its LED numbers as the text
// given.
inline std::shared_ptr<ravik::Dictionary> changes(
    std::initializer_list<std::pair<std::uint32_t, char const*>> entries)
{
    auto map = std::make_shared<ravik::Dictionary>();
    for (auto const& [colour, leds] : entries)
        map->Value(ravik::Variant(ravik::Color(colour)), QString::fromLatin1(leds));
    return map;
}

inline std::uint32_t argb(ravik::Picture const& picture, int x, int y)
{
    return picture.image().pixel(x, y);
}

// Counts system alerts for the object's lifetime instead of sounding them.
class BeepCount {
public:
    BeepCount() { ravik::SetBeepHook([this] { ++count_; }); }
    ~BeepCount() { ravik::SetBeepHook({}); }
    BeepCount(BeepCount const&) = delete;
    BeepCount& operator=(BeepCount const&) = delete;
    int count() const { return count_; }

private:
    int count_ = 0;
};

} // namespace ledtest
