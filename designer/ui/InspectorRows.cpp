#include "designer/ui/InspectorRows.h"

#include "designer/core/Globals_lib.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"
#include "ravik/core/Variant.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Keyboard.h"

#include <algorithm>

namespace InspectorRows {

bool IsColourName(QString const& name)
{
    return name.contains(QLatin1String("color"), Qt::CaseInsensitive);
}

std::optional<ravik::Color> ColourOf(QString const& text)
{
    try {
        return ravik::Variant(text).ColorValue();
    } catch (ravik::RuntimeException const&) {
        return std::nullopt;
    }
}

QString RowName(ravik::DesktopListBox const& list, int row)
{
    if (row < 0 || row >= list.RowCount())
        return QString();
    QString const label = list.CellTextAt(row, 0);
    if (!label.isEmpty() || list.RowExpandableAt(row))
        return label;
    return list.RowTagAt(row).StringValue();
}

bool PaintColourRow(ravik::DesktopListBox const& list, ravik::Graphics& g, int row, int column)
{
    if (row < 0 || row >= list.RowCount() || list.RowExpandableAt(row))
        return false;
    QString const name = list.RowTagAt(row).StringValue();
    if (!IsColourName(name))
        return false;
    if (column == 0) {
        g.DrawingColor(ravik::Color::RGB(0, 0, 255));
        g.Underline(true);
        // Six pixels above the cell's foot, unless rows too low for that
        // would cut the name's top.
        g.DrawText(name, 32, std::max(g.Height() - 6, g.TextHeight() * 0.8));
        return true;
    }
    std::optional<ravik::Color> const colour = ColourOf(list.CellTextAt(row, column));
    if (!colour)
        return false;
    g.DrawingColor(*colour);
    g.FillRectangle(0, 0, g.Width(), g.Height());
    return true;
}

bool MoveEdit(ravik::DesktopListBox& list, int row, int column, QString const& key)
{
    if (key != Globals_lib::cr && key != Globals_lib::tab)
        return false;
    if (ravik::Keyboard::ShiftKey()) {
        if (row <= 0)
            return false;
        list.EditCellAt(row - 1, column);
        return true;
    }
    if (row >= list.RowCount() - 1)
        return false;
    list.EditCellAt(row + 1, column);
    return true;
}

QString ValueText(ravik::Variant const& value)
{
    if (value.IsObject()) {
        std::shared_ptr<ravik::Object> const object = value.ObjectValue();
        return object ? object->GetTypeInfo().Name() : QString();
    }
    return value.StringValue();
}

void ShowSections(ravik::DesktopListBox& list, ravik::Dictionary const& sections)
{
    list.RemoveAllRows();
    for (qsizetype i = 0; i < sections.KeyCount(); ++i) {
        ravik::Variant const section = sections.Key(i);
        list.AddExpandableRow(section.StringValue());
        int const row = list.LastAddedRowIndex();
        list.CellBoldAt(row, 0, true);
        list.RowTagAt(row, sections.Value(section));
        list.RowExpandedAt(row, true);
    }
}

void AddPropertyRows(ravik::DesktopListBox& list, int row)
{
    std::shared_ptr<ravik::Dictionary> const record = list.RowTagAt(row).ObjectValue<ravik::Dictionary>();
    if (!record)
        return;
    for (qsizetype i = 0; i < record->KeyCount(); ++i) {
        QString const key = record->Key(i).StringValue();
        list.AddRow({IsColourName(key) ? QString() : key, ValueText(record->Value(key))});
        int const child = list.LastAddedRowIndex();
        list.CellAlignmentAt(child, 1, ravik::DesktopListBox::Alignments::Right);
        list.RowTagAt(child, key);
    }
}

void ToggleSelectedSection(ravik::DesktopListBox& list)
{
    int const row = list.SelectedRowIndex();
    if (row != -1 && list.RowExpandableAt(row))
        list.RowExpandedAt(row, !list.RowExpandedAt(row));
}

} // namespace InspectorRows
