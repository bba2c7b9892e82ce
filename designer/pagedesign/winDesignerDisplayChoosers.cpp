// The inspector's value choosers: the colour panel, the popup menus of
// actions, pages, gradients, directions and fonts, the text window, and
// the device, driver and value menus from the device mirror.

#include "designer/pagedesign/winDesignerDisplay.h"

#include "designer/app/Commands.h"
#include "designer/catalogue/GlobalPickers.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winText.h"
#include "designer/json/CDictProperty.h"
#include "designer/ui/InspectorRows.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopTextArea.h"

#include <optional>

using ravik::DesktopListBox;
using ravik::DesktopMenuItem;
using ravik::same;

namespace {

// BoxInspector_MouseUp has a branch for each of these names. A name added here without a branch
// there makes a row whose press is answered with true and whose release changes nothing.
QStringList const chooserNames = {QStringLiteral("action"),   QStringLiteral("actionParameters"),
                                  QStringLiteral("device"),   QStringLiteral("driver"),
                                  QStringLiteral("gradient"), QStringLiteral("moveDirection"),
                                  QStringLiteral("textFont"), QStringLiteral("textValue"),
                                  QStringLiteral("variable")};

bool isChooser(QString const& name)
{
    return chooserNames.contains(name, Qt::CaseInsensitive);
}

} // namespace

// Answers true for a press outside the rows and for the value cell of a chooser row, whose menu or
// window opens on release in BoxInspector_MouseUp. The other cells get false. The colour panel is
// the exception: it opens here, on the press, and from the name in column 0 rather than from the
// value.
bool winDesignerDisplay::BoxInspector_MouseDown(int row, int column)
{
    DesktopListBox& list = *BoxInspector_;
    if (row < 0 || row >= list.RowCount())
        return true;
    if (list.RowExpandableAt(row))
        return false;
    QString const name = inspectorName(row);
    if (column == 1)
        return isChooser(name);
    if (column == 0 && InspectorRows::IsColourName(name)) {
        // A text that is no colour opens the panel at black.
        ravik::Color const initial = InspectorRows::ColourOf(list.CellTextAt(row, 1)).value_or(ravik::Color::RGB(0, 0, 0));
        // The property's name is kept, not its row, because colPicker_ColorSelected looks the row
        // up again when the pick arrives. It is set before Show so that a pick finds it in place.
        colourProperty_ = name;
        colPicker_->Show(initial, QStringLiteral("Change ") + name, 0, 0, 230, 415);
    }
    return false;
}

// Selects the released row and then opens the chooser that belongs to the property's name. A name
// without a branch here ends with the selection.
void winDesignerDisplay::BoxInspector_MouseUp(int row, int column)
{
    DesktopListBox& list = *BoxInspector_;
    if (column != 1)
        return;
    if (row < 0 || row >= list.RowCount()) {
        list.SelectedRowIndex(-1);
        return;
    }
    list.SelectedRowIndex(row);
    QString const name = inspectorName(row);
    // A missing menu or one closed without a choice leaves the cell as it was. The new value is in
    // the cell before BoxInspector_Action runs. With byTag the cell takes the item's tag instead
    // of its visible text, as the font menu needs.
    auto const choose = [&](std::shared_ptr<DesktopMenuItem> const& menu, bool byTag) {
        std::shared_ptr<DesktopMenuItem> const chosen = menu ? menu->PopUp() : nullptr;
        if (!chosen)
            return;
        list.CellTextAt(row, column, byTag ? chosen->Tag().StringValue() : chosen->Text());
        BoxInspector_Action(row, column);
    };
    // The order of the tests matters for "actionParameters": with "GoToPage" in row 4, row 5
    // offers the menu of pages, and with another action there it falls through to the text window.
    // The test row > 0 keeps row - 1 inside the list.
    if (same(name, QStringLiteral("action")))
        choose(menuAction, false);
    else if (same(name, QStringLiteral("actionParameters")) && row > 0 &&
             same(list.CellTextAt(row - 1, column), QStringLiteral("GoToPage")))
        choose(menuPages, false);
    else if (same(name, QStringLiteral("actionParameters")) || same(name, QStringLiteral("textValue")))
        chooseText(row, column);
    else if (same(name, QStringLiteral("gradient")))
        choose(menuGradient, false);
    else if (same(name, QStringLiteral("moveDirection")))
        choose(menuDirection, false);
    else if (same(name, QStringLiteral("textFont")))
        choose(menuFont, true);
    else if (same(name, QStringLiteral("device")) || same(name, QStringLiteral("driver")) ||
             same(name, QStringLiteral("variable")))
        chooseFromDevice(row, column, name);
}

// Globals_lib::dState carries the result and is shared with other dialogs, so it must be read
// directly after ShowModal, before another window can write it.
void winDesignerDisplay::chooseText(int row, int column)
{
    DesktopListBox& list = *BoxInspector_;
    std::shared_ptr<winText> const window = winText::Instance();
    window->Init(QStringLiteral("ActionParameters"), list.CellTextAt(row, column), QStringLiteral("txt"));
    window->fldText()->FontSize(12);
    window->ShowModal();
    // However the window closed, its text is the choice.
    list.CellTextAt(row, column, Globals_lib::dState);
    BoxInspector_Action(row, column);
}

// Relies on the inspector keeping device, driver and variable in three consecutive rows, in that
// order, since the rows above supply the arguments for the menu.
void winDesignerDisplay::chooseFromDevice(int row, int column, QString const& name)
{
    DesktopListBox& list = *BoxInspector_;
    bool const driver = same(name, QStringLiteral("driver"));
    bool const variable = same(name, QStringLiteral("variable"));
    // For a variable in row 7 the device is read from row 5 and the driver from row 6; for a
    // driver in row 6 the device is read from row 5. A row too near the top gives an empty device
    // instead of a negative index.
    QString const device = driver && row > 0 ? list.CellTextAt(row - 1, column)
                           : variable && row > 1 ? list.CellTextAt(row - 2, column)
                                                 : QString();
    // Without a device there are no drivers to offer, so neither a menu nor the cell editor opens.
    if (driver && device.isEmpty())
        return;
    std::shared_ptr<DesktopMenuItem> menu;
    try {
        if (driver)
            menu = Globals::Menu_Drivers(device);
        else if (variable)
            menu = Globals::Menu_DriverValues(device, row > 0 ? list.CellTextAt(row - 1, column) : QString());
        else
            menu = Globals::Menu_Devices();
    } catch (ravik::RuntimeException const&) {
        // The mirror holds nothing for that device or driver (typed by
        // hand, or its configuration not arrived yet): the value is typed.
        menu = nullptr;
    }
    // No menu, a dismissed menu and the item "Custom" all lead to typing in the cell. This differs
    // from the menus in BoxInspector_MouseUp, where dismissing changes nothing.
    std::shared_ptr<DesktopMenuItem> const chosen = menu ? menu->PopUp() : nullptr;
    if (!chosen || same(chosen->Text(), QStringLiteral("Custom"))) {
        list.EditCellAt(row, column);
        return;
    }
    QString const choice = chosen->Text();
    list.CellTextAt(row, column, choice);
    BoxInspector_Action(row, column);
    // A variable is the last link of the chain. A new device or driver goes on to request its
    // configuration: a driver pick asks for that driver of the device above, a device pick asks
    // for the device's "sys".
    if (variable)
        return;
    auto const handler = std::dynamic_pointer_cast<MessageHandler>(shared_from_this());
    if (driver)
        Commands::Cmd_GetConfig(device, choice, handler, false);
    else
        Commands::Cmd_GetConfig(choice, QStringLiteral("sys"), handler, false);
}

void winDesignerDisplay::colPicker_ColorSelected(ravik::Color colour)
{
    // The pick goes to the colour row the panel was opened for, whichever
    // row is selected now.
    int const row = BoxInspector_PropertyRow(colourProperty_);
    // The pick is dropped when no colour row was opened yet or the inspector no longer shows that
    // property.
    if (colourProperty_.isEmpty() || row < 0)
        return;
    QString const text = ravik::Variant(colour).StringValue();
    BoxInspector_->CellTextAt(row, 1, text);
    if (!dictProperty)
        return;
    // The value is written to the dictionary directly, without BoxInspector_Action, and the pane
    // is then redrawn from here.
    dictProperty->Value(colourProperty_, text);
    Pane_->Refresh(true);
}
