// The LED strip pane's ring layout: where each LED lies on the ring, its
// drawing, and which LED a click hits.
#include "designer/panes/Ctrl_WS2812.h"

#include "designer/ui/DesktopColorPickerTag.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

std::vector<Ctrl_WS2812::RingSpot> Ctrl_WS2812::RingSpots(int width, int height)
{
    // The circles take the size the grid would give its squares.
    CalculateGrid(width, height);
    int const centreX = width / 2;
    int const centreY = height / 2;
    int const radius = (std::min(width, height) - pixelSize - spacer) / 2;
    int const half = pixelSize / 2;
    bool const hasCentre = centerLed >= 0 && centerLed < ledCount;
    int const onRing = hasCentre ? ledCount - 1 : ledCount;
    std::vector<RingSpot> spots;
    spots.reserve(std::size_t(ledCount));
    if (hasCentre)
        spots.push_back({centerLed, centreX - half, centreY - half});
    int position = 0;
    for (int led = 0; led < ledCount; ++led) {
        if (hasCentre && led == centerLed)
            continue;
        // Position 0 at the top, the numbers running clockwise.
        double const angle = position * 2 * Pi() / onRing - Pi() / 2;
        int const x = int(centreX + std::cos(angle) * radius);
        int const y = int(centreY + std::sin(angle) * radius);
        spots.push_back({led, x - half, y - half});
        ++position;
    }
    return spots;
}

ravik::Color Ctrl_WS2812::GetRandomColor()
{
    auto component = [] { return int(QRandomGenerator::global()->generateDouble() * 255); };
    int const red = component();
    int const green = component();
    int const blue = component();
    return ravik::Color::RGB(red, green, blue);
}

void Ctrl_WS2812::DrawCircular(ravik::Graphics& g, int width, int height)
{
    std::vector<RingSpot> const spots = RingSpots(width, height);
    if (width <= 0 || height <= 0 || pixelSize <= 0)
        return;
    // As the grid: every circle onto one picture with one painter.
    QImage ring(width, height, QImage::Format_ARGB32_Premultiplied);
    ring.fill(Qt::transparent);
    {
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (RingSpot const& spot : spots) {
            // A colour the device has not reported shows as such.
            ravik::Color const colour =
                std::size_t(spot.led) < colors.size() ? colors[std::size_t(spot.led)] : GetRandomColor();
            painter.setBrush(colour.toQColor());
            painter.drawEllipse(spot.left, spot.top, pixelSize, pixelSize);
        }
    }
    g.DrawPicture(ravik::Picture(std::move(ring)), 0, 0);
}

int Ctrl_WS2812::LedAtCircular(int x, int y)
{
    std::vector<RingSpot> const spots = RingSpots(pane()->Width(), pane()->Height());
    double const radius = pixelSize / 2.0;
    for (auto spot = spots.rbegin(); spot != spots.rend(); ++spot) {
        double const dx = x - (spot->left + radius);
        double const dy = y - (spot->top + radius);
        if (dx * dx + dy * dy <= radius * radius)
            return spot->led;
    }
    return -1;
}

void Ctrl_WS2812::ClickCircular(int x, int y)
{
    pickColour(LedAtCircular(x, y));
}
