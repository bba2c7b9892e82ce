#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/sound/SongText.h"
#include "ravik/ui/DesktopWindow.h"

#include <QString>

#include <memory>
#include <vector>

class Ctrl_ToolPane;
class QEventLoop;

namespace ravik {
class DesktopApplicationMenuItem;
class DesktopCanvas;
class DesktopLabel;
class DesktopListBox;
class DesktopMenuItem;
class DesktopNotePlayer;
class DesktopPopupMenu;
class DesktopPreferencesMenuItem;
class DesktopQuitMenuItem;
class DesktopSlider;
class DesktopTextArea;
class DesktopTextField;
class Dictionary;
class FolderItem;
} // namespace ravik

// The sound designer: a melody written as note text, played on the
// desktop's note player with a chosen instrument and tempo, beside a list
// of the user's Midi folder. One window at a time (Implicit); it talks to
// no device and keeps nothing between openings, so it opens centred on the
// main screen and stores no preference.
//
// Playing lets the event loop run for every note and rest, so the window
// answers while a song plays. Closing the window ends a song at once: the
// sounding note is switched off and the song touches the window no more.
class winDesignerSound : public ravik::DesktopWindow, public MessageHandler {
public:
    winDesignerSound();
    ~winDesignerSound() override;

    static inline QString const WindowTitle = QStringLiteral("Audio Designer");
    // The song of a new window: three phrases over eight lines.
    static QString const StartingMelody;
    // The longest song file "Open Midi..." loads.
    static constexpr qint64 MaxSongFileBytes = 1024 * 1024;

    void Layout();
    void CreateControls();
    void _CreateControls0();
    void AddMenuHandlers();
    void Event_Opening() {}
    void Event_Closing();

    // The controls.
    std::shared_ptr<Ctrl_ToolPane> const& CtrlToolPane() const { return ctrlToolPane_; }
    std::shared_ptr<ravik::DesktopListBox> const& BoxFiles() const { return boxFiles_; }
    std::shared_ptr<ravik::DesktopTextArea> const& fldSong() const { return fldSong_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldDuration() const { return fldDuration_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldNote() const { return fldNote_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldBPM() const { return fldBPM_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label5() const { return label5_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label6() const { return label6_; }
    std::shared_ptr<ravik::DesktopPopupMenu> const& popInstrument() const { return popInstrument_; }
    std::shared_ptr<ravik::DesktopPopupMenu> const& popVolume() const { return popVolume_; }
    std::shared_ptr<ravik::DesktopSlider> const& sldBPM() const { return sldBPM_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label2() const { return label2_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label1() const { return label1_; }
    std::shared_ptr<ravik::DesktopCanvas> const& canvKeyboard() const { return canvKeyboard_; }
    std::shared_ptr<ravik::DesktopNotePlayer> const& NotePlayer1() const { return notePlayer1_; }

    // Control event handlers.
    void CtrlToolPane_Pressed(Ctrl_ToolPane& pane, QString const& caption);
    void CtrlToolPane_MenuSelected(Ctrl_ToolPane& pane, QString const& caption,
                                   std::shared_ptr<ravik::DesktopMenuItem> item);
    void BoxFiles_RowExpanded(ravik::DesktopListBox& box, int row);
    void popInstrument_Opening(ravik::DesktopPopupMenu& popup);
    void popInstrument_SelectionChanged(ravik::DesktopPopupMenu& popup);
    void sldBPM_ValueChanged(ravik::DesktopSlider& slider);

    // The items of the window's menu bar, by name; nullptr when the bar
    // lacks the item.
    std::shared_ptr<ravik::DesktopMenuItem> HelpMenu() const { return menuItem("HelpMenu"); }
    std::shared_ptr<ravik::DesktopApplicationMenuItem> AppleAbout() const;
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator() const { return menuItem("UntitledSeparator"); }
    std::shared_ptr<ravik::DesktopMenuItem> HelpHomepage() const { return menuItem("HelpHomepage"); }
    std::shared_ptr<ravik::DesktopMenuItem> HelpDocumentation() const { return menuItem("HelpDocumentation"); }
    std::shared_ptr<ravik::DesktopMenuItem> ToolsMenu() const { return menuItem("ToolsMenu"); }
    std::shared_ptr<ravik::DesktopMenuItem> DesignerMenu() const { return menuItem("DesignerMenu"); }
    std::shared_ptr<ravik::DesktopMenuItem> DesignerPixel() const { return menuItem("DesignerPixel"); }
    std::shared_ptr<ravik::DesktopMenuItem> DesignerMobile() const { return menuItem("DesignerMobile"); }
    std::shared_ptr<ravik::DesktopMenuItem> DesignerDisplay() const { return menuItem("DesignerDisplay"); }
    std::shared_ptr<ravik::DesktopMenuItem> DesignerDashboard() const { return menuItem("DesignerDashboard"); }
    std::shared_ptr<ravik::DesktopMenuItem> FunctionMenu() const { return menuItem("FunctionMenu"); }
    std::shared_ptr<ravik::DesktopMenuItem> FunctionStop() const { return menuItem("FunctionStop"); }
    std::shared_ptr<ravik::DesktopMenuItem> FunctionPlay() const { return menuItem("FunctionPlay"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditMenu() const { return menuItem("EditMenu"); }
    std::shared_ptr<ravik::DesktopPreferencesMenuItem> EditPreferences() const;
    std::shared_ptr<ravik::DesktopMenuItem> EditClipboard() const { return menuItem("EditClipboard"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditSeparator2() const { return menuItem("EditSeparator2"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditClearAll() const { return menuItem("EditClearAll"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditSelectAll(int index) const;
    std::shared_ptr<ravik::DesktopMenuItem> EditDuplicate() const { return menuItem("EditDuplicate"); }
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator2() const { return menuItem("UntitledSeparator2"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditDelete() const { return menuItem("EditDelete"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditPaste() const { return menuItem("EditPaste"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditCopy() const { return menuItem("EditCopy"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditCut() const { return menuItem("EditCut"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditSeparator1() const { return menuItem("EditSeparator1"); }
    std::shared_ptr<ravik::DesktopMenuItem> EditUndo() const { return menuItem("EditUndo"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileMenu() const { return menuItem("FileMenu"); }
    std::shared_ptr<ravik::DesktopQuitMenuItem> FileQuit() const;
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator3() const { return menuItem("UntitledSeparator3"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileClose() const { return menuItem("FileClose"); }
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator01() const { return menuItem("UntitledSeparator01"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileSaveAs() const { return menuItem("FileSaveAs"); }
    std::shared_ptr<ravik::DesktopMenuItem> SaveAsNotes() const { return menuItem("SaveAsNotes"); }
    std::shared_ptr<ravik::DesktopMenuItem> SaveAsMidi() const { return menuItem("SaveAsMidi"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileSave() const { return menuItem("FileSave"); }
    std::shared_ptr<ravik::DesktopMenuItem> UntitledSeparator0() const { return menuItem("UntitledSeparator0"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileOpenMidi() const { return menuItem("FileOpenMidi"); }
    std::shared_ptr<ravik::DesktopMenuItem> FileOpenNotes() const { return menuItem("FileOpenNotes"); }

    // Menu handlers; each reports the command handled.
    bool _FileClose_Action();
    bool _FileOpenMidi_Action();
    bool _FileOpenNotes_Action();
    bool _SaveAsMidi_Action();
    bool _SaveAsNotes_Action();
    bool _FileSave_Action();
    bool _FunctionPlay_Action();
    bool _FunctionStop_Action();

    // The opening sequence of every request: the toolbar, the file list,
    // the keyboard picture and the tone table are built anew; the song,
    // the instrument, the tempo and the other fields keep what they hold.
    void Init();
    void Init_Toolbar();
    void Init_Boxes();
    // Lists the visible entries of a folder: the Midi folder's at the top
    // level, in place of every row; another folder's beneath the row being
    // expanded. Nothing happens while the Midi folder is unset or missing.
    void BoxMidi_Show(std::shared_ptr<ravik::FolderItem> const& folder);

    // The window sends no message, so no reply reaches it.
    bool MessageError(std::shared_ptr<RI20::Message> msg) override;
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override;

    // Commands that do nothing yet.
    void Cmd_MidiNew() {}
    void Cmd_NotesImport() {}
    void Cmd_NotesExport() {}
    void Cmd_MidiExport() {}
    void Cmd_Save() {}
    // Replaces the song with the text of a file the user chooses in the
    // Midi folder; a cancelled choice keeps the song, and a file over
    // MaxSongFileBytes or not UTF-8 text is refused with a message.
    void Cmd_MidiImport();

    // Plays the song text and returns when it has ended, was stopped, or
    // the window closed. A note starts on the note player and sounds while
    // the event loop runs for its length; a rest lets the event loop run as
    // long. Stop, or the Command key pressed once playing has begun and
    // held as a note starts, ends the song after the step under way.
    void Cmd_Play();
    void Cmd_Stop();
    bool Playing() const { return playing_ > 0; }
    // Builds the tone table anew: "C0" to "B9", flats written "Db", to MIDI
    // note numbers 0 to 119.
    void ToneDictionary();
    // Milliseconds of a duration in beats at a tempo: 60000 / bpm and then
    // the product truncated; 0 for a negative duration or a tempo below 1.
    static double CalculateBPM(double beats, int bpm);

    // The song as last split for playing.
    std::vector<SongStep> arraySong;
    // The note table: note name with octave to MIDI note number.
    std::shared_ptr<ravik::Dictionary> dictTones;
    // Set by Stop and the Command key; cleared when a song starts.
    bool isStop = false;

private:
    std::shared_ptr<ravik::DesktopMenuItem> menuItem(char const* name) const;
    std::shared_ptr<ravik::DesktopLabel> newLabel(QString const& name, int left, int top, int width,
                                                  QString const& text);
    std::shared_ptr<ravik::DesktopTextField> newField(QString const& name, int top, QString const& hint);
    // Starts the song from the event loop, once the control that asked has
    // finished with its event, so the window may close and go while the
    // song plays.
    void startPlaying();
    // Lets the event loop run that long, or until the window closes.
    void letEventsRun(int milliseconds);
    void showStopEnabled();

    std::shared_ptr<Ctrl_ToolPane> ctrlToolPane_;
    std::shared_ptr<ravik::DesktopListBox> boxFiles_;
    std::shared_ptr<ravik::DesktopTextArea> fldSong_;
    std::shared_ptr<ravik::DesktopTextField> fldDuration_;
    std::shared_ptr<ravik::DesktopTextField> fldNote_;
    std::shared_ptr<ravik::DesktopLabel> fldBPM_;
    std::shared_ptr<ravik::DesktopLabel> label5_;
    std::shared_ptr<ravik::DesktopLabel> label6_;
    std::shared_ptr<ravik::DesktopPopupMenu> popInstrument_;
    std::shared_ptr<ravik::DesktopPopupMenu> popVolume_;
    std::shared_ptr<ravik::DesktopSlider> sldBPM_;
    std::shared_ptr<ravik::DesktopLabel> label2_;
    std::shared_ptr<ravik::DesktopLabel> label1_;
    std::shared_ptr<ravik::DesktopCanvas> canvKeyboard_;
    std::shared_ptr<ravik::DesktopNotePlayer> notePlayer1_;

    // Songs under way: a Play during a song plays inside its wait.
    int playing_ = 0;
    // The waits of the songs under way, innermost last.
    std::vector<QEventLoop*> waits_;
};
