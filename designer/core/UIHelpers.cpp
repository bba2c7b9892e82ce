#include "designer/core/UIHelpers.h"

#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/MessageDialog.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/host/QtHost.h"

#include <QLocale>

#include <algorithm>
#include <vector>

using namespace ravik;

namespace {

// A real number as the pattern "#.####" shows it: at most four decimals,
// no trailing zeros.
QString boxReal(double value)
{
    QLocale const locale;
    QString text = locale.toString(value, 'f', 4);
    QString const point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

} // namespace

namespace Globals {

void Box_Show(DesktopListBox* list, std::shared_ptr<Dictionary> const& dict)
{
    if (!list)
        return;
    // How each entry shows: its name, a check box, a text or a row for a
    // container, and the value it is tagged with.
    struct Shown {
        QString name;
        enum class Kind { Check, Text, Container } kind;
        bool checked = false;
        QString text;
        Variant value;
    };
    std::vector<Shown> rows;
    if (dict) {
        for (Variant const& key : dict->Keys()) {
            Variant const value = dict->Value(key);
            // A text stays a text: one that begins with ":" would otherwise be
            // compiled as script (values shown here come from devices).
            qv2core::RI20::Value engineValue;
            if (value.Type() == Variant::TypeString)
                engineValue.setText(value.StringValue().toStdString());
            else
                engineValue.Val(QtHost::toPlugin(value));
            Shown row{key.StringValue(), Shown::Kind::Text, false, QString(), value};
            switch (engineValue.Type()) {
            case qv2core::V_BOOLEAN:
                row.kind = Shown::Kind::Check;
                row.checked = value.BooleanValue();
                break;
            case qv2core::V_UINT8: case qv2core::V_UINT16: case qv2core::V_UINT32: case qv2core::V_UINT64:
            case qv2core::V_INT8: case qv2core::V_INT16: case qv2core::V_INT32: case qv2core::V_INT64:
                row.text = value.StringValue();
                break;
            case qv2core::V_FLOAT: case qv2core::V_DOUBLE:
                row.text = boxReal(value.DoubleValue());
                break;
            case qv2core::V_ARRAY: case qv2core::V_MAP:
                row.kind = Shown::Kind::Container;
                break;
            default:
                row.text = QString::fromStdString(engineValue.toText());
                break;
            }
            rows.push_back(std::move(row));
        }
    }

    // The same rows again (values that keep coming in): the cells change in
    // place, so the selection and the part in view stay.
    bool const sameRows = list->RowCount() == int(rows.size()) && std::all_of(rows.begin(), rows.end(), [&](Shown const& row) {
        int const at = int(&row - rows.data());
        return list->RowDepthAt(at) == 0 && list->CellTextAt(at, 0) == row.name
               && list->RowExpandableAt(at) == (row.kind == Shown::Kind::Container)
               && list->CellIsCheckBox(at, 1) == (row.kind == Shown::Kind::Check);
    });
    if (sameRows && !rows.empty()) {
        for (int at = 0; at < int(rows.size()); ++at) {
            Shown const& row = rows[std::size_t(at)];
            if (row.kind == Shown::Kind::Check)
                list->CellCheckBoxValueAt(at, 1, row.checked);
            else if (row.kind == Shown::Kind::Text && list->CellTextAt(at, 1) != row.text)
                list->CellTextAt(at, 1, row.text);
            list->RowTagAt(at, row.value);
        }
        return;
    }

    list->RemoveAllRows();
    for (Shown const& row : rows) {
        switch (row.kind) {
        case Shown::Kind::Check:
            list->AddRow({row.name});
            list->CellCheckBoxValueAt(list->LastAddedRowIndex(), 1, row.checked);
            break;
        case Shown::Kind::Text:
            list->AddRow({row.name, row.text});
            break;
        case Shown::Kind::Container:
            list->AddExpandableRow(row.name);
            list->RowExpandedAt(list->LastAddedRowIndex(), true);
            break;
        }
        list->RowTagAt(list->LastAddedRowIndex(), row.value);
    }
}

void MsgBox(int reminder, QString const& message, QString const& explanation, QString const& icon)
{
    MessageDialog dialog;
    dialog.Message = message;
    dialog.Explanation = explanation;
    dialog.ActionButton = {QStringLiteral("OK"), true};
    dialog.AlternateActionButton = {QStringLiteral("Don't show me again"), true};
    dialog.CancelButton = {QStringLiteral("Cancel"), true};
    if (same(icon, QStringLiteral("Alert")) || same(icon, QStringLiteral("Warning")))
        dialog.IconType = MessageDialog::IconTypes::Caution;
    else if (same(icon, QStringLiteral("Stop")))
        dialog.IconType = MessageDialog::IconTypes::Stop;
    else
        dialog.IconType = MessageDialog::IconTypes::Note;

    MessageDialogButton const* const pressed = dialog.ShowModal();
    if (pressed == &dialog.ActionButton) {
        Globals_lib::dState = QStringLiteral("OK");
    } else if (pressed == &dialog.AlternateActionButton) {
        if (!Prefs)
            throw NilObjectException(QStringLiteral("Globals.Prefs"));
        Prefs->SetBoolean(QStringLiteral("Reminder%1").arg(reminder), true);
        Globals_lib::dState = QStringLiteral("OK");
    } else {
        Globals_lib::dState.clear();
    }
}

void MenuItem_UnCheckAll(DesktopMenuItem& menu)
{
    for (int i = 0; i < menu.Count(); ++i) {
        std::shared_ptr<DesktopMenuItem> const item = menu.MenuAt(i);
        item->HasCheckMark(false);
        if (item->Count() > 0 && !item->Text().isEmpty())
            MenuItem_UnCheckAll(*item);
    }
}

} // namespace Globals

QString Pop_SelectedText(DesktopPopupMenu const& popup)
{
    int const row = popup.SelectedRowIndex();
    return row < 0 ? QString() : popup.RowTextAt(row);
}

int Pop_Find(DesktopPopupMenu const& popup, QString const& text)
{
    for (int row = 0; row < popup.RowCount(); ++row) {
        if (same(popup.RowTextAt(row), text))
            return row;
    }
    return -1;
}

int Combo_Find(DesktopComboBox const& combo, QString const& text)
{
    for (int row = 0; row < combo.RowCount(); ++row) {
        if (same(combo.RowTextAt(row), text))
            return row;
    }
    return -1;
}

void Pop_Select(DesktopPopupMenu* popup, QString const& text)
{
    if (popup)
        popup->SelectedRowIndex(Pop_Find(*popup, text));
}

void TextAreaSearch(DesktopTextArea& area, QString const& search)
{
    if (search.size() < 3)
        return;
    QString const text = area.Text();
    area.SelectionStart(0);
    area.SelectionLength(int(text.size()));
    area.SelectionTextColor(Color::RGB(0, 0, 0));
    area.SelectionBold(false);
    area.SelectionUnderline(false);
    for (qsizetype at = text.indexOf(search, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(search, at + 1, Qt::CaseInsensitive)) {
        area.SelectionStart(int(at));
        area.SelectionLength(int(search.size()));
        area.SelectionTextColor(Color::RGB(0, 0, 255));
        area.SelectionBold(true);
        area.SelectionUnderline(true);
    }
}

int FindRow(DesktopListBox const& list, int column, QString const& text)
{
    for (int row = 0; row < list.RowCount(); ++row) {
        if (column >= 0) {
            if (same(list.CellTextAt(row, column), text))
                return row;
            continue;
        }
        for (int c = 0; c < list.ColumnCount(); ++c) {
            if (same(list.CellTextAt(row, c), text))
                return row;
        }
    }
    return -1;
}

int ParentRow(DesktopListBox const& list, int row)
{
    if (row < 1 || row >= list.RowCount())
        return -1;
    int const depth = list.RowDepthAt(row);
    for (int above = row - 1; above >= 0; --above) {
        if (list.RowDepthAt(above) < depth)
            return above;
    }
    return -1;
}

int ListBox_ParentRow(DesktopListBox const& list, int row)
{
    return ParentRow(list, row);
}
