/*
 * Builds a matrix project and keeps its list of frames. Both forms of Init check the size first
 * and then rebuild the layout grid, which places every LED on the canvas and numbers it along the
 * chain. The form that takes a size also empties the frame list and adds the starting frames, each
 * named by its position in that list. The counts, pixel sizes, margins and count direction are
 * shared state: they must be set before the layout is built, and later changes to them reach the
 * grid only through another Init.
 */
#include "designer/leddesign/CNeoProject.h"

#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CSequence.h"
#include "designer/leddesign/ObjectList.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/Introspection.h"
#include "ravik/core/TextCompare.h"

namespace {

// Exactly 1024 passes, and so do zero and negative counts, which DefaultGrid turns into an empty
// layout. The limit also keeps the product of rows and columns at 1048576 or less, so the chain
// vector in DefaultGrid stays bounded.
void checkSize(std::int64_t rows, std::int64_t columns)
{
    if (rows > CNeoProject::MaxRowsOrColumns || columns > CNeoProject::MaxRowsOrColumns)
        throw ravik::OutOfBoundsException(QStringLiteral("an LED design of %1 rows and %2 columns is larger than %3 × %3")
                                              .arg(rows)
                                              .arg(columns)
                                              .arg(CNeoProject::MaxRowsOrColumns));
}

// The number of the LED at a row and column along the chain.
std::int64_t chainNumber(std::int64_t direction, std::int64_t r, std::int64_t c, std::int64_t rows, std::int64_t columns)
{
    // On 3 rows of 4 columns, the LED at row 1, column 0 is number 4 in direction 0, but 7 in
    // direction 1, where odd rows run backwards (4 + 4 - 1 - 0). The LED at row 0, column 1 is
    // number 3 in direction 2 and 5 in direction 3 (3 + 3 - 1 - 0). DefaultGrid lets only 0 to 3
    // through, so the default case means 3.
    switch (direction) {
    case 0: return r * columns + c;
    case 1: return r * columns + (r % 2 == 0 ? c : columns - 1 - c);
    case 2: return c * rows + r;
    default: return c * rows + (c % 2 == 0 ? r : rows - 1 - r);
    }
}

} // namespace

ravik::TypeInfo const& CNeoProject::StaticType()
{
    using ravik::property;
    static ravik::TypeInfo const info(
        QStringLiteral("CNeoProject"), &Object::StaticType(), ravik::makeFactory<CNeoProject>(),
        {ObjectList::property(QStringLiteral("arrayFrames"), &CNeoProject::arrayFrames),
         property(QStringLiteral("gridLayout"), &CNeoProject::gridLayout),
         property(QStringLiteral("rowCount"), &CNeoProject::rowCount),
         property(QStringLiteral("hMargain"), &CNeoProject::hMargain),
         property(QStringLiteral("pixSize"), &CNeoProject::pixSize),
         property(QStringLiteral("pixSpacing"), &CNeoProject::pixSpacing),
         property(QStringLiteral("columnCount"), &CNeoProject::columnCount),
         property(QStringLiteral("wMargain"), &CNeoProject::wMargain),
         property(QStringLiteral("width"), &CNeoProject::width),
         property(QStringLiteral("height"), &CNeoProject::height),
         property(QStringLiteral("dateString"), &CNeoProject::dateString),
         property(QStringLiteral("version"), &CNeoProject::version),
         property(QStringLiteral("name"), &CNeoProject::name), property(QStringLiteral("device"), &CNeoProject::device),
         property(QStringLiteral("driver"), &CNeoProject::driver),
         property(QStringLiteral("defaultColor"), &CNeoProject::defaultColor),
         ObjectList::property(QStringLiteral("arraySequences"), &CNeoProject::arraySequences),
         property(QStringLiteral("countDirection"), &CNeoProject::countDirection)});
    return info;
}

void CNeoProject::Init(std::int64_t rows, std::int64_t columns)
{
    checkSize(rows, columns);
    arrayFrames.clear();
    // Both counts have to be stored before DefaultGrid runs, since it reads them from the project
    // rather than taking arguments.
    rowCount = rows;
    columnCount = columns;
    DefaultGrid();
    // With the default sizes the step is 22, so 8 columns give 8 * 22 + 2 * 10 = 196 pixels.
    width = columnCount * step() + 2 * wMargain;
    height = rowCount * step() + 2 * hMargain;
    // Frame_Add picks the name from the list's length, so these calls depend on the list having
    // been cleared above. The first frame, "Layout", is given no layer here.
    Frame_Add();
    Frame_Add();
    arrayFrames.back()->Layer_Add();
    Frame_Add();
    arrayFrames.back()->Layer_Add();
}

void CNeoProject::Init()
{
    checkSize(rowCount, columnCount);
    DefaultGrid();
}

void CNeoProject::DefaultGrid()
{
    std::int64_t const pitch = step();
    // The old grid is replaced before the settings are tested, so an unknown direction or an empty
    // matrix leaves an empty layout and not the previous one.
    gridLayout = std::make_shared<CGrid>();
    if (countDirection < 0 || countDirection > 3 || rowCount <= 0 || columnCount <= 0)
        return;
    // Cells are made along the chain, so each row is entered in the order
    // its LEDs are met.
    std::int64_t const count = rowCount * columnCount;
    // The chain numbers of a matrix are distinct and run from 0 to count - 1, so every slot is
    // filled exactly once and no null cell is left for the loop at the end.
    std::vector<std::shared_ptr<CCell>> chain(static_cast<std::size_t>(count));
    for (std::int64_t r = 0; r < rowCount; ++r) {
        for (std::int64_t c = 0; c < columnCount; ++c) {
            auto cell = std::make_shared<CCell>();
            cell->row = r;
            cell->column = c;
            cell->left = wMargain + c * pitch;
            cell->top = hMargain + r * pitch;
            cell->enabled = true;
            cell->ledID = chainNumber(countDirection, r, c, rowCount, columnCount);
            // The move takes effect inside the assignment, after ledID has been read for the
            // index.
            chain[size_t(cell->ledID)] = std::move(cell);
        }
    }
    // In direction 1 with 3 columns, row 1 is filed as columns 2, 1, 0, and a walk over the grid
    // then meets its LEDs in chain order.
    for (std::shared_ptr<CCell> const& cell : chain)
        gridLayout->Cell(cell);
}

void CNeoProject::Frame_Add()
{
    auto frame = std::make_shared<CFrame>();
    // Taken before the frame is appended, so it is the new frame's own index; index 2 gives "Frame
    // 0".
    std::size_t const index = arrayFrames.size();
    arrayFrames.push_back(frame);
    if (index == 0)
        frame->name = QStringLiteral("Layout");
    else if (index == 1)
        frame->name = QStringLiteral("Background");
    else
        frame->name = QStringLiteral("Frame %1").arg(index - 2);
}

void CNeoProject::Frame_Remove(std::int64_t index)
{
    // The check must come before the iterator arithmetic, which is undefined outside the list. The
    // frames that move down keep their names.
    ObjectList::checkIndex(arrayFrames, index);
    arrayFrames.erase(arrayFrames.begin() + index);
}

void CNeoProject::ThumbNail_Frame()
{
}

void CNeoProject::ThumbNail_Layer()
{
}

void CNeoProject::Frame_Insert(std::int64_t index)
{
    // An index equal to the number of frames is allowed and appends.
    if (index < 0 || index > std::int64_t(arrayFrames.size()))
        throw ravik::OutOfBoundsException(
            QStringLiteral("a frame cannot be inserted at %1 of %2").arg(index).arg(arrayFrames.size()));
    auto frame = std::make_shared<CFrame>();
    arrayFrames.insert(arrayFrames.begin() + index, frame);
    // A size of 1 after the insertion means the list was empty, so there is no other frame to
    // rename.
    if (arrayFrames.size() == 1) {
        frame->name = QStringLiteral("Layout");
        return;
    }
    frame->name = QStringLiteral("Frame %1").arg(index);
    for (std::size_t i = std::size_t(index); i < arrayFrames.size(); ++i) {
        if (ravik::same(arrayFrames[i]->name.left(5), QStringLiteral("Frame")))
            arrayFrames[i]->name = QStringLiteral("Frame %1").arg(i);
    }
}

std::shared_ptr<CFrame> CNeoProject::Frame_Get(std::int64_t index) const
{
    return ObjectList::elementOrNone(arrayFrames, index);
}

void CNeoProject::Frame_Clear(std::int64_t)
{
}
