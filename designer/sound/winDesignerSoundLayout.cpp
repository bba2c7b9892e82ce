/*
 * Creates the window's controls at fixed positions for a window 866 wide and connects their events
 * to the window's methods. The file list stands at the left, the song text in the middle and a
 * column of labels and inputs at the right, with the keyboard canvas below the last two. Locks
 * decide which edges a control follows when the window is resized. What is set here, such as the
 * song and the tempo, is set once per window, while the toolbar's buttons, the file rows and the
 * keyboard picture wait for Init.
 */
#include "designer/sound/winDesignerSound.h"

#include "designer/ui/Ctrl_ToolPane.h"
#include "ravik/core/Color.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopSlider.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopTextField.h"

using ravik::Color;

namespace {

Color const Black = Color::RGB(0, 0, 0);
Color const White = Color::RGB(255, 255, 255);

// The column right of the song keeps its distance to the window's top and
// right edges.
void topRight(ravik::DesktopUIControl& control)
{
    control.LockTop(true);
    control.LockRight(true);
}

// Leaves the right edge unlocked; a control that should stretch with the window adds LockRight
// itself.
void topLeft(ravik::DesktopUIControl& control)
{
    control.LockLeft(true);
    control.LockTop(true);
}

} // namespace

std::shared_ptr<ravik::DesktopLabel> winDesignerSound::newLabel(QString const& name, int left, int top, int width,
                                                                QString const& text)
{
    auto label = NewControl<ravik::DesktopLabel>(name, left, top, width, 20);
    topRight(*label);
    label->TextColor(Black);
    label->Text(text);
    return label;
}

// The fields share the left edge and width of the two popups: 777 + 80 = 857, which leaves 9 to
// the window's right edge at 866. Only the top differs between them.
std::shared_ptr<ravik::DesktopTextField> winDesignerSound::newField(QString const& name, int top, QString const& hint)
{
    auto field = NewControl<ravik::DesktopTextField>(name, 777, top, 80, 22);
    topRight(*field);
    field->TextColor(Black);
    field->BackgroundColor(White);
    field->Hint(hint);
    return field;
}

// The control members are null until this has run. Each is assigned before its handlers are
// attached, so a handler can use the member.
void winDesignerSound::_CreateControls0()
{
    ctrlToolPane_ = NewControl<Ctrl_ToolPane>(QStringLiteral("CtrlToolPane"), 0, 0, 866, 45);
    topLeft(*ctrlToolPane_);
    ctrlToolPane_->LockRight(true);
    ctrlToolPane_->HasBackgroundColor(true);
    ctrlToolPane_->BackgroundColor(White);
    // Hidden while it has no buttons; Init_Toolbar fills it and makes it visible.
    ctrlToolPane_->Visible(false);
    ctrlToolPane_->Pressed.AddHandler(
        [this](Ctrl_ToolPane& pane, QString const& caption) { CtrlToolPane_Pressed(pane, caption); });
    ctrlToolPane_->MenuSelected.AddHandler(
        [this](Ctrl_ToolPane& pane, QString const& caption, std::shared_ptr<ravik::DesktopMenuItem> item) {
            CtrlToolPane_MenuSelected(pane, caption, std::move(item));
        });

    // The list ends at 44 + 494 = 538, level with the keyboard canvas at 412 + 126 = 538.
    boxFiles_ = NewControl<ravik::DesktopListBox>(QStringLiteral("BoxFiles"), 0, 44, 205, 494);
    topLeft(*boxFiles_);
    boxFiles_->RowExpanded.AddHandler([this](ravik::DesktopListBox& box, int row) { BoxFiles_RowExpanded(box, row); });

    // Spans 206 to 664, 12 short of the labels at 676. Locked on both sides, it takes up a change
    // in window width while the right column keeps its place at the edge.
    fldSong_ = NewControl<ravik::DesktopTextArea>(QStringLiteral("fldSong"), 206, 46, 458, 331);
    topLeft(*fldSong_);
    fldSong_->LockRight(true);
    fldSong_->TextColor(Black);
    fldSong_->BackgroundColor(White);
    fldSong_->HasVerticalScrollbar(true);
    fldSong_->HasHorizontalScrollbar(false);
    fldSong_->AllowTabs(false);
    fldSong_->Text(StartingMelody);

    fldDuration_ = newField(QStringLiteral("fldDuration"), 142, QStringLiteral("100"));
    fldNote_ = newField(QStringLiteral("fldNote"), 118, QStringLiteral("C2"));
    fldBPM_ = newLabel(QStringLiteral("fldBPM"), 676, 70, 73, QStringLiteral("120 BPM"));
    label5_ = newLabel(QStringLiteral("Label5"), 676, 46, 89, QStringLiteral("Volume"));
    label6_ = newLabel(QStringLiteral("Label6"), 676, 94, 120, QStringLiteral("Instrument PC"));

    popInstrument_ = NewControl<ravik::DesktopPopupMenu>(QStringLiteral("popInstrument"), 777, 94, 80, 20);
    topRight(*popInstrument_);
    // This event passes no popup, so the member is read when the event comes, by which time it has
    // been assigned.
    popInstrument_->Opening.AddHandler([this] { popInstrument_Opening(*popInstrument_); });
    popInstrument_->SelectionChanged.AddHandler(
        [this](ravik::DesktopPopupMenu& popup) { popInstrument_SelectionChanged(popup); });

    popVolume_ = NewControl<ravik::DesktopPopupMenu>(QStringLiteral("popVolume"), 777, 46, 80, 20);
    topRight(*popVolume_);
    // The rows run from 0 to 11 without a gap, so a row's index equals its volume and selecting
    // row 7 shows "7". Starting at another number would break that match.
    for (int volume = 0; volume <= 11; ++volume)
        popVolume_->AddRow(QString::number(volume));
    popVolume_->SelectedRowIndex(7);

    // The tempo starts where its label says; it is read at every step of a
    // song, so it never gives a value outside its range.
    sldBPM_ = NewControl<ravik::DesktopSlider>(QStringLiteral("sldBPM"), 761, 70, 100, 23);
    topRight(*sldBPM_);
    // At these limits a beat lasts from 1000 ms at 60 down to 125 ms at 480. A minimum below 1
    // would reach the case where CalculateBPM returns 0 and steps lose their length.
    sldBPM_->MinimumValue(60);
    sldBPM_->MaximumValue(480);
    sldBPM_->Value(120);
    sldBPM_->LineStep(1);
    sldBPM_->PageStep(20);
    sldBPM_->AllowLiveScrolling(false);
    // Attached after the starting value is set, so that setting does not reach the handler; the
    // label's own text has to say 120.
    sldBPM_->ValueChanged.AddHandler([this](ravik::DesktopSlider& slider) { sldBPM_ValueChanged(slider); });

    label2_ = newLabel(QStringLiteral("Label2"), 676, 142, 55, QStringLiteral("Duration"));
    label1_ = newLabel(QStringLiteral("Label1"), 676, 118, 55, QStringLiteral("Tone"));

    // Starts out without a picture; Init gives it the piano keys as backdrop.
    canvKeyboard_ = NewControl<ravik::DesktopCanvas>(QStringLiteral("canvKeyboard"), 206, 412, 650, 126);
    topLeft(*canvKeyboard_);
}
