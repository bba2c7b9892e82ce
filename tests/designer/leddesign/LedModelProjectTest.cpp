// The LED project: the layout grid numbered along the chain in the four
// count directions, the sizes and standard frames of a new project, and
// adding, inserting, removing and getting frames.
#include "tests/designer/leddesign/LedBuilders.h"

#include "designer/leddesign/CSequence.h"
#include "ravik/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace ledtest;

namespace {

// The LED numbers of each row, from the left column to the right.
QStringList numbersByRow(CNeoProject const& p)
{
    QStringList rows;
    for (std::int64_t r = 0; r < p.rowCount; ++r) {
        QStringList row;
        for (std::int64_t c = 0; c < p.columnCount; ++c)
            row << QString::number(p.gridLayout->Cell(r, c)->ledID);
        rows << row.join(' ');
    }
    return rows;
}

QStringList frameNames(CNeoProject const& p)
{
    QStringList names;
    for (auto const& frame : p.arrayFrames)
        names << frame->name;
    return names;
}

} // namespace

TEST(LedModelProjectTest, TheLayoutIsNumberedAlongTheChainInEachDirection)
{
    // The walk takes the rows in the order the chain first meets them, and
    // each row's cells in the order the chain meets them.
    struct Case {
        std::int64_t direction;
        QStringList rows;
        char const* walk;
    };
    std::vector<Case> const cases = {
        {0, {"0 1 2 3", "4 5 6 7", "8 9 10 11"}, "0,1,2,3,4,5,6,7,8,9,10,11,"},
        {1, {"0 1 2 3", "7 6 5 4", "8 9 10 11"}, "0,1,2,3,4,5,6,7,8,9,10,11,"},
        {2, {"0 3 6 9", "1 4 7 10", "2 5 8 11"}, "0,3,6,9,1,4,7,10,2,5,8,11,"},
        {3, {"0 5 6 11", "1 4 7 10", "2 3 8 9"}, "0,5,6,11,1,4,7,10,2,3,8,9,"},
    };
    for (Case const& c : cases) {
        auto const p = project(3, 4, c.direction);
        EXPECT_EQ(numbersByRow(*p), c.rows) << "direction " << c.direction;
        EXPECT_EQ(p->gridLayout->PixelCount(), 12);
        // Place and enabled state follow row and column in every direction.
        p->gridLayout->ForEachCell([&](CCell const& cell) {
            EXPECT_EQ(cell.left, 10 + 22 * cell.column);
            EXPECT_EQ(cell.top, 10 + 22 * cell.row);
            EXPECT_TRUE(cell.enabled);
            EXPECT_EQ(cell.ledColor, rgb(0));
        });
        EXPECT_EQ(p->gridLayout->ToString(), c.walk);
        EXPECT_EQ(p->width, 108);
        EXPECT_EQ(p->height, 86);
    }
}

TEST(LedModelProjectTest, ANewProjectHasItsSizesAndStandardFrames)
{
    auto p = std::make_shared<CNeoProject>();
    p->Sequence_Add(QStringLiteral("kept"));
    p->Frame_Add();
    p->Init(8, 32);
    EXPECT_EQ(p->gridLayout->PixelCount(), 256);
    EXPECT_EQ(p->gridLayout->Cell(7, 31)->ledID, 255);
    EXPECT_EQ(p->width, 724);
    EXPECT_EQ(p->height, 196);
    EXPECT_EQ(frameNames(*p), QStringList({"Layout", "Background", "Frame 0"}));
    EXPECT_EQ(p->arrayFrames[0]->arrayLayers.size(), 0u);
    EXPECT_EQ(p->arrayFrames[1]->arrayLayers.size(), 1u);
    EXPECT_EQ(p->arrayFrames[2]->arrayLayers.size(), 1u);
    ASSERT_EQ(p->arraySequences.size(), 1u);

    // Other settings rebuild the layout only through Init; Init without
    // sizes keeps frames, width and height.
    p->pixSize = 10;
    p->wMargain = 0;
    EXPECT_EQ(p->gridLayout->Cell(0, 1)->left, 32);
    p->Init();
    EXPECT_EQ(p->gridLayout->Cell(0, 1)->left, 12);
    EXPECT_EQ(p->width, 724);
    EXPECT_EQ(p->arrayFrames.size(), 3u);

    // Sizes and directions that build no layout leave an empty grid.
    for (auto [rows, columns, direction] : {std::tuple{0, 4, 0}, {3, -1, 0}, {3, 4, 7}, {3, 4, -1}}) {
        auto empty = project(rows, columns, direction);
        ASSERT_TRUE(empty->gridLayout);
        EXPECT_EQ(empty->gridLayout->KeyCount(), 0);
    }

    // Sizes over the limit are refused before anything changes.
    EXPECT_THROW(p->Init(8, CNeoProject::MaxRowsOrColumns + 1), ravik::OutOfBoundsException);
    EXPECT_EQ(p->rowCount, 8);
    EXPECT_EQ(p->arrayFrames.size(), 3u);
    p->rowCount = 5000;
    EXPECT_THROW(p->Init(), ravik::OutOfBoundsException);
    EXPECT_EQ(p->gridLayout->PixelCount(), 256);
}

TEST(LedModelProjectTest, FramesAreNamedByTheirIndex)
{
    auto const standard = [] {
        auto p = std::make_shared<CNeoProject>();
        for (int i = 0; i < 4; ++i)
            p->Frame_Add();
        return p;
    };
    auto p = standard();
    EXPECT_EQ(frameNames(*p), QStringList({"Layout", "Background", "Frame 0", "Frame 1"}));
    // Names come from the index, so they need not be unique.
    p->Frame_Remove(2);
    p->Frame_Add();
    EXPECT_EQ(frameNames(*p), QStringList({"Layout", "Background", "Frame 1", "Frame 1"}));

    p = standard();
    p->Frame_Insert(2);
    EXPECT_EQ(frameNames(*p), QStringList({"Layout", "Background", "Frame 2", "Frame 3", "Frame 4"}));
    p = standard();
    p->arrayFrames[3]->name = QStringLiteral("FRAMED");
    p->arrayFrames[2]->name = QStringLiteral("intro");
    p->Frame_Insert(3);
    EXPECT_EQ(frameNames(*p), QStringList({"Layout", "Background", "intro", "Frame 3", "Frame 4"}));

    auto empty = std::make_shared<CNeoProject>();
    empty->Frame_Insert(0);
    EXPECT_EQ(frameNames(*empty), QStringList({"Layout"}));
    empty->Frame_Insert(0);
    EXPECT_EQ(frameNames(*empty), QStringList({"Frame 0", "Layout"}));

    p = standard();
    EXPECT_EQ(p->Frame_Get(1), p->arrayFrames[1]);
    EXPECT_EQ(p->Frame_Get(-1), nullptr);
    EXPECT_EQ(p->Frame_Get(4), nullptr);
    for (std::int64_t bad : {-1, 4})
        EXPECT_THROW(p->Frame_Remove(bad), ravik::OutOfBoundsException) << bad;
    for (std::int64_t bad : {-1, 5})
        EXPECT_THROW(p->Frame_Insert(bad), ravik::OutOfBoundsException) << bad;
    EXPECT_EQ(frameNames(*p), QStringList({"Layout", "Background", "Frame 0", "Frame 1"}));
}
