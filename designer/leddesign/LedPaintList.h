#pragma once

#include "ravik/core/Color.h"

#include <QString>

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ravik {
class Graphics;
}

// What one LED page shows: squares of one size, LED number labels and
// selection markers, given from the front to the back (each item lies
// behind those given before it) and drawn at the end from the back to the
// front. A square given where an opaque square in front of it covers it
// whole is dropped at once: that changes no pixel, and a stack of painted
// layers over the layout costs about one layer's fills.
class LedPaintList {
public:
    // Markers: the outline of the square grown by 1 on each side, 2 wide.
    static constexpr std::uint32_t MarkerColor = 0x00A8FF;

    // Where the squares of a layout lie: columns × rows places from (left,
    // top), step apart. Squares elsewhere are drawn as well; on the lattice
    // they are told apart faster.
    struct Lattice {
        std::int64_t left = 0;
        std::int64_t top = 0;
        std::int64_t step = 0;
        std::int64_t columns = 0;
        std::int64_t rows = 0;
    };

    // Starts a new page of squares of that size over the lattice; the
    // storage of the pages before is used again.
    void begin(std::int64_t squareSize, Lattice lattice);

    void square(std::int64_t left, std::int64_t top, ravik::Color colour)
    {
        if (!covered(left, top, colour.Alpha() == 0))
            items_.push_back({Kind::Square, false, colour, double(left), double(top), 0});
    }
    // The square of a painted LED: black for colour 0, any other colour
    // with its brightness set to level percent; opaque either way. The
    // colour is worked out only when the square shows.
    void led(std::int64_t left, std::int64_t top, ravik::Color colour, std::int64_t level)
    {
        if (!covered(left, top, true))
            items_.push_back({Kind::Square, true, colour, double(left), double(top), level});
    }
    // The square of an LED that changes in a step of a sequence: its new
    // colour, outlined 2 wide inside its edges in ChangeColor; opaque when
    // the colour is.
    static constexpr std::uint32_t ChangeColor = 0x0000FF;
    void changed(std::int64_t left, std::int64_t top, ravik::Color colour)
    {
        if (!covered(left, top, colour.Alpha() == 0))
            items_.push_back({Kind::Changed, false, colour, double(left), double(top), 0});
    }
    // A text with its left edge at x and its baseline at y, in white.
    void label(QString text, double x, double y);
    void marker(std::int64_t left, std::int64_t top);

    // Draws everything, back to front, then leaves the pen at width 1; the
    // list is empty afterwards.
    void draw(ravik::Graphics& g);

private:
    // A lattice wider or higher than this many pixels (past any page) is
    // not kept in tables.
    static constexpr std::int64_t MaxLatticeSpan = 32768;

    enum class Kind : std::uint8_t { Square, Changed, Label, Marker };
    struct Item {
        Kind kind;
        // A painted LED's colour is shown at its level.
        bool painted;
        ravik::Color colour;
        double x;
        double y;
        // Index into labels_ for a label, the level of a painted LED.
        std::int64_t detail;
    };

    // Whether a square at that place is hidden by one in front of it; an
    // opaque one hides those behind it from then on.
    bool covered(std::int64_t left, std::int64_t top, bool opaque)
    {
        // Left of or above the lattice wraps round to a large distance.
        std::uint64_t const dx = std::uint64_t(left) - std::uint64_t(lattice_.left);
        std::uint64_t const dy = std::uint64_t(top) - std::uint64_t(lattice_.top);
        std::int32_t const column = dx < columnAt_.size() ? columnAt_[dx] : -1;
        std::int32_t const row = dy < rowAt_.size() ? rowAt_[dy] : -1;
        if (column < 0 || row < 0)
            return coveredOffLattice(left, top, opaque);
        std::uint8_t& taken = latticeTaken_[size_t(row) * size_t(lattice_.columns) + size_t(column)];
        if (taken)
            return true;
        taken = opaque;
        return false;
    }
    bool coveredOffLattice(std::int64_t left, std::int64_t top, bool opaque);
    ravik::Color shown(Item const& item);

    std::int64_t size_ = 0;
    Lattice lattice_;
    bool onLattice_ = false;
    // The lattice column of each x from the lattice's left, the row of
    // each y from its top; -1 between places.
    std::vector<std::int32_t> columnAt_;
    std::vector<std::int32_t> rowAt_;
    // Per place: 1 once an opaque square lies there.
    std::vector<std::uint8_t> latticeTaken_;
    struct PlaceHash {
        std::size_t operator()(std::pair<std::int64_t, std::int64_t> const& place) const;
    };
    // Opaque squares off the lattice, as (left, top).
    std::unordered_set<std::pair<std::int64_t, std::int64_t>, PlaceHash> offLattice_;
    std::vector<Item> items_;
    std::vector<QString> labels_;
    // Painted colours already worked out, kept from page to page: pairs of
    // slots, chosen by a hash of the colour and its level, each holding the
    // pair's key ((level + 1) << 32 | colour; 0 when free) and the colour
    // shown. Made at the first painted LED.
    struct Shown {
        std::uint64_t key = 0;
        std::uint32_t colour = 0;
    };
    static constexpr std::size_t ShownSlots = 8192;
    std::vector<Shown> shown_;
};
