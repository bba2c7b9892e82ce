// The property inspector: the project, frame and layer pages, their colour,
// device and driver rows, the editor's keys and the commit of a value.

#include "designer/leddesign/winDesignerPixel.h"

#include "designer/app/Commands.h"
#include "designer/catalogue/GlobalPickers.h"
#include "designer/core/Globals_lib.h"
#include "designer/json/CDictProperty.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CLayer.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/ui/InspectorRows.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"
#include "ravik/core/TextCompare.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopColorPicker.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Keyboard.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <optional>

using ravik::DesktopListBox;
using ravik::Dictionary;
using ravik::Variant;

void winDesignerPixel::BoxInspector_Init()
{
    DesktopListBox& list = *boxInspector_;
    list.ColumnCount(2);
    list.ColumnWidths(QStringLiteral("110"));
    list.ColumnTypeAt(1, DesktopListBox::CellTypes::TextField);
    list.DefaultRowHeight(-1);
}

void winDesignerPixel::BoxInspector_Change(QString const& kind)
{
    dictInspect = std::make_shared<Dictionary>();
    dictProperty = std::make_shared<CDictProperty>();
    if (ravik::same(kind, QStringLiteral("Project")))
        Inspect_Project();
    else if (ravik::same(kind, QStringLiteral("Frame")))
        Inspect_Frame();
    else if (ravik::same(kind, QStringLiteral("Layer")))
        Inspect_Layer();
    BoxInspector_Show();
}

void winDesignerPixel::fillInspector(std::shared_ptr<ravik::Object> const& object, QStringList const& sections,
                                     QList<QStringList> const& names)
{
    std::vector<std::shared_ptr<Dictionary>> records;
    for (qsizetype i = 0; i < sections.size(); ++i)
        records.push_back(std::make_shared<Dictionary>());
    dictProperty->propertyObject(object);
    for (qsizetype i = 0; i < sections.size(); ++i)
        dictInspect->Value(sections[i], Variant(records[std::size_t(i)]));
    for (qsizetype k = 0; k < dictProperty->KeyCount(); ++k) {
        QString const key = dictProperty->Key(k).StringValue();
        for (qsizetype s = 0; s < names.size(); ++s) {
            bool const filed = std::any_of(names[s].begin(), names[s].end(),
                                           [&](QString const& name) { return ravik::same(name, key); });
            if (filed) {
                records[std::size_t(s)]->Value(key, dictProperty->Value(key));
                break;
            }
        }
    }
}

void winDesignerPixel::Inspect_Project()
{
    fillInspector(pane_->neoProject,
                  {QStringLiteral("ID"), QStringLiteral("Position"), QStringLiteral("Appearance "), QStringLiteral("IOT ")},
                  {{QStringLiteral("dateString"), QStringLiteral("name"), QStringLiteral("version")},
                   {QStringLiteral("height"), QStringLiteral("hMargain"), QStringLiteral("pixSize"),
                    QStringLiteral("pixSpacing"), QStringLiteral("width"), QStringLiteral("wMargain")},
                   {QStringLiteral("defaultColor"), QStringLiteral("columnCount"), QStringLiteral("countDirection"),
                    QStringLiteral("rowCount")},
                   {QStringLiteral("device"), QStringLiteral("driver")}});
}

void winDesignerPixel::Inspect_Frame()
{
    std::vector<std::shared_ptr<CFrame>> const& frames = project().arrayFrames;
    std::int64_t const index = pane_->selectedFrameIndex;
    if (index < 0 || std::size_t(index) >= frames.size())
        throw ravik::OutOfBoundsException(QStringLiteral("the design has no frame %1").arg(index));
    fillInspector(frames[std::size_t(index)],
                  {QStringLiteral("ID"), QStringLiteral("Appearance "), QStringLiteral("Action "), QStringLiteral("Animate ")},
                  {{QStringLiteral("Name")}, {}, {}, {QStringLiteral("transitionIn"), QStringLiteral("transitionOut")}});
}

void winDesignerPixel::Inspect_Layer()
{
    std::vector<std::shared_ptr<CFrame>> const& frames = project().arrayFrames;
    std::int64_t const frameIndex = pane_->selectedFrameIndex;
    if (frameIndex < 0 || std::size_t(frameIndex) >= frames.size())
        throw ravik::OutOfBoundsException(QStringLiteral("the design has no frame %1").arg(frameIndex));
    std::vector<std::shared_ptr<CLayer>> const& layers = frames[std::size_t(frameIndex)]->arrayLayers;
    std::int64_t const index = pane_->selectedLayerIndex;
    if (index < 0 || std::size_t(index) >= layers.size())
        throw ravik::OutOfBoundsException(QStringLiteral("the frame has no layer %1").arg(index));
    fillInspector(layers[std::size_t(index)],
                  {QStringLiteral("ID"), QStringLiteral("Position"), QStringLiteral("Appearance "), QStringLiteral("Action ")},
                  {{QStringLiteral("Name")},
                   {QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("width"), QStringLiteral("height")},
                   {},
                   {}});
}

void winDesignerPixel::BoxInspector_Show()
{
    InspectorRows::ShowSections(*boxInspector_, *dictInspect);
}

void winDesignerPixel::BoxInspector_RowExpanded(DesktopListBox& list, int row)
{
    InspectorRows::AddPropertyRows(list, row);
}

QString winDesignerPixel::inspectorName(int row) const
{
    return InspectorRows::RowName(*boxInspector_, row);
}

bool winDesignerPixel::BoxInspector_PaintCellBackground(DesktopListBox& list, ravik::Graphics& g, int row, int column)
{
    return InspectorRows::PaintColourRow(list, g, row, column);
}

bool winDesignerPixel::BoxInspector_MouseDown(int row, int column)
{
    DesktopListBox& list = *boxInspector_;
    if (row < 0 || row >= list.RowCount())
        return true;
    if (list.RowExpandableAt(row))
        return false;
    QString const name = inspectorName(row);
    if (column == 0) {
        if (InspectorRows::IsColourName(name)) {
            ravik::Color const initial = InspectorRows::ColourOf(list.CellTextAt(row, 1)).value_or(ravik::Color());
            colPicker_->Show(initial, QStringLiteral("Change ") + name, 0, 0, 230, 415);
        }
        return false;
    }
    return ravik::same(name, QStringLiteral("device")) || ravik::same(name, QStringLiteral("driver"));
}

void winDesignerPixel::BoxInspector_MouseUp(int row, int column, QPoint const&)
{
    DesktopListBox& list = *boxInspector_;
    if (column != 1)
        return;
    list.SelectedRowIndex(row);
    if (row < 0 || row >= list.RowCount())
        return;
    QString const name = inspectorName(row);
    bool const driver = ravik::same(name, QStringLiteral("driver"));
    if (!driver && !ravik::same(name, QStringLiteral("device")))
        return;
    QString const device = driver && row > 0 ? list.CellTextAt(row - 1, column) : QString();
    if (driver && device.isEmpty())
        return;
    std::shared_ptr<ravik::DesktopMenuItem> const menu =
        driver ? Globals::Menu_Drivers(device) : Globals::Menu_Devices();
    std::shared_ptr<ravik::DesktopMenuItem> const chosen = menu->PopUp();
    if (!chosen || ravik::same(chosen->Text(), QStringLiteral("Custom"))) {
        list.EditCellAt(row, column);
        return;
    }
    QString const choice = chosen->Text();
    list.CellTextAt(row, column, choice);
    BoxInspector_Action(row, column);
    auto const handler = std::dynamic_pointer_cast<MessageHandler>(shared_from_this());
    if (driver)
        Commands::Cmd_GetConfig(list.CellTextAt(row - 1, column), choice, handler, false);
    else
        Commands::Cmd_GetConfig(choice, QStringLiteral("sys"), handler, false);
}

void winDesignerPixel::BoxInspector_DoublePressed(DesktopListBox& list)
{
    InspectorRows::ToggleSelectedSection(list);
}

bool winDesignerPixel::BoxInspector_CellKeyDown(DesktopListBox& list, int row, int column, QString const& key)
{
    return InspectorRows::MoveEdit(list, row, column, key);
}

void winDesignerPixel::BoxInspector_CellAction(DesktopListBox&, int row, int column)
{
    if (!rebuilding_)
        BoxInspector_Action(row, column);
}

bool winDesignerPixel::acceptsInspectorValue(QString const& name, QString const& text)
{
    auto const* projectPage = dynamic_cast<CNeoProject const*>(dictProperty->propertyObject().get());
    static QStringList const sizes = {QStringLiteral("pixSize"),    QStringLiteral("pixSpacing"),
                                      QStringLiteral("wMargain"),   QStringLiteral("hMargain"),
                                      QStringLiteral("rowCount"),   QStringLiteral("columnCount"),
                                      QStringLiteral("width"),      QStringLiteral("height")};
    auto const sized = std::find_if(sizes.begin(), sizes.end(), [&](QString const& s) { return ravik::same(s, name); });
    if (!projectPage || sized == sizes.end())
        return true;
    bool ok = false;
    std::int64_t const value = text.trimmed().toLongLong(&ok);
    if (!ok) {
        ravik::MessageBox(QStringLiteral("%1 must be a whole number; \"%2\" is not one.").arg(*sized, text));
        return false;
    }
    CNeoProject candidate;
    candidate.pixSize = projectPage->pixSize;
    candidate.pixSpacing = projectPage->pixSpacing;
    candidate.wMargain = projectPage->wMargain;
    candidate.hMargain = projectPage->hMargain;
    candidate.rowCount = projectPage->rowCount;
    candidate.columnCount = projectPage->columnCount;
    candidate.width = projectPage->width;
    candidate.height = projectPage->height;
    std::int64_t* const fields[] = {&candidate.pixSize,  &candidate.pixSpacing,  &candidate.wMargain,
                                    &candidate.hMargain, &candidate.rowCount,    &candidate.columnCount,
                                    &candidate.width,    &candidate.height};
    *fields[sized - sizes.begin()] = value;
    QString refusal;
    if (candidate.pixSize < 1)
        refusal = QStringLiteral("An LED must be at least 1 pixel in size (pixSize).");
    else if (candidate.pixSpacing < 0 || candidate.wMargain < 0 || candidate.hMargain < 0)
        refusal = QStringLiteral("The spacing and the margins cannot be negative (%1).").arg(*sized);
    else if (candidate.rowCount > CNeoProject::MaxRowsOrColumns || candidate.columnCount > CNeoProject::MaxRowsOrColumns)
        refusal = QStringLiteral("A design has at most %1 rows and %1 columns.").arg(CNeoProject::MaxRowsOrColumns);
    bool const newDesign = ravik::same(name, QStringLiteral("rowCount")) || ravik::same(name, QStringLiteral("columnCount"));
    if (refusal.isEmpty() && !newDesign) {
        std::int64_t const across = candidate.step() * candidate.columnCount + 2 * candidate.wMargain;
        std::int64_t const down = candidate.step() * candidate.rowCount + 2 * candidate.hMargain;
        std::int64_t const largest = std::max({across, down, candidate.width, candidate.height});
        if (largest > MaxPageSide)
            refusal = QStringLiteral("The page would be %1 pixels across; the designer draws pages of at most %2 pixels.")
                          .arg(largest)
                          .arg(MaxPageSide);
    }
    if (refusal.isEmpty())
        return true;
    ravik::MessageBox(refusal + QStringLiteral(" The value stays ") + InspectorRows::ValueText(dictProperty->Value(*sized)) + '.');
    return false;
}

void winDesignerPixel::BoxInspector_Action(int row, int column)
{
    DesktopListBox& list = *boxInspector_;
    if (column != 1 || row < 0 || row >= list.RowCount())
        return;
    QString const name = inspectorName(row);
    QString const text = list.CellTextAt(row, column);
    bool const newDesign = ravik::same(name, QStringLiteral("rowCount")) || ravik::same(name, QStringLiteral("columnCount"));
    // A new count starts a new design: the user is asked before a changed
    // one goes, and Cancel keeps it with its count.
    if (!acceptsInspectorValue(name, text) || (newDesign && !MaySetDesignAside())) {
        list.CellTextAt(row, column, InspectorRows::ValueText(dictProperty->Value(name)));
        return;
    }
    try {
        dictProperty->Value(name, text);
    } catch (ravik::RuntimeException const&) {
        ravik::MessageBox(QStringLiteral("\"%1\" is no value for %2; it stays %3.")
                              .arg(text, name, InspectorRows::ValueText(dictProperty->Value(name))));
        list.CellTextAt(row, column, InspectorRows::ValueText(dictProperty->Value(name)));
        return;
    }
    if (newDesign)
        rebuildAfterCommit(true);
    else if (dictProperty->HasKey(QStringLiteral("rowCount")))
        rebuildAfterCommit(false);
    pane_->Refresh();
}

void winDesignerPixel::rebuildAfterCommit(bool newDesign)
{
    // The list's rows cannot go while the event of one of them runs, so the
    // window is put in order again once that event has returned. The sizes
    // are those of the commit.
    std::int64_t const rows = dictProperty->Value(QStringLiteral("rowCount")).Int64Value();
    std::int64_t const columns = dictProperty->Value(QStringLiteral("columnCount")).Int64Value();
    std::shared_ptr<CNeoProject> const shown = newDesign ? nullptr : pane_->neoProject;
    std::weak_ptr<ravik::DesktopWindow> const window = weak_from_this();
    QTimer::singleShot(0, QCoreApplication::instance(), [window, rows, columns, shown] {
        auto const designer = std::static_pointer_cast<winDesignerPixel>(window.lock());
        if (!designer || designer->IsClosed())
            return;
        ravik::Guard([&] {
            DesktopListBox& list = *designer->boxInspector_;
            // An editor the keys moved on to opens again in the rebuilt page,
            // which has the same rows in the same places.
            int const editedRow = list.EditedRow();
            int const editedColumn = list.EditedColumn();
            // The design shown again keeps what was last saved: its edits
            // are still unsaved.
            QString const clean = designer->cleanText_;
            designer->rebuilding_ = true;
            try {
                designer->Init(rows, columns, shown);
            } catch (...) {
                designer->rebuilding_ = false;
                throw;
            }
            designer->rebuilding_ = false;
            if (shown)
                designer->cleanText_ = clean;
            if (editedRow >= 0 && editedRow < list.RowCount())
                list.EditCellAt(editedRow, editedColumn);
        });
    });
}
