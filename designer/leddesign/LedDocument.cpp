/*
 * Turns an LED design into a JSON item and back through myJasonConverter, and refuses a design
 * whose grids or measures do not hold together. Write runs Check before it converts and Read runs
 * it after, so both directions keep to the same rules. Check tests the numbers first, then the
 * layout grid, then the grids of layers and, through one TransitionWalk, those reached by
 * transitions and sequences. The first fault ends the work by an exception; nothing in the project
 * is repaired.
 */
#include "designer/leddesign/LedDocument.h"

#include "designer/json/myJasonConverter.h"
#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CLayer.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CSequence.h"
#include "designer/leddesign/CTransition.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/JSONItem.h"

#include <unordered_set>

using ravik::Variant;

namespace {

// Being [[noreturn]], it lets the checks below stand as plain ifs: the code after each may rely on
// its condition, such as a row pointer that is not null.
[[noreturn]] void refuseDesign(QString const& what)
{
    throw ravik::UnsupportedFormatException(QStringLiteral("The LED design is damaged: %1.").arg(what));
}

// Every row a dictionary of cells under integer keys; calls onRow(row key,
// row) and onCell(column key, cell) for each.
template <class OnRow, class OnCell>
void checkGrid(CGrid const& grid, QString const& where, OnRow const& onRow, OnCell const& onCell)
{
    for (Variant const& rowKey : grid.Keys()) {
        if (!rowKey.IsInteger())
            refuseDesign(QStringLiteral("%1 has a row key that is not a number").arg(where));
        Variant const rowEntry = grid.Value(rowKey);
        // A value that is no object gives null here, and so does an object of another class
        // through the cast, so one test refuses both.
        auto const row = rowEntry.IsObject() ? std::dynamic_pointer_cast<ravik::Dictionary>(rowEntry.ObjectValue())
                                             : nullptr;
        if (!row)
            refuseDesign(QStringLiteral("row %1 of %2 is not a dictionary of cells").arg(rowKey.StringValue(), where));
        // onRow comes before the row's columns are looked at, so a wrong cell count is reported
        // ahead of a wrong column in that row.
        onRow(rowKey.Int64Value(), *row);
        for (Variant const& columnKey : row->Keys()) {
            if (!columnKey.IsInteger())
                refuseDesign(QStringLiteral("row %1 of %2 has a column key that is not a number")
                           .arg(rowKey.StringValue(), where));
            Variant const cellEntry = row->Value(columnKey);
            if (!cellEntry.IsA<CCell>())
                refuseDesign(QStringLiteral("row %1, column %2 of %3 is not an LED cell")
                           .arg(rowKey.StringValue(), columnKey.StringValue(), where));
            onCell(columnKey.Int64Value());
        }
    }
}

// Passes over a null grid and tests the form alone: the empty callbacks set no limits on counts or
// key ranges, so such a grid may have gaps.
void checkCells(std::shared_ptr<CGrid> const& grid, QString const& where)
{
    if (grid)
        checkGrid(*grid, where, [](std::int64_t, ravik::Dictionary const&) {}, [](std::int64_t) {});
}

// A full grid is proved by counting: the right number of rows, each key in range and no key twice
// leave no room for a gap, and the same holds for the columns of each row. With 2 rows and 3
// columns, the row keys must be 0 and 1, and each row must have the column keys 0, 1 and 2. A
// design without a layout grid passes.
void checkLayout(CNeoProject const& project)
{
    if (!project.gridLayout)
        return;
    QString const where = QStringLiteral("the layout grid");
    CGrid const& grid = *project.gridLayout;
    if (grid.KeyCount() != project.rowCount)
        refuseDesign(QStringLiteral("the layout grid has %1 rows where the design has %2")
                   .arg(grid.KeyCount())
                   .arg(project.rowCount));
    checkGrid(
        grid, where,
        [&](std::int64_t row, ravik::Dictionary const& cells) {
            if (row < 0 || row >= project.rowCount)
                refuseDesign(QStringLiteral("the layout grid has a row %1 outside rows 0 to %2").arg(row).arg(project.rowCount - 1));
            if (cells.KeyCount() != project.columnCount)
                refuseDesign(QStringLiteral("row %1 of the layout grid has %2 cells where the design has %3 columns")
                           .arg(row)
                           .arg(cells.KeyCount())
                           .arg(project.columnCount));
        },
        [&](std::int64_t column) {
            if (column < 0 || column >= project.columnCount)
                refuseDesign(QStringLiteral("the layout grid has a column %1 outside columns 0 to %2")
                           .arg(column)
                           .arg(project.columnCount - 1));
        });
}

// The grids a transition reaches, each transition and sequence frame once.
class TransitionWalk {
public:
    // An object goes into seen_ before its neighbours are visited, so a ring, such as a transition
    // whose source frame leads back to it, comes to an end.
    void transition(std::shared_ptr<CTransition> const& t)
    {
        if (!t || !seen_.insert(t.get()).second)
            return;
        checkCells(t->arrayFrames, QStringLiteral("a transition's grid"));
        frame(t->frameSrc);
        frame(t->frameDest);
    }
    void frame(std::shared_ptr<CSequenceFrame> const& f)
    {
        if (!f || !seen_.insert(f.get()).second)
            return;
        checkCells(f->gridPixel, QStringLiteral("the grid of sequence frame \"%1\"").arg(f->name));
        transition(f->transitionIn);
        transition(f->transitionOut);
    }

private:
    std::unordered_set<void const*> seen_;
};

} // namespace

namespace LedDocument {

void RegisterClasses()
{
    for (ravik::TypeInfo const* type :
         {&CNeoProject::StaticType(), &CFrame::StaticType(), &CLayer::StaticType(), &CCell::StaticType(),
          &CGrid::StaticType(), &CSequence::StaticType(), &CSequenceFrame::StaticType(), &CTransition::StaticType()})
        myJasonConverter::RegisterDesignClass(*type);
}

void Check(CNeoProject const& project)
{
    // Zero is accepted for either. The limits are tested ahead of checkLayout, which compares its
    // counts and keys with these two numbers.
    for (std::int64_t const size : {project.rowCount, project.columnCount}) {
        if (size < 0 || size > CNeoProject::MaxRowsOrColumns)
            refuseDesign(QStringLiteral("%1 rows and %2 columns, where 0 to %3 are possible")
                       .arg(project.rowCount)
                       .arg(project.columnCount)
                       .arg(CNeoProject::MaxRowsOrColumns));
    }
    // Places are worked out from these; beyond this bound they would
    // overflow, and no page could show them.
    constexpr std::int64_t MaxGeometry = 1000000000;
    // Negative measures pass within the bound: -5 is accepted, 1000000001 and -1000000001 are
    // refused.
    for (std::int64_t const measure : {project.wMargain, project.hMargain, project.pixSize, project.pixSpacing}) {
        if (measure < -MaxGeometry || measure > MaxGeometry)
            refuseDesign(QStringLiteral("margins, LED size and spacing of %1, %2, %3 and %4 pixels")
                             .arg(project.wMargain)
                             .arg(project.hMargain)
                             .arg(project.pixSize)
                             .arg(project.pixSpacing));
    }
    checkLayout(project);
    // One walk serves the whole project, so a transition shared by several frames, layers or
    // sequences is checked once.
    TransitionWalk transitions;
    for (std::shared_ptr<CFrame> const& frame : project.arrayFrames) {
        transitions.transition(frame->transitionIn);
        transitions.transition(frame->transitionOut);
        for (std::shared_ptr<CLayer> const& layer : frame->arrayLayers) {
            QString const where = QStringLiteral("layer \"%1\" of frame \"%2\"").arg(layer->name, frame->name);
            checkCells(layer->gridPixel, where);
            checkCells(layer->gridPixelSaved, QStringLiteral("the saved grid of ") + where);
            transitions.transition(layer->transitionIn);
            transitions.transition(layer->transitionInOut);
        }
    }
    for (std::shared_ptr<CSequence> const& sequence : project.arraySequences) {
        for (std::shared_ptr<CSequenceFrame> const& frame : sequence->arrayFrames)
            transitions.frame(frame);
    }
}

std::shared_ptr<ravik::JSONItem> Write(std::shared_ptr<CNeoProject> const& project, bool allowImages)
{
    if (!project)
        throw ravik::NilObjectException(QStringLiteral("there is no LED design to write"));
    Check(*project);
    RegisterClasses();
    myJasonConverter converter;
    converter.allowImages = allowImages;
    return converter.toJSONItem(project, QString());
}

std::shared_ptr<CNeoProject> Read(std::shared_ptr<ravik::JSONItem> const& json)
{
    if (!json)
        throw ravik::NilObjectException(QStringLiteral("there is no document to read an LED design from"));
    // The converter makes the model classes by name, so they have to be registered before fromJSON
    // runs.
    RegisterClasses();
    myJasonConverter converter;
    auto project = std::dynamic_pointer_cast<CNeoProject>(converter.fromJSON(json));
    if (!project)
        throw ravik::UnsupportedFormatException(QStringLiteral("The document holds no LED design."));
    Check(*project);
    return project;
}

} // namespace LedDocument
