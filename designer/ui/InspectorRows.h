#pragma once

#include "ravik/core/Color.h"

#include <QString>

#include <optional>

namespace ravik {
class DesktopListBox;
class Dictionary;
class Graphics;
class Variant;
} // namespace ravik

// What the designers' property inspectors share: a list of section rows
// (expandable, titled) and property rows (name, value, the property name
// as row tag). A colour row's name cell is empty; its name is painted as
// a link and its value cell as a swatch of the colour.
namespace InspectorRows {

// Whether a property is shown as a colour row (its name holds "color").
bool IsColourName(QString const& name);
// The colour a cell's text names ("&h" or "&c" form); none for other text.
std::optional<ravik::Color> ColourOf(QString const& text);
// The property a row shows: its name cell, or its tag for a colour row;
// a section row's title.
QString RowName(ravik::DesktopListBox const& list, int row);
// The background of a colour row's cell: the name in blue, underlined, or
// the swatch; false (the list's own background) for other rows and for a
// value that names no colour.
bool PaintColourRow(ravik::DesktopListBox const& list, ravik::Graphics& g, int row, int column);
// Return or Tab in an open value cell opens the next row's, with Shift the
// previous row's; false at either end and for other keys.
bool MoveEdit(ravik::DesktopListBox& list, int row, int column, QString const& key);
// A value as its cell shows it; an object by its class, none as the empty
// text.
QString ValueText(ravik::Variant const& value);
// The list anew: one bold section row per entry (title to the section's
// property dictionary, kept as the row tag), each expanded, so that the
// list's RowExpanded handler adds its rows.
void ShowSections(ravik::DesktopListBox& list, ravik::Dictionary const& sections);
// RowExpanded of a section row: a row per property of its dictionary, in
// order; the value right-aligned, the property name as the row's tag.
void AddPropertyRows(ravik::DesktopListBox& list, int row);
// A double click: the selected section row collapses or expands.
void ToggleSelectedSection(ravik::DesktopListBox& list);

} // namespace InspectorRows
