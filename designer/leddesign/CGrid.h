#pragma once

#include "designer/leddesign/CCell.h"
#include "ravik/core/Dictionary.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A sparse set of LED cells keyed by row, then by column: each entry of the
// grid is a row (key: the row number, value: a plain Dictionary), each entry
// of a row a cell (key: the column number, value: the CCell). Cells are held
// by reference and filed under the row and column they have when filed; a
// row that loses its last cell goes too.
//
// Every walk over all cells takes the rows in the grid's key order and the
// cells of each row in the row's key order: the grid's walking order.
//
// A row that is not a Dictionary, or a row entry that is not a cell, makes
// the operations that meet it fail with IllegalCastException (an empty one
// with NilObjectException); only PixelCount answers 0 instead.
class CGrid : public ravik::Dictionary {
    RAVIK_OBJECT
public:
    CGrid() = default;

    // The percentage at which the device form is made when below 100.
    std::int64_t brightness = 100;

    using Dictionary::Remove;

    // Files the cell under its row and column, replacing the cell there; a
    // missing row is made first. Nothing for no cell.
    void Cell(std::shared_ptr<CCell> const& cell);
    // The cell filed at the row and column, or nullptr.
    std::shared_ptr<CCell> Cell(std::int64_t row, std::int64_t column) const;
    // The first cell in walking order with that LED number, enabled or not;
    // nullptr when none has it.
    std::shared_ptr<CCell> Cell(std::int64_t ledID) const;
    // The same on a grid that is not const, where a number 0 would
    // otherwise read as well as a null cell to store.
    std::shared_ptr<CCell> Cell(std::int64_t ledID) { return std::as_const(*this).Cell(ledID); }
    // Removes the cell at the row and column, and the row when it is then
    // empty; nothing when there is no cell there.
    void Remove(std::int64_t row, std::int64_t column);
    // The number of cells; 0, with the system alert, when a row is not a
    // Dictionary.
    std::int64_t PixelCount() const;
    // Each cell's LED number followed by a comma, in walking order.
    QString ToString() const;
    // The device form: under each colour the LED numbers showing it, joined
    // by commas, in walking order. Colours are adjusted to the brightness
    // when it is below 100, except colour 0, which turns LEDs off at every
    // brightness. Built into the given dictionary (appending to the texts
    // it holds under the same colours, then removing the last character of
    // every text in it) or into a new one; answers the dictionary.
    std::shared_ptr<ravik::Dictionary> toHWDictionary(std::shared_ptr<ravik::Dictionary> dictionary = nullptr) const;
    // Has no effect.
    void aaaAdjustBrightness(std::int64_t level);

    // A deep copy: new rows and cloned cells, the same brightness. As the
    // Dictionary's Clone it answers the same copy.
    std::shared_ptr<ravik::Dictionary> Clone() const override;
    std::shared_ptr<CGrid> CloneGrid() const;

    // Calls visit(cell) for every cell in walking order, or in the reverse
    // of it; visit must not change the grid or its rows.
    template <class Visit>
    void ForEachCell(Visit const& visit) const;
    template <class Visit>
    void ForEachCellBackward(Visit const& visit) const;
    // ForEachCellBackward when every row is a dictionary of cells, then
    // true; false, visiting nothing, otherwise.
    template <class Visit>
    bool TryForEachCellBackward(Visit const& visit) const;
    // Calls visit(row, column, cell) for every cell in walking order with
    // the row and column keys it is filed under, when all of them are
    // integers, as Cell files cells, and answers true; answers false,
    // visiting nothing, when a key is of another kind (which a lookup may
    // match by value in ways of its own) or a row is not a dictionary of
    // cells.
    template <class Visit>
    bool ForEachFiledCell(Visit const& visit) const;

    // The row dictionary held in a grid entry; IllegalCastException for
    // anything else, NilObjectException for an empty entry.
    static std::shared_ptr<ravik::Dictionary> RowOf(ravik::Variant const& entry);
    // The cell held in a row entry, with the same failures.
    static std::shared_ptr<CCell> CellOf(ravik::Variant const& entry);

private:
    // The cells in walking order, kept from one walk to the next while
    // neither the grid nor any of its rows changes (their change stamps
    // tell), so that drawing a grid again reads no dictionary. The rows and
    // cells are alive for as long as the grid is unchanged, since it holds
    // them.
    struct Walk {
        std::uint64_t stamp = 0;
        std::vector<std::pair<ravik::Dictionary const*, std::uint64_t>> rows;
        std::vector<CCell*> cells;
        // The row and column keys of each cell, when all are integers.
        std::vector<std::pair<std::int64_t, std::int64_t>> places;
        bool integerPlaces = false;
        bool known = false;
    };
    // The kept walk, brought up to date; nullptr when a row is not a
    // dictionary of cells (the walk then goes entry by entry and meets the
    // failure where it lies).
    Walk const* walk() const;

    mutable Walk walk_;
};

template <class Visit>
void CGrid::ForEachCell(Visit const& visit) const
{
    if (Walk const* kept = walk()) {
        for (CCell* cell : kept->cells)
            visit(*cell);
        return;
    }
    for (ravik::Variant const& rowEntry : Values()) {
        std::shared_ptr<ravik::Dictionary> const row = RowOf(rowEntry);
        for (ravik::Variant const& cellEntry : row->Values())
            visit(*CellOf(cellEntry));
    }
}

template <class Visit>
bool CGrid::TryForEachCellBackward(Visit const& visit) const
{
    Walk const* kept = walk();
    if (!kept)
        return false;
    for (auto cell = kept->cells.rbegin(); cell != kept->cells.rend(); ++cell)
        visit(**cell);
    return true;
}

template <class Visit>
bool CGrid::ForEachFiledCell(Visit const& visit) const
{
    Walk const* kept = walk();
    if (!kept || !kept->integerPlaces)
        return false;
    for (std::size_t i = 0; i < kept->cells.size(); ++i)
        visit(kept->places[i].first, kept->places[i].second, *kept->cells[i]);
    return true;
}

template <class Visit>
void CGrid::ForEachCellBackward(Visit const& visit) const
{
    if (Walk const* kept = walk()) {
        for (auto cell = kept->cells.rbegin(); cell != kept->cells.rend(); ++cell)
            visit(**cell);
        return;
    }
    // A grid with a row that is not a dictionary of cells fails before any
    // cell is visited.
    std::vector<CCell const*> cells;
    ForEachCell([&](CCell const& cell) { cells.push_back(&cell); });
    for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell)
        visit(**cell);
}
