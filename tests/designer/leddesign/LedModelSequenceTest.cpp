// Sequences: the snapshot that merges the visible layers of the visible
// frames, look-ups and deletions by name, getters by index, and the plain
// records of sequences, sequence frames and transitions.
#include "tests/designer/leddesign/LedBuilders.h"

#include "designer/leddesign/CSequence.h"
#include "designer/leddesign/CTransition.h"
#include "ravik/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace ledtest;

namespace {

// Frames 2 and 3 of a 1 × 2 project, both visible, with two layers each.
std::shared_ptr<CNeoProject> twoFramesOfTwoLayers()
{
    // The project comes with frames 0 to 2, so the frame added next gets index 3.
    auto p = project(1, 2);
    p->Frame_Add();
    for (std::int64_t f : {2, 3}) {
        p->arrayFrames[size_t(f)]->visible = true;
        // The loop fills up to two layers, whatever number a frame was created with; adding a
        // fixed number would depend on that.
        while (p->arrayFrames[size_t(f)]->arrayLayers.size() < 2)
            p->arrayFrames[size_t(f)]->Layer_Add();
    }
    return p;
}

} // namespace

TEST(LedModelSequenceTest, ASnapshotTakesTheFrontmostVisibleCellOfEachPlace)
{
    // Every paint goes to row 0, column 0 under LED number 0, so the layers compete for one place
    // and the colour in the result tells which of them won.
    struct Paint {
        std::int64_t frame;
        std::int64_t layer;
        std::uint32_t colour;
    };
    struct Case {
        char const* what;
        std::vector<Paint> paints;
        std::vector<std::int64_t> hiddenFrames;
        std::vector<std::pair<std::int64_t, std::int64_t>> hiddenLayers;
        QStringList expected;
    };
    // Later frames are in front of earlier ones, and within a frame the higher layer is in front.
    // The frame counts first: layer 0 of frame 3 covers layer 1 of frame 2. A hidden frame or
    // layer lets the cell behind it through.
    std::vector<Case> const cases = {
        {"a higher layer wins", {{2, 0, 0xFF0000}, {2, 1, 0x0000FF}}, {}, {}, {"0000FF=0"}},
        {"a later frame wins", {{2, 1, 0x0000FF}, {3, 0, 0xFF0000}}, {}, {}, {"FF0000=0"}},
        {"an invisible frame adds nothing", {{2, 0, 0xFF0000}, {3, 1, 0x0000FF}}, {3}, {}, {"FF0000=0"}},
        {"an invisible layer adds nothing", {{2, 0, 0xFF0000}, {3, 1, 0x0000FF}}, {}, {{3, 1}}, {"FF0000=0"}},
        {"no visible frame gives an empty grid", {{2, 0, 0xFF0000}}, {2, 3}, {}, {}},
        {"the background takes part like any frame", {{1, 0, 0x00FF00}}, {}, {}, {"00FF00=0"}},
    };
    for (Case const& c : cases) {
        auto p = twoFramesOfTwoLayers();
        // The background is visible in every case but holds a cell only in the last, so it does
        // not disturb the others.
        p->arrayFrames[1]->visible = true;
        for (Paint const& paint : c.paints) {
            CLayer& layer = layerOf(*p, paint.frame, paint.layer);
            // A brightness other than 100 on each painted layer would darken the expected colours
            // if the snapshot took it over.
            layer.gridPixel->brightness = 30;
            layer.gridPixel->Cell(cell(0, 0, 0, paint.colour));
        }
        // Hiding comes after painting and before the snapshot, since the snapshot reads the flags
        // at the moment it is taken.
        for (std::int64_t f : c.hiddenFrames)
            p->arrayFrames[size_t(f)]->visible = false;
        for (auto [f, l] : c.hiddenLayers)
            layerOf(*p, f, l).visible = false;

        // No sequence called "Show" exists yet, so adding a frame to it creates the sequence
        // first, with the default of 10 frames per second.
        p->Sequence_AddFrame(QStringLiteral("Show"), QStringLiteral("step"));
        ASSERT_EQ(p->arraySequences.size(), 1u) << c.what;
        CSequence const& sequence = *p->arraySequences[0];
        EXPECT_EQ(sequence.name, "Show");
        EXPECT_EQ(sequence.fps, 10);
        ASSERT_EQ(sequence.arrayFrames.size(), 1u);
        CSequenceFrame const& frame = *sequence.arrayFrames[0];
        EXPECT_EQ(frame.name, "step");
        // The grid exists even when nothing was visible; it is then empty and not null.
        ASSERT_TRUE(frame.gridPixel);
        // No layer's brightness is applied to the merged grid.
        EXPECT_EQ(frame.gridPixel->brightness, 100);
        EXPECT_EQ(entries(*frame.gridPixel->toHWDictionary()), c.expected) << c.what;
    }
}

TEST(LedModelSequenceTest, ASnapshotSharesNoCellWithTheLayers)
{
    auto p = twoFramesOfTwoLayers();
    CLayer& layer = layerOf(*p, 2, 0);
    layer.gridPixel->Cell(cell(0, 1, 1, 0xFF0000));
    p->Sequence_Add(QStringLiteral("Show"));
    // "show" and "SHOW" both find the existing "Show", so two frames go into one sequence instead
    // of three sequences being made.
    p->Sequence_AddFrame(QStringLiteral("show"), QStringLiteral("one"));
    p->Sequence_AddFrame(QStringLiteral("SHOW"), QStringLiteral("two"));
    ASSERT_EQ(p->arraySequences.size(), 1u);
    CSequence& sequence = *p->arraySequences[0];
    ASSERT_EQ(sequence.arrayFrames.size(), 2u);

    // One cell is recoloured and another added after the snapshots. Neither may show in them: the
    // first still lists LED 1 alone, in red.
    layer.gridPixel->Cell(0, 1)->ledColor = rgb(0x0000FF);
    layer.gridPixel->Cell(cell(0, 0, 0, 0x00FF00));
    EXPECT_EQ(entries(*sequence.arrayFrames[0]->gridPixel->toHWDictionary()), QStringList({"FF0000=1"}));
    // The two snapshots of the same layer do not share cells with each other either, so changing
    // one step leaves the other alone.
    EXPECT_NE(sequence.arrayFrames[0]->gridPixel->Cell(0, 1), sequence.arrayFrames[1]->gridPixel->Cell(0, 1));
}

TEST(LedModelSequenceTest, NamesFindTheFirstMatchWithoutRegardToCase)
{
    CNeoProject p;
    for (char const* name : {"Intro", "Loop", "loop"})
        p.Sequence_Add(QString::fromLatin1(name));
    // Index 1 is "Loop"; "loop" at index 2 matches as well but comes later.
    EXPECT_EQ(p.Sequence_GetID(QStringLiteral("LOOP")), 1);
    EXPECT_EQ(p.Sequence_GetID(QStringLiteral("outro")), -1);
    // The first match goes, even though a later name fits exactly: "Loop" is deleted and "loop"
    // moves up to index 1.
    p.Sequence_Delete(QStringLiteral("loop"));
    ASSERT_EQ(p.arraySequences.size(), 2u);
    EXPECT_EQ(p.arraySequences[1]->name, "loop");
    // Deleting a name that is not there changes nothing and throws nothing.
    p.Sequence_Delete(QStringLiteral("outro"));
    EXPECT_EQ(p.arraySequences.size(), 2u);

    CSequence& intro = *p.arraySequences[0];
    for (char const* name : {"a", "b", "B"}) {
        intro.arrayFrames.push_back(std::make_shared<CSequenceFrame>());
        intro.arrayFrames.back()->name = QString::fromLatin1(name);
    }
    EXPECT_EQ(intro.Frame_GetID(QStringLiteral("b")), 1);
    EXPECT_EQ(intro.Frame_GetID(QStringLiteral("c")), -1);
    // Of "b" and "B" the first is removed. The two calls after it name a missing frame and a
    // missing sequence, and both are silently ignored.
    p.Sequence_DeleteFrame(QStringLiteral("intro"), QStringLiteral("b"));
    p.Sequence_DeleteFrame(QStringLiteral("intro"), QStringLiteral("c"));
    p.Sequence_DeleteFrame(QStringLiteral("outro"), QStringLiteral("a"));
    ASSERT_EQ(intro.arrayFrames.size(), 2u);
    EXPECT_EQ(intro.arrayFrames[1]->name, "B");

    EXPECT_EQ(p.Sequence_Get(0), p.arraySequences[0]);
    // An index outside the list gives null on either side, here and in Sequence_GetFrame.
    EXPECT_EQ(p.Sequence_Get(-1), nullptr);
    EXPECT_EQ(p.Sequence_Get(2), nullptr);
    EXPECT_EQ(p.Sequence_GetFrame(p.arraySequences[0], 1), intro.arrayFrames[1]);
    EXPECT_EQ(p.Sequence_GetFrame(p.arraySequences[0], -1), nullptr);
    EXPECT_EQ(p.Sequence_GetFrame(p.arraySequences[0], 2), nullptr);
    // A bad index is answered with null, but a null sequence throws, so callers must check what
    // Sequence_Get returned before passing it on.
    EXPECT_THROW(p.Sequence_GetFrame(nullptr, 0), ravik::NilObjectException);
}

TEST(LedModelSequenceTest, RecordsStartEmptyAndTransitionsHaveNoEffect)
{
    CSequence sequence;
    EXPECT_TRUE(sequence.arrayFrames.empty());
    EXPECT_EQ(sequence.fps, 10);
    EXPECT_FALSE(sequence.visible);
    CSequenceFrame frame;
    EXPECT_EQ(frame.gridPixel, nullptr);
    EXPECT_EQ(frame.transitionIn, nullptr);
    EXPECT_EQ(frame.pictureSequenceFrame, nullptr);
    EXPECT_FALSE(frame.visible);

    CTransition transition;
    // Positions and the frame count start at -1, which cannot be mistaken for row, column or count
    // 0.
    EXPECT_EQ(std::tuple(transition.startRow, transition.startColumn, transition.endColumn, transition.endRow,
                         transition.frameCount),
              std::tuple(-1, -1, -1, -1, -1));
    EXPECT_EQ(transition.transitionEffect, CTransition::transEffect::none);
    EXPECT_EQ(transition.moveTo, CTransition::move::direction0);

    transition.transitionEffect = CTransition::transEffect::wipe;
    transition.moveTo = CTransition::move::direction3;
    transition.frameSrc = std::make_shared<CSequenceFrame>();
    transition.frameSrc->gridPixel = std::make_shared<CGrid>();
    transition.frameSrc->gridPixel->Cell(cell(0, 0, 0, 0xFF0000));
    transition.Generate();
    transition.Init(nullptr, nullptr);
    EXPECT_EQ(transition.frameSrc->gridPixel->ToString(), "0,");
    EXPECT_EQ(transition.frameDest, nullptr);
    EXPECT_EQ(transition.arrayFrames, nullptr);
    EXPECT_EQ(transition.frameCount, -1);
}
