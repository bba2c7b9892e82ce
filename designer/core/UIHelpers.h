#pragma once

#include <QString>

#include <memory>

namespace ravik {
class Dictionary;
class DesktopComboBox;
class DesktopListBox;
class DesktopMenuItem;
class DesktopPopupMenu;
class DesktopTextArea;
} // namespace ravik

// Small helpers many windows share. Text comparisons ignore letter case.
namespace Globals {

// A modal message with OK, "Don't show me again" and Cancel. OK answers
// "OK"; "Don't show me again" sets the preference "Reminder<number>" to true
// and answers "OK"; Cancel answers the empty text (Globals_lib.dState). The
// icon names "Alert" and "Warning" give the caution icon, "Stop" the stop
// icon, any other the note icon. Callers read the preference themselves.
void MsgBox(int reminder, QString const& message, QString const& explanation, QString const& icon);

// Empties the list box and adds one row per entry of the dictionary, in its
// key order, tagged with the value: a check box for a boolean, the number
// for integers, at most four decimals for reals, an expanded row for maps
// and arrays, a text as it is (never compiled), the engine's text form for
// anything else. Nothing happens without a list box; without a dictionary
// the list stays empty. A list that already shows the same rows (the same
// names of the same kinds in the same order) has its cells changed in
// place, keeping its selection and the part in view.
void Box_Show(ravik::DesktopListBox* list, std::shared_ptr<ravik::Dictionary> const& dict);

// Clears the check marks of the menu's items and, recursively, of the
// submenus of items that have a text.
void MenuItem_UnCheckAll(ravik::DesktopMenuItem& menu);

} // namespace Globals

// The text of the selected row; empty without a selection.
QString Pop_SelectedText(ravik::DesktopPopupMenu const& popup);
// The first row whose text equals the text, or -1.
int Pop_Find(ravik::DesktopPopupMenu const& popup, QString const& text);
int Combo_Find(ravik::DesktopComboBox const& combo, QString const& text);
// Selects the first row whose text equals the text; no such row leaves the
// popup menu without a selection. Nothing happens without a popup menu.
void Pop_Select(ravik::DesktopPopupMenu* popup, QString const& text);

// Marks every occurrence of the search text (three characters or more,
// overlapping occurrences included) blue, bold and underlined, after making
// the whole text plain black. A shorter search text changes nothing.
// The first row with a cell equal to the text (letter case ignored): in the
// given column, or in any column when the column is below 0; -1 when none.
int FindRow(ravik::DesktopListBox const& list, int column, QString const& text);
// The nearest row above with a smaller depth, or -1.
int ParentRow(ravik::DesktopListBox const& list, int row);
int ListBox_ParentRow(ravik::DesktopListBox const& list, int row);

void TextAreaSearch(ravik::DesktopTextArea& area, QString const& search);
