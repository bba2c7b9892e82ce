#pragma once

#include "ravik/core/Color.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace ravik {
class Graphics;
}

// What one LED page shows, in the order it is drawn: squares of one size,
// LED number labels and selection markers. Drawn at once at the end, a
// square that a later opaque square at the same place covers whole is left
// out; that changes no pixel, and spares most of the fills of a stack of
// painted layers over the layout.
class LedPaintList {
public:
    // Markers: the outline of the square grown by 1 on each side, 2 wide.
    static constexpr std::uint32_t MarkerColor = 0x00A8FF;

    explicit LedPaintList(std::int64_t squareSize) : size_(squareSize) {}

    void square(std::int64_t left, std::int64_t top, ravik::Color colour);
    // A text with its left edge at x and its baseline at y, in white.
    void label(QString text, double x, double y);
    void marker(std::int64_t left, std::int64_t top);

    // Draws everything, then leaves the pen at width 1.
    void draw(ravik::Graphics& g);

private:
    enum class Kind : std::uint8_t { Square, Label, Marker };
    struct Item {
        Kind kind;
        bool covered = false;
        ravik::Color colour;
        double x;
        double y;
        // Index into labels_ for a label.
        std::size_t text = 0;
    };

    void markCovered();

    std::int64_t size_;
    std::vector<Item> items_;
    std::vector<QString> labels_;
};
