/*
 * Fills the toolbar and the file list, and loads a song file into the text area. A list row
 * carries its folder entry as a tag, which comes back when the row is expanded and is listed in
 * turn by the same method. Toolbar buttons are known by caption: the text given when a button is
 * added is the text its press handler compares. Init_Toolbar and Init_Boxes come before
 * BoxMidi_Show in the opening sequence.
 */
#include "designer/sound/winDesignerSound.h"

#include "designer/core/Globals.h"
#include "designer/sound/SongFile.h"
#include "designer/ui/Ctrl_ToolPane.h"
#include "designer/ui/IconSet.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/Dialogs.h"

#include <QFileInfo>

namespace {

// The entry a folder entry stands for: a link's target, or the entry itself
// (a link whose target is missing included).
std::shared_ptr<ravik::FolderItem> resolved(std::shared_ptr<ravik::FolderItem> const& entry)
{
    if (!entry->IsAlias())
        return entry;
    // canonicalFilePath follows a chain of links to its end, so a link to a link to a file gives
    // the file. It returns an empty string when the target does not exist, and then the link
    // itself is kept.
    QString const target = QFileInfo(entry->NativePath()).canonicalFilePath();
    return target.isEmpty() ? entry : std::make_shared<ravik::FolderItem>(target);
}

// The result is null when nothing was chosen, which the caller must check. Multiple selection is
// off because the song area takes the text of one file.
std::shared_ptr<ravik::FolderItem> chooseSongFile()
{
    ravik::OpenFileDialog dialog;
    dialog.ActionButtonCaption = QStringLiteral("Select Files");
    dialog.CancelButtonCaption = QStringLiteral("Cancel");
    dialog.Title = QStringLiteral("Select Files");
    dialog.PromptText = QStringLiteral("Select one or more files");
    dialog.InitialFolder = Globals::folderMidi;
    dialog.AllowMultipleSelections = false;
    return dialog.ShowModal();
}

} // namespace

// Tools_Reset comes first so that a second Init does not double the buttons. The width is set
// before Tools_Show, which places the centre and right groups from it. The Stop state comes last,
// since it needs the button to exist.
void winDesignerSound::Init_Toolbar()
{
    Ctrl_ToolPane& pane = *ctrlToolPane_;
    pane.Tools_Reset();
    pane.Width(Width());
    pane.Visible(true);
    pane.margainLeft = 5;
    pane.margainRight = 5;
    // With a null menu the button reports plain presses, and the menu style 0 is not read.
    pane.AddLeftButton(QStringLiteral("Add"), qv_x16(), 0, nullptr);
    pane.AddLeftSeparator();
    pane.AddCenterButton(QStringLiteral("Play"), play_x16(), 0, nullptr);
    pane.AddCenterButton(QStringLiteral("Stop"), stop_x16(), 0, nullptr);
    pane.AddRightSeparator();
    pane.AddRightButton(QStringLiteral("Settings"), configuration_x16(), 0, nullptr);
    pane.AddRightButton(QStringLiteral("Cloud"), qvcloud_x16(), 0, nullptr);
    pane.Tools_Show();
    showStopEnabled();
}

// Called when a song starts and ends and after the toolbar is rebuilt, so Stop stays enabled if
// Init runs during a song. The second 1 is a position counted from 0, with Play at 0; adding a
// centre item before Stop means changing it.
void winDesignerSound::showStopEnabled()
{
    // The Stop button is the centre group's second item.
    ctrlToolPane_->ChangeEnabled(1, 1, Playing());
}

void winDesignerSound::Init_Boxes()
{
    ravik::DesktopListBox& box = *boxFiles_;
    box.ColumnCount(1);
    box.HasHeader(false);
    box.AllowFocusRing(false);
    box.SelectionType(ravik::DesktopListBox::SelectionTypes::Single);
    box.DefaultRowHeight(-1);
}

// The entries are read before any row is removed, so a folder that cannot be listed leaves the
// present rows as they were.
void winDesignerSound::BoxMidi_Show(std::shared_ptr<ravik::FolderItem> const& folder)
{
    if (!Globals::folderMidi || !Globals::folderMidi->Exists() || !folder)
        return;
    std::vector<std::shared_ptr<ravik::FolderItem>> entries;
    try {
        // Listing never follows a link, so a Midi folder that is one is
        // listed where it points.
        entries = resolved(folder)->Children();
    } catch (ravik::IOException const& e) {
        ravik::MessageBox(QStringLiteral("The folder \"%1\" could not be listed: %2").arg(folder->Name(), e.Message()));
        return;
    }
    if (folder->NativePath() == Globals::folderMidi->NativePath())
        boxFiles_->RemoveAllRows();
    for (std::shared_ptr<ravik::FolderItem> const& child : entries) {
        std::shared_ptr<ravik::FolderItem> const entry = resolved(child);
        // The name tested and shown is the target's, not the link's: a link "songs" to a folder
        // ".old" is left out, and a link ".s" to a folder "songs" is listed as "songs".
        if (entry->Name().startsWith(QLatin1Char('.')))
            continue;
        if (entry->IsFolder()) {
            boxFiles_->AddExpandableRow(entry->Name());
            boxFiles_->RowImageAt(boxFiles_->LastAddedRowIndex(), folder_closed_x16());
        } else {
            boxFiles_->AddRow({entry->Name()});
            boxFiles_->RowImageAt(boxFiles_->LastAddedRowIndex(), text_x16());
        }
        // LastAddedRowIndex means this row only until the next one is added. The tag holds the
        // resolved entry, so expanding a linked folder lists its target.
        boxFiles_->RowTagAt(boxFiles_->LastAddedRowIndex(), ravik::Variant(entry));
    }
}

// A null folder from the tag is turned away by the first check in BoxMidi_Show, so no rows are
// added for it.
void winDesignerSound::BoxFiles_RowExpanded(ravik::DesktopListBox& box, int row)
{
    BoxMidi_Show(box.RowTagAt(row).ObjectValue<ravik::FolderItem>());
}

// The captions must match those given in Init_Toolbar. Play is posted, so this press is over
// before the song begins.
void winDesignerSound::CtrlToolPane_Pressed(Ctrl_ToolPane&, QString const& caption)
{
    if (ravik::same(caption, QStringLiteral("Add")))
        Cmd_MidiNew();
    else if (ravik::same(caption, QStringLiteral("Play")))
        startPlaying();
    else if (ravik::same(caption, QStringLiteral("Stop")))
        Cmd_Stop();
    // "Settings" and "Cloud" have no command.
}

void winDesignerSound::CtrlToolPane_MenuSelected(Ctrl_ToolPane&, QString const&, std::shared_ptr<ravik::DesktopMenuItem>)
{
    // No button carries a menu.
}

// The song area changes only after the whole file has been accepted. A song already playing keeps
// its steps, because Cmd_Play split the text when it started.
void winDesignerSound::Cmd_MidiImport()
{
    std::shared_ptr<ravik::FolderItem> const file = chooseSongFile();
    if (!file)
        return;
    SongFileText const song = ReadSongFile(*file, MaxSongFileBytes);
    if (song.text)
        fldSong_->Text(*song.text);
    else
        ravik::MessageBox(song.refusal);
}
