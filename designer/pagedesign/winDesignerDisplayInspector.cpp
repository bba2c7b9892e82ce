// The property inspector: the selected element or the page in sections,
// the live position rows, the colour rows' painting, and writing an edited
// value back to the design.

#include "designer/pagedesign/winDesignerDisplay.h"

#include "designer/json/CDictProperty.h"
#include "designer/pagedesign/inspector/InspectorSections.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/ui/InspectorRows.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

using ravik::DesktopListBox;
using ravik::Variant;
using ravik::same;

namespace {

// Whether the text reads as a value of the property's declared type; the
// framework's own conversion is lenient with numbers and truth values.
bool fitsType(QString const& typeName, QString const& text)
{
    QString const trimmed = text.trimmed();
    if (typeName == QLatin1String("Integer") || typeName == QLatin1String("Int32")) {
        // The text is already trimmed, so " 42 " and "-3" pass, while "1.5", "12px" and an empty
        // cell fail, because at least one digit is needed and nothing may follow the digits.
        static QRegularExpression const integer(QStringLiteral("^[+-]?[0-9]+$"));
        return integer.match(trimmed).hasMatch();
    }
    if (typeName == QLatin1String("Double") || typeName == QLatin1String("Single")) {
        bool ok = false;
        trimmed.toDouble(&ok);
        return ok;
    }
    if (typeName == QLatin1String("Boolean"))
        return same(trimmed, QStringLiteral("True")) || same(trimmed, QStringLiteral("False"));
    if (typeName == QLatin1String("Color"))
        return InspectorRows::ColourOf(trimmed).has_value();
    // A type not named above accepts whatever text was typed. For those, the catch in
    // BoxInspector_Action is the remaining guard against a value the property refuses.
    return true;
}

} // namespace

// Connects the inspector's list, the colour picker and the canvas to their handlers. All three
// controls are dereferenced here, so they must exist before the call.
void winDesignerDisplay::Init_Inspector()
{
    DesktopListBox& list = *BoxInspector_;
    list.RowExpanded.AddHandler([this](DesktopListBox&, int row) { BoxInspector_RowExpanded(row); });
    // Leaving a cell is what commits an edit. BoxInspector_Action checks the text and writes it to
    // the design at that moment, not at each key.
    list.CellFocusLost.AddHandler([this](DesktopListBox&, int row, int column) { BoxInspector_Action(row, column); });
    list.CellKeyDown.AddHandler(
        [this](DesktopListBox&, int row, int column, QString key) { return BoxInspector_CellKeyDown(row, column, key); });
    // A claimed press is reported again when the button comes up, where it
    // comes up.
    list.CellPressed.AddHandler(
        [this](DesktopListBox&, int row, int column, int, int) { return BoxInspector_MouseDown(row, column); });
    list.CellReleased.AddHandler([this](DesktopListBox&, int row, int column) { BoxInspector_MouseUp(row, column); });
    list.PaintCellBackground.AddHandler(
        [this](DesktopListBox&, ravik::Graphics& g, int row, int column) {
            return BoxInspector_PaintCellBackground(g, row, column);
        });
    list.DoublePressed.AddHandler([this](DesktopListBox&, int) { BoxInspector_DoublePressed(); });
    // The inspector has no contextual menu.
    list.ConstructContextualMenu.AddHandler([](DesktopListBox&, ravik::DesktopMenuItem&, int, int) { return false; });
    list.ContextualMenuItemSelected.AddHandler([](DesktopListBox&, ravik::DesktopMenuItem&) { return false; });
    colPicker_->ColorSelected.AddHandler(
        [this](ravik::DesktopColorPicker&, ravik::Color colour) { colPicker_ColorSelected(colour); });
    Pane_->SelectionChanged.AddHandler(
        [this](CPane&, std::shared_ptr<CPageElement> const& element) { Pane_Changed(element); });
    Pane_->UpdateCoordinates.AddHandler(
        [this](CPane&, QString const& left, QString const& top, QString const& width, QString const& height) {
            Pane_UpdateCoordinates(left, top, width, height);
        });
}

// Rebuilds the inspector for a new selection. A null element means that no element is selected,
// and the present page is inspected in its place. Both dictionaries are made afresh, so no row or
// value of the previous selection is carried over.
void winDesignerDisplay::Pane_Changed(std::shared_ptr<CPageElement> const& element)
{
    dictInspect = std::make_shared<ravik::Dictionary>();
    PagePanel1_->SelectedPanelIndex(1);
    // At this point dictProperty still holds the previous object. A cell edit that ends as the
    // focus moves to the canvas is therefore written to the object it was typed for; with the next
    // line moved ahead of this one, it would land on the new selection.
    Pane_->SetFocus();
    dictProperty = std::make_shared<CDictProperty>();
    if (element) {
        dictProperty->propertyObject(element);
        // A kind without sections leaves dictInspect empty, though dictProperty already holds the
        // element.
        if (auto const sections = InspectorSections::ForKind(element->type))
            InspectorSections::Fill(*sections, *dictProperty, *dictInspect);
    } else {
        // With no present page the dictionary gets no object, yet the page's sections are still
        // filled from it below.
        if (Pane_->presentPage)
            dictProperty->propertyObject(Pane_->presentPage);
        InspectorSections::Fill(InspectorSections::ForPage(), *dictProperty, *dictInspect);
    }
    BoxInspector_Show();
}

void winDesignerDisplay::BoxInspector_Show()
{
    if (dictInspect)
        InspectorRows::ShowSections(*BoxInspector_, *dictInspect);
    else
        BoxInspector_->RemoveAllRows();
}

void winDesignerDisplay::BoxInspector_RowExpanded(int row)
{
    InspectorRows::AddPropertyRows(*BoxInspector_, row);
}

QString winDesignerDisplay::inspectorName(int row) const
{
    return InspectorRows::RowName(*BoxInspector_, row);
}

// Finds a property's row by its tag and returns the first match, or -1 if there is none.
// Expandable rows are section heads and are skipped, so a section with the same tag is not taken
// for the property. Callers must expect -1, because rows are added when a section is expanded.
int winDesignerDisplay::BoxInspector_PropertyRow(QString const& name) const
{
    DesktopListBox const& list = *BoxInspector_;
    for (int row = 0; row < list.RowCount(); ++row)
        if (!list.RowExpandableAt(row) && same(list.RowTagAt(row).StringValue(), name))
            return row;
    return -1;
}

bool winDesignerDisplay::BoxInspector_PaintCellBackground(ravik::Graphics& g, int row, int column)
{
    return InspectorRows::PaintColourRow(*BoxInspector_, g, row, column);
}

void winDesignerDisplay::Pane_UpdateCoordinates(QString const& left, QString const& top, QString const& width,
                                                QString const& height)
{
    // Panel 1 is the one that holds the inspector's list; with another panel in front there is
    // nothing to update.
    if (PagePanel1_->SelectedPanelIndex() != 1)
        return;
    std::pair<char const*, QString const*> const cells[] = {
        {"height", &height}, {"left", &left}, {"top", &top}, {"width", &width}};
    for (auto const& [name, text] : cells) {
        int const row = BoxInspector_PropertyRow(QString::fromLatin1(name));
        // The row being edited is left alone, or a move on the canvas would overwrite what the
        // user is typing there. Just the cell's text is set here; nothing is written to the
        // design.
        if (row >= 0 && BoxInspector_->EditedRow() != row)
            BoxInspector_->CellTextAt(row, 1, *text);
    }
}

// Returns true when the name is already taken by another element, on whichever page of the project
// it sits, so BoxInspector_Action refuses the name on true. Without a project nothing can clash
// and the result is false.
bool winDesignerDisplay::BoxInspector_UniqueName(QString const& name) const
{
    if (!Pane_->pageProject)
        return false;
    // The edited object is told apart by its address, not its name, so leaving an element's own
    // name unchanged does not count as a clash.
    ravik::Object const* const edited = dictProperty ? dictProperty->propertyObject().get() : nullptr;
    for (std::shared_ptr<CPage> const& page : Pane_->pageProject->pages) {
        if (!page)
            continue;
        for (std::shared_ptr<CPageElement> const& element : page->arrayElements)
            if (element && element.get() != edited && same(element->name, name))
                return true;
    }
    return false;
}

// Writes an edited cell back to the inspected object. Page names, element names and the other
// properties take separate ways, because a name must first be compared with others and a renamed
// page also changes the page list.
void winDesignerDisplay::BoxInspector_Action(int row, int column)
{
    DesktopListBox& list = *BoxInspector_;
    // Column 1 holds the values. The row is checked against the present count because the list may
    // have been refilled by the time the loss of focus is reported.
    if (column != 1 || row < 0 || row >= list.RowCount() || !dictProperty)
        return;
    QString const key = inspectorName(row);
    QString const text = list.CellTextAt(row, column);
    std::shared_ptr<ravik::Object> const object = dictProperty->propertyObject();
    auto const page = std::dynamic_pointer_cast<CPage>(object);
    // Section heads, and rows whose name the object has no property for, write nothing.
    bool const isKey = !list.RowExpandableAt(row) && dictProperty->HasKey(key);
    if (isKey && same(key, QStringLiteral("name")) && page) {
        bool clash = false;
        // The page itself is left out of the comparison, so confirming its present name is
        // accepted.
        if (Pane_->pageProject)
            for (std::shared_ptr<CPage> const& other : Pane_->pageProject->pages)
                clash = clash || (other && other != page && same(other->name, text));
        // The test for a project also protects the other branch, which reads the project's page
        // list.
        if (clash || !Pane_->pageProject) {
            ravik::MessageBox(QStringLiteral("Page name must be unique. ") + text + QStringLiteral(" is in use."));
        } else {
            dictProperty->Value(key, text);
            // The page list shows the new name, its row still selected.
            std::vector<std::shared_ptr<CPage>> const& pages = Pane_->pageProject->pages;
            // The row is found again by the page's position and not by its old row number, since
            // BoxPages_Show refills the list. For the third page, index is 2 and the row whose tag
            // is 2 gets selected.
            std::int64_t const index = std::find(pages.begin(), pages.end(), page) - pages.begin();
            BoxPages_Show();
            for (int each = 0; each < BoxPages_->RowCount(); ++each)
                if (BoxPages_->RowTagAt(each).Int64Value() == index)
                    BoxPages_->SelectedRowIndex(each);
            Init_Menus(mode());
        }
    } else if (isKey && same(key, QStringLiteral("name"))) {
        if (BoxInspector_UniqueName(text))
            ravik::MessageBox(QStringLiteral("Element name must be unique. ") + text + QStringLiteral(" is in use."));
        else
            dictProperty->Value(key, text);
    } else if (isKey) {
        // Stays false both when the text does not fit the type and when the property throws on
        // being set; the two cases end alike below.
        bool written = false;
        if (fitsType(dictProperty->TypeName(key), text)) {
            try {
                dictProperty->Value(key, text);
                written = true;
            } catch (ravik::RuntimeException const&) {
            }
        }
        // The cell goes back to the stored value. With "abc" typed for an Integer, fitsType is
        // false, nothing is written and the cell again shows the number the property holds.
        if (!written)
            list.CellTextAt(row, column, InspectorRows::ValueText(dictProperty->Value(key)));
        else if (same(key, QStringLiteral("videoURL")))
            if (auto const element = std::dynamic_pointer_cast<CPageElement>(object))
                Pane_->Connect_Video(element);
    }
    // Runs after a refused edit too, since none of the branches above returns early.
    Pane_->Refresh(true);
}

bool winDesignerDisplay::BoxInspector_CellKeyDown(int row, int column, QString const& key)
{
    return InspectorRows::MoveEdit(*BoxInspector_, row, column, key);
}

void winDesignerDisplay::BoxInspector_DoublePressed()
{
    InspectorRows::ToggleSelectedSection(*BoxInspector_);
}
