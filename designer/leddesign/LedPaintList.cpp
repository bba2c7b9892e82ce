/*
 * Collects one page of LED squares, labels and markers and paints it in reverse, so what was given
 * first ends up on top. begin sets the square size and clears the records of covered places, which
 * the square methods consult before an item is stored. draw empties the items but leaves those
 * records, so the next page has to start with begin. Worked-out colours in shown_ outlive both.
 */
#include "designer/leddesign/LedPaintList.h"

#include "designer/core/ColorHSB.h"
#include "ravik/ui/Graphics.h"

#include <algorithm>

void LedPaintList::begin(std::int64_t squareSize, Lattice lattice)
{
    size_ = squareSize;
    lattice_ = lattice;
    // The spans are tested by division, so a huge step cannot overflow a product; the counts are
    // known to be above zero by then. With 100 columns the step may be up to 327. A lattice that
    // fails leaves the tables empty, and covered then sends its squares to coveredOffLattice.
    onLattice_ = lattice.step > 0 && lattice.columns > 0 && lattice.rows > 0 && lattice.columns <= MaxLatticeSpan
        && lattice.rows <= MaxLatticeSpan && lattice.step <= MaxLatticeSpan / lattice.columns
        && lattice.step <= MaxLatticeSpan / lattice.rows;
    latticeTaken_.assign(onLattice_ ? size_t(lattice.columns * lattice.rows) : 0, 0);
    // Places are found by table, without a division for every square.
    auto const places = [&](std::vector<std::int32_t>& at, std::int64_t count) {
        // Step 3 and 2 places give 0, -1, -1, 1, -1, -1. For a step of 0 the table is empty, so
        // the loop below, which could not advance, does not run.
        at.assign(onLattice_ ? size_t(count * lattice.step) : 0, -1);
        for (std::size_t i = 0; i < at.size(); i += size_t(lattice.step))
            at[i] = std::int32_t(i / size_t(lattice.step));
    };
    places(columnAt_, lattice.columns);
    places(rowAt_, lattice.rows);
    offLattice_.clear();
    items_.clear();
    labels_.clear();
}

bool LedPaintList::coveredOffLattice(std::int64_t left, std::int64_t top, bool opaque)
{
    std::pair<std::int64_t, std::int64_t> const place(left, top);
    if (offLattice_.contains(place))
        return true;
    // A translucent square hides nothing behind it, so its place stays open.
    if (opaque)
        offLattice_.insert(place);
    return false;
}

std::size_t LedPaintList::PlaceHash::operator()(std::pair<std::int64_t, std::int64_t> const& place) const
{
    std::uint64_t h = std::uint64_t(place.first) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(place.second);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return std::size_t(h ^ (h >> 29));
}

void LedPaintList::label(QString text, double x, double y)
{
    labels_.push_back(std::move(text));
    items_.push_back({Kind::Label, false, ravik::Color(0xFFFFFF), x, y, std::int64_t(labels_.size() - 1)});
}

void LedPaintList::marker(std::int64_t left, std::int64_t top)
{
    items_.push_back({Kind::Marker, false, ravik::Color(MarkerColor), double(left), double(top), 0});
}

ravik::Color LedPaintList::shown(Item const& item)
{
    if (!item.painted)
        return item.colour;
    if (item.colour.Value() == 0)
        return ravik::Color(0);
    // Beyond these bounds every colour comes out as at the bound.
    std::int64_t const level = std::clamp<std::int64_t>(item.detail, 0, 1000000);
    // Working a colour out takes two conversions through hue, saturation
    // and brightness; a page shows the same few colours again and again.
    std::uint64_t const key = std::uint64_t(level + 1) << 32 | item.colour.Value();
    if (shown_.empty())
        shown_.resize(ShownSlots);
    std::uint64_t const hash = key * 0x9E3779B97F4A7C15ull;
    // The hash picks one of 4096 pairs: pair 5 is slots 10 and 11.
    Shown* const pair = &shown_[size_t(hash >> 40) % (ShownSlots / 2) * 2];
    if (pair[0].key == key)
        return ravik::Color(pair[0].colour);
    if (pair[1].key == key) {
        // A hit in the second slot moves to the front, which leaves the pair's least recently used
        // colour as the one to be replaced.
        std::swap(pair[0], pair[1]);
        return ravik::Color(pair[0].colour);
    }
    ravik::Color const colour = Globals::Color_AdjustBrightness(item.colour, int(level));
    // The newest first; the older of the two makes way.
    pair[1] = pair[0];
    pair[0] = {key, colour.Value()};
    return colour;
}

void LedPaintList::draw(ravik::Graphics& g)
{
    double const side = double(size_);
    for (auto item = items_.rbegin(); item != items_.rend(); ++item) {
        switch (item->kind) {
        case Kind::Square:
            g.DrawingColor(shown(*item));
            g.FillRectangle(item->x, item->y, side, side);
            break;
        case Kind::Changed:
            // The inner fill is 4 smaller than the square, hence the test for more than 4: a side
            // of 10 gets an inside of 6 and a ring of 2.
            if (item->colour.Alpha() == 0 && side > 4 && g.Transparency() == 0 && !g.Brush()) {
                // Over an opaque square the outline's colour then the
                // square's inside give the same pixels in two fills.
                g.DrawingColor(ravik::Color(ChangeColor));
                g.FillRectangle(item->x, item->y, side, side);
                g.DrawingColor(item->colour);
                g.FillRectangle(item->x + 2, item->y + 2, side - 4, side - 4);
                break;
            }
            g.DrawingColor(item->colour);
            g.FillRectangle(item->x, item->y, side, side);
            g.PenSize(2);
            g.DrawingColor(ravik::Color(ChangeColor));
            g.DrawRectangle(item->x, item->y, side, side);
            g.PenSize(1);
            break;
        case Kind::Label:
            g.DrawingColor(item->colour);
            g.DrawText(labels_[size_t(item->detail)], item->x, item->y);
            break;
        case Kind::Marker:
            g.PenSize(2);
            g.DrawingColor(item->colour);
            // A square of side 10 at 20 gets an outline from 19, 12 long.
            g.DrawRectangle(item->x - 1, item->y - 1, side + 2, side + 2);
            g.PenSize(1);
            break;
        }
    }
    items_.clear();
    labels_.clear();
}
