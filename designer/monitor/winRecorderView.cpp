// The message view of the recorder: the tree BoxMessage and the text of the
// line selected last, fldText.

#include "designer/core/PasswordMask.h"
#include "designer/monitor/winRecorder.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Array.h"
#include "ravik/core/TextCompare.h"
#include "ravik/host/QtHost.h"

using ravik::DesktopListBox;

namespace {

ravik::Variant tagOf(std::shared_ptr<RI20::Value> const& entry)
{
    return ravik::QtHost::fromPlugin(rvk::Variant(std::static_pointer_cast<rvk::Object>(entry)));
}

// The text of an element of an array entry: the framework's text of a
// scalar; an element the framework gives no text for (a map, an array, an
// object) shows as the engine prints it.
QString elementText(RI20::Value& array, ravik::Variant const& element, qsizetype index)
{
    if (!element.IsObject() && !element.IsArray())
        return element.StringValue();
    std::shared_ptr<RI20::Value> const item = array.Subscript(rvk::Variant(std::int64_t(index)));
    return item ? QString::fromStdString(item->toText()) : QString();
}

} // namespace

void winRecorder::BoxMessage_Init()
{
    boxMessage_->ColumnCount(2);
    boxMessage_->ColumnWidths(QStringLiteral("120"));
    boxMessage_->HasHeader(true);
    boxMessage_->HeaderAt(0, QStringLiteral("Name"));
    boxMessage_->HeaderAt(1, QStringLiteral("Value"));
}

void winRecorder::BoxMessage_Show(std::shared_ptr<RI20::Value> const& value)
{
    if (!value)
        return;
    std::shared_ptr<rvk::Array> const keys = value->Keys();
    if (!keys)
        return;
    DesktopListBox& tree = *boxMessage_;
    for (std::int64_t i = 0; i < keys->Count(); ++i) {
        std::string const key = keys->At(i).StringValue();
        QString const name = MaskUserDataPasswords(QString::fromStdString(key));
        // The key is one of the value's own: reading it adds nothing.
        std::shared_ptr<RI20::Value> const entry = value->Subscript(rvk::Variant(key));
        qv2core::vtype const type = entry ? entry->Type() : qv2core::V_NONE;
        if (entry && type <= qv2core::V_STRING) {
            tree.AddRow({name});
            tree.CellTextAt(tree.LastAddedRowIndex(), 1,
                            MaskUserDataPasswords(ravik::QtHost::fromPlugin(entry->Val()).StringValue()));
        } else if (entry && type == qv2core::V_MAP) {
            tree.AddExpandableRow(name);
            tree.RowTagAt(tree.LastAddedRowIndex(), tagOf(entry));
            if (ravik::same(name, QStringLiteral("result")) || ravik::same(name, QStringLiteral("var")))
                tree.RowExpandedAt(tree.LastAddedRowIndex(), true);
        } else if (entry && type == qv2core::V_ARRAY) {
            ravik::Variant const elements = ravik::QtHost::fromPlugin(entry->Val());
            if (std::shared_ptr<ravik::Array> const array = elements.ArrayValue()) {
                for (qsizetype e = 0; e < array->Count(); ++e)
                    tree.AddRow({MaskUserDataPasswords(elementText(*entry, array->At(e), e))});
            }
        } else {
            tree.AddRow({name});
            QString const printed = entry ? QString::fromStdString(entry->toText())
                                          : QString::fromStdString(RI20::Value().toText());
            tree.CellTextAt(tree.LastAddedRowIndex(), 1, MaskUserDataPasswords(printed));
        }
    }
}

void winRecorder::BoxMessage_RowExpanded(DesktopListBox& list, int row)
{
    BoxMessage_Show(std::dynamic_pointer_cast<RI20::Value>(ravik::QtHost::toPlugin(list.RowTagAt(row)).ObjectValue()));
}

void winRecorder::BoxMessage_SelectionChanged(DesktopListBox& list)
{
    int const row = list.SelectedRowIndex();
    if (row < 0)
        return;
    fldText_->Text(list.CellTextAt(row, 1));
}
