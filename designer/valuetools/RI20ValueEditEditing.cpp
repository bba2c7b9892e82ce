// The value tree editor's in-place editing: values typed into their cells
// (stored at every accepted keystroke), check boxes, renaming after a
// double press on a name, and the code editor that opens over the value
// column for script values and long texts.
#include "designer/valuetools/RI20ValueEdit.h"

#include "designer/app/DeviceErrors.h"
#include "designer/catalogue/AutoDict.h"
#include "designer/catalogue/TreeWalk.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/valuetools/CellNumbers.h"
#include "designer/valuetools/ValuePaths.h"
#include "engine/host/RI20Classes.h"
#include "ravik/ui/ContextualClick.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Dialogs.h"

#include <QStringList>

namespace {

using CellTypes = ravik::DesktopListBox::CellTypes;

bool isIntegerType(qv2core::vtype type)
{
    return type <= qv2core::V_INT64;
}

bool isNumberType(qv2core::vtype type)
{
    return type <= qv2core::V_DOUBLEPTR;
}

std::shared_ptr<RI20::Value> newValue(rvk::Variant const& content)
{
    return std::make_shared<RI20::Value>(content);
}

// A text kept as a text, never compiled.
std::shared_ptr<RI20::Value> newText(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

// What the text typed into the value cell of an element of that type
// stores: the number it reads as for numbers, else the text by the engine's
// rule (one that begins with ":" becomes script, or the compiler's error
// value). nullptr for a number cell whose text reads as no number.
std::shared_ptr<RI20::Value> valueOfCell(qv2core::vtype type, QString const& text)
{
    if (text.startsWith(QLatin1Char(':')) || !isNumberType(type))
        return newValue(rvk::Variant(text.toStdString()));
    if (isIntegerType(type)) {
        std::optional<std::int64_t> const number = text.contains(QLatin1Char('.')) ? std::nullopt
                                                                                   : CellNumbers::readInteger(text);
        return number ? newValue(rvk::Variant(*number)) : nullptr;
    }
    std::optional<double> const number = CellNumbers::readDouble(text);
    return number ? newValue(rvk::Variant(*number)) : nullptr;
}

} // namespace

bool RI20ValueEdit::LBEntries_CellPressed(int row, int column, int x, int)
{
    ravik::DesktopListBox& list = *lbEntries_;
    if (ravik::IsContextualClick()) {
        doubleRow = -1;
        return false;
    }
    if (column != 0) {
        doubleRow = -1;
        ravik::Variant const fullText = list.CellTagAt(row, column);
        if (!fullText.IsNull())
            openCodeEditor(row, fullText.StringValue());
        switch (list.CellTypeAt(row, column)) {
        case CellTypes::TextField:
            editPath = rowPath(row);
            // A secret is typed anew from an empty field.
            editingSecret_ = rowIsSecret(row);
            if (editingSecret_)
                list.CellTextAt(row, column, QString());
            oldCellText = list.CellTextAt(row, column);
            list.EditCellAt(row, column);
            return true;
        case CellTypes::CheckBox: {
            if (!rowAddressable(row))
                return true;
            bool const checked = !list.CellCheckBoxValueAt(row, column);
            list.CellCheckBoxValueAt(row, column, checked);
            storeAt(rowPath(row), newValue(rvk::Variant(checked)));
            return true;
        }
        default:
            list.SelectedRowIndex(-1);
            return true;
        }
    }

    int const indentation = int(list.CellTagAt(row, 0).DoubleValue());
    if (x < indentation && list.RowExpandableAt(row)) {
        list.RowExpandedAt(row, !list.RowExpandedAt(row));
        doubleRow = -1;
        return true;
    }
    if (!codeEditorOpen()) {
        if (x > indentation && list.CellTypeAt(row, 0) == CellTypes::TextField) {
            doubleRow = row;
            return false;
        }
        return true;
    }
    commitCodeEditor();
    return true;
}

bool RI20ValueEdit::LBEntries_MouseWheel(int x, int, int, int)
{
    return x > shownFirstColumnWidth() && codeEditorOpen();
}

void RI20ValueEdit::LBEntries_CellTextChanged(int row, int column)
{
    ravik::DesktopListBox& list = *lbEntries_;
    if (column == 0)
        return;
    QString const text = list.CellTextAt(row, column);
    if (text.startsWith(QLatin1Char(':')) || text == oldCellText)
        return;
    // A value that a script took away meanwhile is not brought back.
    std::shared_ptr<RI20::Value> const element = ValuePaths::lookUp(root, editPath);
    if (!element)
        return;
    std::shared_ptr<ravik::ListBoxTextField> const field = list.ActiveTextControl();
    QString const fieldText = field ? field->Text() : text;
    qv2core::vtype const type = element->Type();
    if (isNumberType(type)) {
        std::shared_ptr<RI20::Value> const number = CellNumbers::isNumber(fieldText) ? valueOfCell(type, text) : nullptr;
        if (!number) {
            // The keystroke is undone.
            list.CellTextAt(row, column, oldCellText);
            if (field)
                field->Text(oldCellText);
            return;
        }
        if (!editingSecret_)
            storeAt(editPath, number);
    } else if (!editingSecret_) {
        storeAt(editPath, valueOfCell(type, text));
    }
    oldCellText = fieldText;
}

void RI20ValueEdit::LBEntries_CellFocusReceived(int row, int column)
{
    if (column != 0)
        return;
    if (std::shared_ptr<ravik::ListBoxTextField> const field = lbEntries_->ActiveTextControl())
        field->Width(Width() - field->Left());
    oldCellText = lbEntries_->CellTextAt(row, 0);
}

void RI20ValueEdit::LBEntries_CellFocusLost(int row, int column)
{
    ravik::DesktopListBox& list = *lbEntries_;
    if (list.CellTypeAt(row, column) != CellTypes::TextField) {
        oldCellText.clear();
        return;
    }
    if (column != 0) {
        storeLeftValueCell(row, list.CellTextAt(row, column));
        oldCellText.clear();
        return;
    }
    renameRow(row, list.CellTextAt(row, 0));
}

void RI20ValueEdit::storeLeftValueCell(int row, QString const& text)
{
    ravik::DesktopListBox& list = *lbEntries_;
    bool const secret = editingSecret_;
    editingSecret_ = false;
    if (secret) {
        // An empty field keeps the secret.
        list.CellTextAt(row, 1, secretShown());
        if (text.isEmpty())
            return;
    } else if (text == oldCellText) {
        return;
    }
    std::shared_ptr<RI20::Value> const element = ValuePaths::lookUp(root, editPath);
    if (!element)
        return;
    std::shared_ptr<RI20::Value> const value = valueOfCell(element->Type(), text);
    if (!value)
        return;
    if (text.startsWith(QLatin1Char(':')) && value->Type() == qv2core::V_ERROR) {
        // Script that does not compile is not stored: the element keeps its
        // value and the cell shows it again.
        if (!secret)
            list.CellTextAt(row, 1, QString::fromStdString(element->toText()));
        ravik::MessageBox(QStringLiteral("The script typed for ") + editPath.mid(1) + QStringLiteral(" does not compile:")
                          + Globals_lib::cr + DeviceErrors::TextOf(value->value()));
        return;
    }
    storeAt(editPath, value);
    // Stored script shows as the engine prints it, so that its cell opens
    // the code editor on the script itself.
    if (!secret && text.startsWith(QLatin1Char(':')))
        list.CellTextAt(row, 1, QString::fromStdString(value->toText()));
}

void RI20ValueEdit::renameRow(int row, QString const& newName)
{
    ravik::DesktopListBox& list = *lbEntries_;
    QString const oldName = oldCellText;
    if (newName == oldName)
        return;
    auto refuse = [&] { list.CellTextAt(row, 0, oldName); };
    QString const path = rowPath(row);
    // The name of an array's or list's element is its index.
    if (path.endsWith(QLatin1Char(']'))) {
        refuse();
        return;
    }
    bool const oldIsNumber = CellNumbers::isNumber(oldName);
    if (oldIsNumber && !CellNumbers::isNumber(newName)) {
        refuse();
        return;
    }
    if (!oldIsNumber && !newName.isEmpty() && newName.front().isDigit()) {
        refuse();
        return;
    }
    // A name that the path format would read otherwise would move the
    // element elsewhere.
    if (!ValuePaths::keyFitsPath(newName)) {
        refuse();
        return;
    }
    QStringList parts = path.mid(1).split(QLatin1Char('.'));
    parts.last() = newName;
    QString const newPath = QLatin1Char(':') + parts.join(QLatin1Char('.'));
    if (root->Contains(rvk::Variant(newPath.toStdString()))) {
        ravik::MessageBox(QStringLiteral("Name already exists"));
        refuse();
        return;
    }
    std::shared_ptr<RI20::Value> const element = ValuePaths::lookUp(root, path);
    if (!element) {
        refuse();
        return;
    }
    std::shared_ptr<RI20::Value> const copy = element->Clone();
    root->Erase(rvk::Variant(path.toStdString()));
    list.RowTagAt(row, ravik::Variant(newPath));
    storeAt(newPath, copy);
    int const parent = parentRowOf(row, true);
    if (parent >= 0) {
        relist(parent);
        return;
    }
    expand(-1);
    oldCellText.clear();
}

bool RI20ValueEdit::codeEditorOpen() const
{
    return codeEdit_->Enabled();
}

void RI20ValueEdit::openCodeEditor(int row, QString const& text)
{
    placeCodeEditor();
    codeEdit_->Visible(true);
    codeEdit_->Enabled(true);
    codeEdit_->setErrors(QString(), QString());
    codeEdit_->Cmd_Resizing();
    editPath = rowPath(row);
    std::shared_ptr<ravik::Dictionary> const tree = Globals::qvGlobals ? TreeWalk::dictionaryOf(Globals::qvGlobals) : nullptr;
    // Whatever the editor held is dropped unstored, also text that a
    // compile error kept open: it never reaches the value pressed now. The
    // document's key is the value's path, which its recovery file keeps.
    if (!takeRecovered()) {
        codeEdit_->SetSaved(true, QString());
        codeEdit_->Cmd_Open(editPath, text, Globals::CreateAutoDict(tree, true), true, false);
    }
    codeEdit_->SetFocus();
}

void RI20ValueEdit::closeCodeEditor()
{
    codeEdit_->Visible(false);
    codeEdit_->Enabled(false);
}

bool RI20ValueEdit::StoreTypedCode()
{
    return !codeEditorOpen() || commitCodeEditor();
}

QString RI20ValueEdit::UnstoredCodePath() const
{
    return codeEditorOpen() && codeEdit_->isChanged(QString()) ? editPath : QString();
}

bool RI20ValueEdit::commitCodeEditor()
{
    if (!codeEdit_->isChanged(QString())) {
        closeCodeEditor();
        return true;
    }
    std::shared_ptr<RI20::Value> const element = ValuePaths::lookUp(root, editPath);
    if (element && element->IsMacroElement()) {
        std::shared_ptr<RI20::Value> const code = newValue(rvk::Variant(codeEdit_->GetCurrentCode(QString()).toStdString()));
        if (code->Type() == qv2core::V_ERROR) {
            codeEdit_->setErrors(QString::fromStdString(code->toText()), QString());
            codeEdit_->Cmd_Resizing();
            doubleRow = -1;
            return false;
        }
        storeAt(editPath, code);
    } else {
        // A text stays a text, also one that begins with ":".
        storeAt(editPath, newText(codeEdit_->GetCurrentText(QString())));
    }
    codeEdit_->SetSaved(true, QString());
    int const edited = rowWithPath(editPath);
    int const parent = edited >= 0 ? parentRowOf(edited, true) : -1;
    closeCodeEditor();
    if (parent >= 0) {
        relist(parent);
        doubleRow = -1;
    } else if (edited >= 0) {
        // A first-level row has no parent to list again: the row itself is
        // set up anew, so that it shows the stored value.
        ravik::DesktopListBox& list = *lbEntries_;
        std::shared_ptr<RI20::Value> const stored = rowValue(edited);
        std::shared_ptr<RI20::Value> const container = rootElement();
        if (stored && container) {
            list.CellTagAt(edited, 1, ravik::Variant());
            list.CellBoldAt(edited, 1, false);
            setRowProps(edited, editPath, stored, container->IsConst(), true);
        }
    }
    return true;
}
