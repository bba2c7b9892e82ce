// The sequencer list and the sequence commands of its context menu and of
// the tree's "Add to Sequencer".

#include "designer/leddesign/winDesignerPixel.h"

#include "designer/core/Globals_lib.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/leddesign/CSequence.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"

using ravik::DesktopListBox;
using ravik::DesktopMenuItem;

namespace {

// The dialog leaves its answer in the shared Globals_lib::dState, so the answer has to be read
// straight after the call, before another dialog can overwrite it. Any answer other than Ok counts
// as a refusal.
bool confirmed(QString const& message)
{
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKCancel(QStringLiteral("Delete"), message);
    return ravik::same(Globals_lib::dState, QStringLiteral("Ok"));
}

} // namespace

// Resolves a child row through two tags: the parent's tag is the index of the sequence, the row's
// own tag the index of the frame inside it.
CSequenceFrame& winDesignerPixel::sequenceFrameOf(int row, int parent) const
{
    CSequence& sequence = sequenceAt(tagOf(*boxSequencer_, parent));
    std::int64_t const index = tagOf(*boxSequencer_, row);
    // With three frames the tags 0 to 2 pass and 3 throws. The sign is tested first because a
    // negative index turns into a huge number once cast to size_t.
    if (index < 0 || std::size_t(index) >= sequence.arrayFrames.size())
        throw ravik::NilObjectException(QStringLiteral("the sequence has no frame %1").arg(index));
    return *sequence.arrayFrames[std::size_t(index)];
}

void winDesignerPixel::BoxSequencer_Init()
{
    DesktopListBox& list = *boxSequencer_;
    list.ColumnCount(2);
    list.ColumnTypeAt(1, DesktopListBox::CellTypes::CheckBox);
    list.ColumnWidths(QStringLiteral("180"));
    list.HasHeader(true);
    list.HeaderAt(0, QStringLiteral("Sequencer"));
    list.HeaderAt(1, QStringLiteral("En"));
}

// Works in two modes. With -1 the list is emptied and rebuilt with one collapsed row per sequence;
// with an index the frames of that sequence are added as child rows, which is how
// BoxSequencer_RowExpanded fills an opened row.
void winDesignerPixel::BoxSequencer_Show(std::int64_t sequenceIndex)
{
    DesktopListBox& list = *boxSequencer_;
    std::vector<std::shared_ptr<CSequence>> const& sequences = project().arraySequences;
    if (sequenceIndex == -1) {
        list.RemoveAllRows();
        for (std::size_t i = 0; i < sequences.size(); ++i) {
            list.AddExpandableRow(sequences[i]->name);
            int const row = list.LastAddedRowIndex();
            // The tag is the position in arraySequences, and the other methods find the sequence
            // through it. Whatever adds or removes a sequence therefore has to rebuild the list.
            list.RowTagAt(row, std::int64_t(i));
            list.CellCheckBoxValueAt(row, 1, sequences[i]->visible);
        }
        return;
    }
    CSequence& sequence = sequenceAt(sequenceIndex);
    for (std::size_t j = 0; j < sequence.arrayFrames.size(); ++j) {
        list.AddRow({sequence.arrayFrames[j]->name});
        int const row = list.LastAddedRowIndex();
        // Frame tags start at 0 again in each sequence, so a frame row is identified only together
        // with its parent row.
        list.RowTagAt(row, std::int64_t(j));
        list.CellCheckBoxValueAt(row, 1, sequence.arrayFrames[j]->visible);
    }
}

// Points the pane at the selected sequence and frame and shows that frame's picture. A sequence
// row stands for its first frame, hence the frame index 0.
void winDesignerPixel::BoxSequencer_Change()
{
    DesktopListBox& list = *boxSequencer_;
    int const row = list.SelectedRowIndex();
    if (row == -1)
        return;
    pane_->designMode = QStringLiteral("ViewSequence");
    if (list.RowExpandableAt(row)) {
        pane_->selectedSequenceIndex = tagOf(list, row);
        pane_->selectedSequenceFrameIndex = 0;
        CSequence& sequence = sequenceAt(tagOf(list, row));
        // front() must not be called on an empty vector, so a sequence without frames ends here,
        // before the redraw and the picture.
        if (sequence.arrayFrames.empty())
            return;
        CSequenceFrame const& first = *sequence.arrayFrames.front();
        pane_->Refresh();
        showPicture(first.name, first.pictureSequenceFrame);
        return;
    }
    int const parent = ListBox_ParentRow(list, row);
    pane_->selectedSequenceIndex = tagOf(list, parent);
    CSequenceFrame const& frame = sequenceFrameOf(row, parent);
    pane_->selectedSequenceFrameIndex = tagOf(list, row);
    pane_->Refresh();
    showPicture(frame.name, frame.pictureSequenceFrame);
    // A frame may have no grid yet; it is then reported with 0 LEDs.
    fldInfo_->Text(QStringLiteral("LedCount ")
                   + QString::number(frame.gridPixel ? frame.gridPixel->PixelCount() : 0));
}

// Writes an edited cell back to the model: column 0 holds the name and column 1 the visible flag,
// for sequences and frames alike. Other columns and a negative row are ignored.
void winDesignerPixel::BoxSequencer_Action(int row, int column)
{
    DesktopListBox& list = *boxSequencer_;
    pane_->designMode = QStringLiteral("ViewSequence");
    if (row < 0 || (column != 0 && column != 1))
        return;
    bool const checked = column == 1 && list.CellCheckBoxValueAt(row, 1);
    QString const text = list.CellTextAt(row, 0);
    if (list.RowExpandableAt(row)) {
        CSequence& sequence = sequenceAt(tagOf(list, row));
        if (column == 0)
            sequence.name = text;
        else
            sequence.visible = checked;
    } else {
        CSequenceFrame& frame = sequenceFrameOf(row, ListBox_ParentRow(list, row));
        if (column == 0)
            frame.name = text;
        else
            frame.visible = checked;
    }
    // Only a change of the visible flag redraws the pane; a new name is just stored.
    if (column == 1)
        pane_->Refresh();
}

void winDesignerPixel::BoxSequencer_SelectionChanged(DesktopListBox&)
{
    BoxSequencer_Change();
}

void winDesignerPixel::BoxSequencer_RowExpanded(DesktopListBox& list, int row)
{
    BoxSequencer_Show(tagOf(list, row));
}

void winDesignerPixel::BoxSequencer_CellAction(DesktopListBox&, int row, int column)
{
    BoxSequencer_Action(row, column);
}

bool winDesignerPixel::BoxSequencer_ConstructContextualMenu(DesktopListBox& list, DesktopMenuItem& base, int, int)
{
    // The menu depends on the selection: no row, a sequence row or a frame row. The captions
    // double as keys for BoxSequencer_ContextualMenuItemSelected, so changing one here means
    // changing it in the command table too.
    int const row = list.SelectedRowIndex();
    QStringList captions;
    if (row == -1)
        captions = {QStringLiteral("Add Sequence")};
    else if (list.RowExpandableAt(row))
        captions = {QStringLiteral("Add Sequence"),    QStringLiteral("-"),
                    QStringLiteral("Delete Sequence"), QStringLiteral("Rename Sequence"),
                    QStringLiteral("Rename Frames"),   QStringLiteral("-"),
                    QStringLiteral("Sequence Brightness")};
    else
        captions = {QStringLiteral("Delete Frame"), QStringLiteral("Rename Frame"), QStringLiteral("-"),
                    QStringLiteral("Frame Brightness")};
    for (QString const& caption : captions)
        base.AddMenu(std::make_shared<DesktopMenuItem>(caption));
    return false;
}

bool winDesignerPixel::BoxSequencer_ContextualMenuItemSelected(DesktopListBox&, DesktopMenuItem& item)
{
    using Command = std::pair<char const*, void (winDesignerPixel::*)()>;
    // Pairs a caption with the method it runs. A caption that is not in the table, such as a
    // separator, matches nothing and runs nothing.
    static Command const commands[] = {
        {"Add Sequence", &winDesignerPixel::Cmd_SequenceAdd},
        {"Delete Sequence", &winDesignerPixel::Cmd_SequenceDelete},
        {"Rename Sequence", &winDesignerPixel::Cmd_SequenceRename},
        {"Rename Frames", &winDesignerPixel::Cmd_SequenceFramesRename},
        {"Delete Frame", &winDesignerPixel::Cmd_SequenceDeleteFrame},
        {"Rename Frame", &winDesignerPixel::Cmd_SequenceFrameRename},
    };
    for (auto const& [caption, command] : commands) {
        if (ravik::same(item.Text(), QLatin1String(caption))) {
            (this->*command)();
            break;
        }
    }
    return false;
}

bool winDesignerPixel::BoxSequencer_DragReorderRows(DesktopListBox&, int, int)
{
    // Refused: a moved row would no longer stand at the index its tag names.
    return true;
}

void winDesignerPixel::BoxSequencer_FocusReceived(DesktopListBox&)
{
    // From now on the brightness slider changes the sequencer's selection and not that of the
    // frames list.
    isBoxFrames = false;
}

// Adds the frame selected in the frames list to a sequence chosen by name. A given name wins;
// otherwise the sequencer's selection decides, so a selected frame row under "intro" gives
// "intro", and with no selection the name is "untitled".
void winDesignerPixel::Cmd_SequenceFrameAdd(QString const& sequenceName)
{
    QString const frameName = frameOfTag(boxFrames_->SelectedRowIndex()).name;
    DesktopListBox& list = *boxSequencer_;
    int const row = list.SelectedRowIndex();
    QString name = sequenceName;
    if (name.isEmpty()) {
        if (row == -1)
            name = QStringLiteral("untitled");
        else if (list.RowExpandableAt(row))
            name = list.CellTextAt(row, 0);
        else
            name = list.CellTextAt(ListBox_ParentRow(list, row), 0);
    }
    project().Sequence_AddFrame(name, frameName);
    BoxSequencer_Show(-1);
}

void winDesignerPixel::Cmd_SequenceAdd()
{
    ravik::DesktopWindow::Implicit<winAsk>()->Cmd_Ask(QStringLiteral("Sequence"), QStringLiteral("Enter a sequence name"),
                                                      QStringLiteral("untitled"));
    // An empty answer adds nothing. Spaces around the name are cut off before it is stored.
    if (!Globals_lib::dState.isEmpty())
        project().Sequence_Add(Globals_lib::dState.trimmed());
    BoxSequencer_Show(-1);
}

void winDesignerPixel::Cmd_SequenceDelete()
{
    DesktopListBox& list = *boxSequencer_;
    int const row = list.SelectedRowIndex();
    if (row == -1 || !list.RowExpandableAt(row))
        return;
    if (!confirmed(QStringLiteral("Deleting Sqeuence ") + list.CellTextAt(row, 0)))
        return;
    // The row's own sequence goes, not the first of its name.
    std::int64_t const index = tagOf(list, row);
    sequenceAt(index);
    std::vector<std::shared_ptr<CSequence>>& sequences = project().arraySequences;
    sequences.erase(sequences.begin() + index);
    // Erasing moves the later sequences down by one. After deleting index 1 of three, the last
    // sequence stands at 1 while its row is still tagged 2, so the rows must be rebuilt before a
    // tag is used again.
    BoxSequencer_Show(-1);
}

void winDesignerPixel::Cmd_SequenceDeleteFrame()
{
    DesktopListBox& list = *boxSequencer_;
    int const row = list.SelectedRowIndex();
    int const parent = ListBox_ParentRow(list, row);
    if (parent == -1)
        return;
    if (!confirmed(QStringLiteral("Deleting frame ") + list.CellTextAt(row, 0) + QStringLiteral(" in ")
                   + list.CellTextAt(parent, 0)))
        return;
    // The row's own frame goes, not the first of its name.
    sequenceFrameOf(row, parent);
    // sequenceFrameOf has just thrown if the tag was out of range, so the iterator given to erase
    // lies inside the vector.
    std::vector<std::shared_ptr<CSequenceFrame>>& frames = sequenceAt(tagOf(list, parent)).arrayFrames;
    frames.erase(frames.begin() + tagOf(list, row));
    // The later frames have moved down by one index, so the child rows are built again with fresh
    // tags.
    if (list.RowExpandableAt(parent))
        reExpand(list, parent);
}

// Only opens the cell for editing. The typed name reaches the model through BoxSequencer_Action,
// as an action on column 0.
void winDesignerPixel::Cmd_SequenceRename()
{
    int const row = boxSequencer_->SelectedRowIndex();
    if (row != -1)
        boxSequencer_->EditCellAt(row, 0);
}

// One edit command serves both kinds of row, since BoxSequencer_Action tells a sequence from a
// frame by the row itself.
void winDesignerPixel::Cmd_SequenceFrameRename()
{
    Cmd_SequenceRename();
}

// Replaces the names of all frames in the selected sequence by their position, counted from 0:
// three frames become frame0, frame1 and frame2. Earlier names are lost without a question.
void winDesignerPixel::Cmd_SequenceFramesRename()
{
    DesktopListBox& list = *boxSequencer_;
    int const row = list.SelectedRowIndex();
    if (row == -1 || !list.RowExpandableAt(row))
        return;
    CSequence& sequence = sequenceAt(tagOf(list, row));
    for (std::size_t i = 0; i < sequence.arrayFrames.size(); ++i)
        sequence.arrayFrames[i]->name = QStringLiteral("frame") + QString::number(i);
    // The rows still show the old names until they are built again from the model.
    reExpand(list, row);
}
