/*
 * Builds the script texts for an LED driver and the change maps they are made from. FramesMerge
 * compares two grids by the colours the device would show and gives a dictionary of colour to LED
 * numbers; LedsToString writes it out as setLeds calls, and SetLedsScript and FrameScript wrap
 * these in a block. Device, driver and frame names go into the texts as they are given, so callers
 * have to put them through TargetRefusal and FrameNameRefusal beforehand.
 */
#include "designer/leddesign/LedScripts.h"

#include "designer/core/ColorHSB.h"
#include "designer/core/ScriptText.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/IndexTable.h"
#include "ravik/core/Dictionary.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

namespace LedScripts {

namespace {

// A brightness of 100 or more leaves the colour as it is, and one below 0 counts as 0. Colour 0 is
// passed through, so an LED that is off compares equal at any two brightnesses.
ravik::Color deviceColour(ravik::Color colour, std::int64_t brightness)
{
    if (brightness < 100 && colour.Value() != 0)
        return Globals::Color_AdjustBrightness(colour, int(std::max<std::int64_t>(brightness, 0)));
    return colour;
}

// A cell with the row and column it is filed under. The pointer owns nothing, so the grid must
// outlive the list and stay unchanged meanwhile.
struct FiledCell {
    std::int64_t row;
    std::int64_t column;
    CCell const* cell;
};

struct PlaceHash {
    std::uint64_t operator()(std::pair<std::int64_t, std::int64_t> const& place) const
    {
        return std::uint64_t(place.first) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(place.second);
    }
};

struct ColourHash {
    std::uint64_t operator()(std::uint32_t colour) const { return colour * 0x9E3779B97F4A7C15ull; }
};

// The number in decimal and a comma, as QString::number writes it.
void appendNumber(QString& text, std::int64_t number)
{
    // The longest 64-bit number, with its sign, takes 20 characters; the one held back from
    // to_chars is for the comma.
    char digits[24];
    char* const end = std::to_chars(digits, digits + sizeof digits - 1, number).ptr;
    *end = ',';
    text.append(QLatin1String(digits, qsizetype(end + 1 - digits)));
}

// The change map that copying the grid and taking the unchanged cells out
// of the copy gives, found without the copy: the unchanged cells are only
// marked, and the device form is built from the others.
std::shared_ptr<ravik::Dictionary> mergeFiled(std::vector<FiledCell> const& cells, CGrid const& grid,
                                              CGrid const* previous)
{
    std::vector<char> kept(cells.size(), 1);
    QString gone;
    if (previous) {
        std::vector<CCell const*> before;
        previous->ForEachCell([&](CCell const& cell) { before.push_back(&cell); });
        // A place is looked up in the table only where the step before has
        // a cell of another place than this step's cell of the same index
        // (steps of one layout hold the same places in the same order).
        IndexTable<std::pair<std::int64_t, std::int64_t>, PlaceHash> at;
        bool tabled = false;
        // Last to first, like ForEachCellBackward in FramesMerge, as the order decides how the
        // numbers in gone are listed. The test runs before the decrement, so 3 cells give 2, 1, 0
        // and an empty grid gives none.
        for (std::size_t j = before.size(); j-- > 0;) {
            CCell const& was = *before[j];
            std::size_t found = j;
            if (j >= cells.size() || cells[j].row != was.row || cells[j].column != was.column) {
                if (!tabled) {
                    at.reset(cells.size());
                    for (std::size_t i = 0; i < cells.size(); ++i)
                        at.firstOf(std::pair(cells[i].row, cells[i].column), i);
                    tabled = true;
                }
                found = at.find(std::pair(was.row, was.column));
            }
            // A place whose cell has been marked counts as empty, as it would after Remove, so a
            // second earlier cell of that place is listed as gone. At equal brightness, with LED 5
            // red in both steps, 6 turning from red to blue and 7 absent now, 5 is dropped, 6
            // stays to be sent and 7 goes into gone.
            if (found == at.None || !kept[found])
                appendNumber(gone, was.ledID);
            else if (deviceColour(was.ledColor, previous->brightness).Value()
                     == deviceColour(cells[found].cell->ledColor, grid.brightness).Value())
                kept[found] = 0;
        }
    }
    // Colour 0 first when LEDs went out; cells of colour 0 join them.
    std::vector<std::pair<ravik::Color, QString>> groups;
    groups.reserve(cells.size() + 1);
    IndexTable<std::uint32_t, ColourHash> group;
    group.reset(cells.size());
    // Filing colour 0 as group 0 lets later cells of that colour be appended: gone "7," and a cell
    // 9 of colour 0 make "7,9,".
    if (!gone.isEmpty()) {
        groups.emplace_back(ravik::Color(), std::move(gone));
        group.firstOf(0u, 0);
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!kept[i])
            continue;
        CCell const& cell = *cells[i].cell;
        ravik::Color const colour = deviceColour(cell.ledColor, grid.brightness);
        // firstOf gives the group already filed for the colour, or the offered index when the
        // colour is new; that index must be the one the new group then gets.
        std::size_t const entry = group.firstOf(colour.Value(), groups.size());
        if (entry == groups.size())
            groups.emplace_back(colour, QString());
        appendNumber(groups[entry].second, cell.ledID);
    }
    auto result = std::make_shared<ravik::Dictionary>();
    result->Reserve(groups.size());
    for (auto& [colour, numbers] : groups) {
        // A group is made with a number in hand, so there is a last comma to take off: "4,9,"
        // becomes "4,9".
        numbers.chop(1);
        result->Value(ravik::Variant(colour), numbers);
    }
    return result;
}

} // namespace

std::shared_ptr<ravik::Dictionary> FramesMerge(std::shared_ptr<CGrid> const& grid,
                                               std::shared_ptr<CGrid> const& previous)
{
    if (!grid)
        return nullptr;
    std::vector<FiledCell> cells;
    // When this returns false, the cells gathered so far are left aside and the clone below does
    // the work.
    if (grid->ForEachFiledCell([&](std::int64_t row, std::int64_t column, CCell const& cell) {
            cells.push_back({row, column, &cell});
        }))
        return mergeFiled(cells, *grid, previous.get());
    auto result = std::make_shared<ravik::Dictionary>();
    std::shared_ptr<CGrid> const work = grid->CloneGrid();
    if (previous) {
        QString gone;
        previous->ForEachCellBackward([&](CCell const& before) {
            std::shared_ptr<CCell> const now = work->Cell(before.row, before.column);
            if (!now) {
                gone += QString::number(before.ledID);
                gone += QLatin1Char(',');
            } else if (deviceColour(before.ledColor, previous->brightness).Value()
                       == deviceColour(now->ledColor, grid->brightness).Value()) {
                work->Remove(before.row, before.column);
            }
        });
        // Entered before toHWDictionary gets the dictionary, so colour 0 comes ahead of the
        // colours that call adds.
        if (!gone.isEmpty())
            result->Value(ravik::Variant(ravik::Color()), gone);
    }
    return work->toHWDictionary(result);
}

QString LedsToString(QString const& driver, ravik::Dictionary const& changes)
{
    // A frame can hold a colour per LED, so a call per LED: the text is
    // sized once and the lines are written straight into it.
    std::vector<ravik::Variant> const keys = changes.Keys();
    // Keys and values are matched by index below, so both lists have to be in the same order.
    std::vector<ravik::Variant> const values = changes.Values();
    QString const head = QStringLiteral("drv.") + driver + QStringLiteral(".setLeds(");
    std::vector<QString> leds;
    leds.reserve(values.size());
    qsizetype size = 0;
    for (ravik::Variant const& value : values) {
        leds.push_back(value.StringValue());
        // The head, three channels of up to three digits, four commas, the
        // flag, the list and ");".
        size += head.size() + 9 + 4 + 1 + leds.back().size() + 2;
    }
    // The size is an upper bound: "drv.a.setLeds(255,0,0,1,1,2);" takes 29 of its 33 places, and
    // truncate cuts the rest. put and putDecimal write without a bounds test, so anything added to
    // a line has to be counted in size too.
    QString out(size, Qt::Uninitialized);
    QChar* at = out.data();
    auto put = [&at](QStringView text) {
        std::copy(text.begin(), text.end(), at);
        at += text.size();
    };
    // Takes 0 to 255 and writes no leading zeros: 7 gives "7", and 205 gives "205", its middle
    // digit from 20 % 10.
    auto putDecimal = [&at](unsigned value) {
        if (value >= 100)
            *at++ = QLatin1Char(char('0' + value / 100));
        if (value >= 10)
            *at++ = QLatin1Char(char('0' + value / 10 % 10));
        *at++ = QLatin1Char(char('0' + value % 10));
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // 0xFF8000 is written as 255,128,0; bits above the three channels are left out.
        std::uint32_t const c = keys[i].ColorValue().Value();
        put(head);
        putDecimal((c >> 16) & 255);
        *at++ = QLatin1Char(',');
        putDecimal((c >> 8) & 255);
        *at++ = QLatin1Char(',');
        putDecimal(c & 255);
        put(i + 1 == keys.size() ? u",1," : u",0,");
        put(leds[i]);
        put(u");");
    }
    out.truncate(at - out.constData());
    return out;
}

QString SetLedsScript(QString const& driver, ravik::Dictionary const& changes)
{
    if (changes.KeyCount() == 0)
        return QStringLiteral(":{}");
    // The assignment binds to the first call alone, as each call ends in its own semicolon.
    return QStringLiteral(":{me.result = ") + LedsToString(driver, changes) + QLatin1Char('}');
}

QString ClearScript(QString const& driver)
{
    return QStringLiteral(":me.result = drv.") + driver + QStringLiteral(".clear(1)");
}

QString FrameScript(QString const& driver, ravik::Dictionary const& changes)
{
    // An empty block compiles to nothing, which no driver takes as a
    // macro; an empty statement keeps the macro of an unchanged frame.
    if (changes.KeyCount() == 0)
        return QStringLiteral(":{\n;}");
    return QStringLiteral(":{\n") + LedsToString(driver, changes) + QLatin1Char('}');
}

QString InstallReceiveScript(QString const& driver, QString const& name)
{
    return QStringLiteral(":me.result=drv.") + driver + QStringLiteral(".addMacro(me.macro,\"") + name
           + QStringLiteral("\",false,me.keep)");
}

QString InstallResponseScript(QString const& device, QString const& driver, QString const& name)
{
    // The script's own test keeps a result that is no macro from being stored under the name.
    return QStringLiteral(":if (lib.val.isMacro(me.result) == true) dev.") + device + QStringLiteral(".drv.") + driver
           + QLatin1Char('.') + name + QStringLiteral(" = me.result");
}

QString TargetRefusal(QString const& device, QString const& driver)
{
    // With both names unusable, the device's refusal is the one given.
    if (!ScriptText::IsIdentifier(device))
        return QStringLiteral("The device name \"%1\" cannot be used: use letters, digits and \"_\" only, "
                              "starting with a letter.")
            .arg(device);
    if (!ScriptText::IsIdentifier(driver))
        return QStringLiteral("The driver name \"%1\" cannot be used: use letters, digits and \"_\" only, "
                              "starting with a letter.")
            .arg(driver);
    return {};
}

QString FrameNameRefusal(QString const& name)
{
    // frame0 passes, as does an identifier of 64 characters; one of 65 is refused.
    if (ScriptText::IsIdentifier(name) && name.size() <= MaxFrameNameLength)
        return {};
    return QStringLiteral("The frame name \"%1\" cannot be a macro name: use up to %2 letters, digits and \"_\", "
                          "starting with a letter (Rename Frames gives frame0, frame1 ...).")
        .arg(name)
        .arg(MaxFrameNameLength);
}

} // namespace LedScripts
