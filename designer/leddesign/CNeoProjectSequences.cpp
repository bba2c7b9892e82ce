// The project's sequence operations: sequences found by name, and the
// snapshot that merges the visible frames into a new sequence frame.
#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CLayer.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CSequence.h"
#include "designer/leddesign/ObjectList.h"
#include "ravik/core/TextCompare.h"

// Searches from the front, so of several sequences with the same name only the first is found. The
// index holds until the list changes.
std::int64_t CNeoProject::Sequence_GetID(QString const& sequenceName) const
{
    for (std::size_t i = 0; i < arraySequences.size(); ++i) {
        if (ravik::same(arraySequences[i]->name, sequenceName))
            return std::int64_t(i);
    }
    return -1;
}

// Does not look for an existing name: a second sequence of the same name is appended, but lookups
// by name reach it only once the first has been deleted.
void CNeoProject::Sequence_Add(QString const& sequenceName)
{
    auto sequence = std::make_shared<CSequence>();
    sequence->name = sequenceName;
    arraySequences.push_back(std::move(sequence));
}

void CNeoProject::Sequence_Delete(QString const& sequenceName)
{
    std::int64_t const index = Sequence_GetID(sequenceName);
    if (index != -1)
        arraySequences.erase(arraySequences.begin() + index);
}

void CNeoProject::Sequence_DeleteFrame(QString const& sequenceName, QString const& frameName)
{
    std::int64_t const index = Sequence_GetID(sequenceName);
    if (index == -1)
        return;
    // The cast is sound only because -1 has been ruled out above.
    CSequence& sequence = *arraySequences[size_t(index)];
    std::int64_t const frame = sequence.Frame_GetID(frameName);
    if (frame != -1)
        sequence.arrayFrames.erase(sequence.arrayFrames.begin() + frame);
}

std::shared_ptr<CSequence> CNeoProject::Sequence_Get(std::int64_t index) const
{
    return ObjectList::elementOrNone(arraySequences, index);
}

std::shared_ptr<CSequenceFrame> CNeoProject::Sequence_GetFrame(std::shared_ptr<CSequence> const& sequence,
                                                               std::int64_t index) const
{
    // A missing sequence is an error, while an index past the end of an existing one answers
    // nullptr.
    if (!sequence)
        throw ravik::NilObjectException(QStringLiteral("no sequence is given to take a frame from"));
    return ObjectList::elementOrNone(sequence->arrayFrames, index);
}

void CNeoProject::Sequence_AddFrame(QString const& sequenceName, QString const& frameName)
{
    // Cells are filed by row and column, so a later one replaces an earlier one at the same place:
    // with red at row 2, column 3 in "Background" and blue there in "Frame 0", the merged grid
    // holds blue. When nothing is visible the grid stays empty and an empty sequence frame is
    // still added.
    auto merged = std::make_shared<CGrid>();
    for (std::size_t f = 0; f < arrayFrames.size(); ++f) {
        std::shared_ptr<CFrame> const frame = Frame_Get(std::int64_t(f));
        if (!frame->visible)
            continue;
        for (std::shared_ptr<CLayer> const& layer : frame->arrayLayers) {
            if (!layer->visible || !layer->gridPixel)
                continue;
            // Clones are filed so that later painting on the layer does not alter the snapshot.
            layer->gridPixel->ForEachCell([&](CCell const& cell) { merged->Cell(cell.Clone()); });
        }
    }

    // The sequence is looked up after the merge, so a grid that fails during the walk leaves no
    // new, empty sequence behind.
    std::int64_t index = Sequence_GetID(sequenceName);
    if (index == -1) {
        Sequence_Add(sequenceName);
        // Sequence_Add appends, so the new sequence is the last one.
        index = std::int64_t(arraySequences.size()) - 1;
    }
    auto sequenceFrame = std::make_shared<CSequenceFrame>();
    sequenceFrame->name = frameName;
    sequenceFrame->gridPixel = merged->CloneGrid();
    arraySequences[size_t(index)]->arrayFrames.push_back(std::move(sequenceFrame));
}
