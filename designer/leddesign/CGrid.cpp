/*
 * Keeps the cells of an LED matrix as a dictionary of rows, each row a dictionary from column to
 * cell, and finds, edits, counts, copies and exports them. An entry can hold any kind of value, so
 * RowOf and CellOf check it before it is used as a row or a cell. A flat view of all cells is
 * cached by walk and compared with change stamps before it is used again. Brightness belongs to
 * the grid and is applied to the exported colours, while the cells keep their own.
 */
#include "designer/leddesign/CGrid.h"

#include "designer/core/ColorHSB.h"
#include "designer/core/Function_Lib.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"
#include "ravik/ui/Beep.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

using ravik::Variant;

ravik::TypeInfo const& CGrid::StaticType()
{
    // Dictionary is named as the base type, so the rows count as entries and only brightness is
    // declared as a property.
    static ravik::TypeInfo const info(QStringLiteral("CGrid"), &Dictionary::StaticType(), ravik::makeFactory<CGrid>(),
                                      {ravik::property(QStringLiteral("brightness"), &CGrid::brightness)});
    return info;
}

std::shared_ptr<ravik::Dictionary> CGrid::RowOf(Variant const& entry)
{
    // Nil and a value of the wrong kind are told apart by the exception; CellOf does the same for
    // cells.
    if (entry.IsNull())
        throw ravik::NilObjectException(QStringLiteral("a row of the LED grid is empty"));
    if (entry.IsObject()) {
        if (auto row = std::dynamic_pointer_cast<ravik::Dictionary>(entry.ObjectValue()))
            return row;
    }
    throw ravik::IllegalCastException(QStringLiteral("a row of the LED grid is not a dictionary of cells"));
}

std::shared_ptr<CCell> CGrid::CellOf(Variant const& entry)
{
    if (entry.IsNull())
        throw ravik::NilObjectException(QStringLiteral("an entry of a row of the LED grid is empty"));
    if (entry.IsObject()) {
        if (auto cell = std::dynamic_pointer_cast<CCell>(entry.ObjectValue()))
            return cell;
    }
    throw ravik::IllegalCastException(QStringLiteral("an entry of a row of the LED grid is not a cell"));
}

CGrid::Walk const* CGrid::walk() const
{
    // The grid's own stamp must be compared first: the cached row pointers own nothing, and an
    // unchanged grid is what guarantees that the rows still exist when their stamps are read.
    if (walk_.known && walk_.stamp == ChangeStamp()
        && std::all_of(walk_.rows.begin(), walk_.rows.end(),
                       [](auto const& row) { return row.first->ChangeStamp() == row.second; }))
        return &walk_;
    // Marked unknown before the rebuild, so that an early return or an exception leaves a
    // half-filled cache that the next call discards.
    walk_.known = false;
    walk_.rows.clear();
    walk_.cells.clear();
    walk_.places.clear();
    walk_.integerPlaces = true;
    std::vector<Variant> const rowKeys = Keys();
    std::vector<Variant> const rows = Values();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        Variant const& rowEntry = rows[r];
        auto const row = rowEntry.IsObject() ? std::dynamic_pointer_cast<ravik::Dictionary>(rowEntry.ObjectValue())
                                             : nullptr;
        // One entry that is no row, or further down no cell, gives up the whole view; nullptr
        // tells the caller there is none.
        if (!row)
            return nullptr;
        walk_.rows.emplace_back(row.get(), row->ChangeStamp());
        std::vector<Variant> const columns = row->Keys();
        std::vector<Variant> const entries = row->Values();
        for (std::size_t c = 0; c < entries.size(); ++c) {
            Variant const& cellEntry = entries[c];
            auto* cell = cellEntry.IsObject() ? dynamic_cast<CCell*>(cellEntry.ObjectValue().get()) : nullptr;
            if (!cell)
                return nullptr;
            walk_.cells.push_back(cell);
            // Places are added only for integer keys, so places and cells match index by index
            // only as long as integerPlaces is true.
            if (rowKeys[r].IsInteger() && columns[c].IsInteger())
                walk_.places.emplace_back(rowKeys[r].Int64Value(), columns[c].Int64Value());
            else
                walk_.integerPlaces = false;
        }
    }
    walk_.stamp = ChangeStamp();
    walk_.known = true;
    return &walk_;
}

void CGrid::Cell(std::shared_ptr<CCell> const& cell)
{
    if (!cell)
        return;
    // The cell is filed under the row and column it has now and replaces any cell there. Changing
    // those fields later does not move it. For row 2, column 5 in an empty grid, a dictionary is
    // first made under 2 and the cell then goes in under 5.
    Variant const rowEntry = Lookup(cell->row, Variant());
    std::shared_ptr<ravik::Dictionary> row;
    if (rowEntry.IsNull()) {
        row = std::make_shared<ravik::Dictionary>();
        Value(cell->row, Variant(row));
    } else {
        row = RowOf(rowEntry);
    }
    row->Value(cell->column, Variant(cell));
}

std::shared_ptr<CCell> CGrid::Cell(std::int64_t row, std::int64_t column) const
{
    Variant const rowEntry = Lookup(row, Variant());
    // A missing row or column and a stored Nil all count as no cell; an entry of another kind
    // throws.
    if (rowEntry.IsNull())
        return nullptr;
    Variant const cellEntry = RowOf(rowEntry)->Lookup(column, Variant());
    return cellEntry.IsNull() ? nullptr : CellOf(cellEntry);
}

std::shared_ptr<CCell> CGrid::Cell(std::int64_t ledID) const
{
    // A linear search in dictionary order: with duplicate numbers the first cell wins, and a wrong
    // entry throws only if it is met before the match.
    for (Variant const& rowEntry : Values()) {
        for (Variant const& cellEntry : RowOf(rowEntry)->Values()) {
            std::shared_ptr<CCell> cell = CellOf(cellEntry);
            if (cell->ledID == ledID)
                return cell;
        }
    }
    return nullptr;
}

void CGrid::Remove(std::int64_t row, std::int64_t column)
{
    Variant const rowEntry = Lookup(row, Variant());
    if (rowEntry.IsNull())
        return;
    std::shared_ptr<ravik::Dictionary> const cells = RowOf(rowEntry);
    if (!cells->HasKey(column))
        return;
    cells->Remove(column);
    // The last cell takes its row with it, so removal leaves no empty row behind. The base class
    // is named to reach its removal by a single key.
    if (cells->KeyCount() == 0)
        Dictionary::Remove(row);
}

std::int64_t CGrid::PixelCount() const
{
    std::int64_t count = 0;
    for (Variant const& rowEntry : Values()) {
        auto const row = rowEntry.IsObject() ? std::dynamic_pointer_cast<ravik::Dictionary>(rowEntry.ObjectValue())
                                             : nullptr;
        // A wrong row discards what was counted so far and gives 0 instead of an exception. The
        // entries within a row are counted without a look at their kind, and cells that are not
        // enabled count too.
        if (!row) {
            ravik::Beep();
            return 0;
        }
        count += row->KeyCount();
    }
    return count;
}

QString CGrid::ToString() const
{
    QString text;
    // Every number is followed by a comma, the last one included: cells 3 and 7 give "3,7,".
    ForEachCell([&](CCell const& cell) {
        text += QString::number(cell.ledID);
        text += QLatin1Char(',');
    });
    return text;
}

std::shared_ptr<ravik::Dictionary> CGrid::toHWDictionary(std::shared_ptr<ravik::Dictionary> dictionary) const
{
    // A given dictionary is filled in place and returned, so the caller sees the additions in its
    // own object.
    std::shared_ptr<ravik::Dictionary> result = dictionary ? std::move(dictionary) : std::make_shared<ravik::Dictionary>();

    // The numbers of each colour are gathered first and added to the result
    // once per colour, in the order the colours first appear; the result is
    // the same as adding them cell by cell, without copying a growing text
    // for every cell.
    std::vector<std::pair<ravik::Color, QString>> gathered;
    std::unordered_map<std::uint32_t, std::size_t> place;
    auto const flush = [&] {
        for (auto const& [colour, numbers] : gathered) {
            Variant const key(colour);
            // Numbers go behind any text already held for the colour: "5," and "1,3," become
            // "5,1,3,".
            Variant const held = result->Lookup(key, Variant());
            result->Value(key, held.IsNull() ? numbers : held.StringValue() + numbers);
        }
    };
    try {
        ForEachCell([&](CCell const& cell) {
            ravik::Color colour = cell.ledColor;
            // A brightness of 100 or more and a colour value of 0 leave the colour alone; a
            // negative brightness counts as 0.
            if (brightness < 100 && colour.Value() != 0)
                colour = Globals::Color_AdjustBrightness(colour, int(std::max<std::int64_t>(brightness, 0)));
            // Grouping uses the adjusted colour, so colours that become equal when dimmed share
            // one entry. The map holds an index because gathered may move its elements as it
            // grows. LEDs 1 and 3 in red and 2 in blue give "1,3," and "2,".
            auto const [at, added] = place.try_emplace(colour.Value(), gathered.size());
            if (added)
                gathered.emplace_back(colour, QString());
            QString& numbers = gathered[at->second].second;
            numbers += QString::number(cell.ledID);
            numbers += QLatin1Char(',');
        });
    } catch (...) {
        // What was met before the failure stays in the given dictionary.
        flush();
        throw;
    }
    flush();

    // Takes the closing comma off each entry, also those that came with the given dictionary,
    // whose texts must therefore end in one too. After a failure this step is not reached and the
    // commas stay.
    for (Variant const& key : result->Keys())
        result->Value(key, Function_Lib::DeleteLastChar(result->Value(key).StringValue(), 1));
    return result;
}

void CGrid::aaaAdjustBrightness(std::int64_t)
{
}

std::shared_ptr<ravik::Dictionary> CGrid::Clone() const
{
    // Shared pointers have no covariant return types, so CloneGrid exists beside this for callers
    // that need the result as a CGrid.
    return CloneGrid();
}

std::shared_ptr<CGrid> CGrid::CloneGrid() const
{
    auto copy = std::make_shared<CGrid>();
    std::vector<Variant> const keys = Keys();
    copy->Reserve(keys.size());
    for (Variant const& rowKey : keys) {
        // Rows and cells are all new, so editing the copy leaves this grid unchanged. A wrong
        // entry throws before a partial copy can be returned.
        std::shared_ptr<ravik::Dictionary> const source = RowOf(Value(rowKey));
        auto row = std::make_shared<ravik::Dictionary>();
        std::vector<Variant> const columns = source->Keys();
        row->Reserve(columns.size());
        for (Variant const& column : columns)
            row->Value(column, Variant(CellOf(source->Value(column))->Clone()));
        copy->Value(rowKey, Variant(row));
    }
    // Brightness is a field and not an entry, so the loop does not carry it over.
    copy->brightness = brightness;
    return copy;
}
