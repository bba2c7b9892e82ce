#include "designer/leddesign/LedPaintList.h"

#include "ravik/ui/Graphics.h"

#include <bit>

namespace {

// The places squares were drawn at, for the walk from the last item to the
// first: open addressing over a power-of-two table kept at most half full.
class SquarePlaces {
public:
    explicit SquarePlaces(std::size_t count)
        : slots_(std::bit_ceil(std::max<std::size_t>(16, count * 2)))
        , mask_(slots_.size() - 1)
    {
    }

    // True when the place was not held yet.
    bool insert(double x, double y)
    {
        std::size_t at = hash(x, y) & mask_;
        while (slots_[at].used) {
            if (slots_[at].x == x && slots_[at].y == y)
                return false;
            at = (at + 1) & mask_;
        }
        slots_[at] = {x, y, true};
        return true;
    }

    bool contains(double x, double y) const
    {
        std::size_t at = hash(x, y) & mask_;
        while (slots_[at].used) {
            if (slots_[at].x == x && slots_[at].y == y)
                return true;
            at = (at + 1) & mask_;
        }
        return false;
    }

private:
    struct Slot {
        double x = 0;
        double y = 0;
        bool used = false;
    };

    static std::size_t hash(double x, double y)
    {
        std::uint64_t const h = std::bit_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull
            ^ std::bit_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
        return std::size_t(h ^ (h >> 29));
    }

    std::vector<Slot> slots_;
    std::size_t mask_;
};

} // namespace

void LedPaintList::square(std::int64_t left, std::int64_t top, ravik::Color colour)
{
    items_.push_back({Kind::Square, false, colour, double(left), double(top)});
}

void LedPaintList::label(QString text, double x, double y)
{
    labels_.push_back(std::move(text));
    items_.push_back({Kind::Label, false, ravik::Color(0xFFFFFF), x, y, labels_.size() - 1});
}

void LedPaintList::marker(std::int64_t left, std::int64_t top)
{
    items_.push_back({Kind::Marker, false, ravik::Color(MarkerColor), double(left), double(top)});
}

void LedPaintList::markCovered()
{
    SquarePlaces opaque(items_.size());
    for (auto item = items_.rbegin(); item != items_.rend(); ++item) {
        if (item->kind != Kind::Square)
            continue;
        if (opaque.contains(item->x, item->y))
            item->covered = true;
        else if (item->colour.Alpha() == 0)
            opaque.insert(item->x, item->y);
    }
}

void LedPaintList::draw(ravik::Graphics& g)
{
    markCovered();
    double const side = double(size_);
    for (Item const& item : items_) {
        switch (item.kind) {
        case Kind::Square:
            if (!item.covered) {
                g.DrawingColor(item.colour);
                g.FillRectangle(item.x, item.y, side, side);
            }
            break;
        case Kind::Label:
            g.DrawingColor(item.colour);
            g.DrawText(labels_[item.text], item.x, item.y);
            break;
        case Kind::Marker:
            g.PenSize(2);
            g.DrawingColor(item.colour);
            g.DrawRectangle(item.x - 1, item.y - 1, side + 2, side + 2);
            g.PenSize(1);
            break;
        }
    }
    items_.clear();
    labels_.clear();
}
