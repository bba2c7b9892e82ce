/*
 * Builds the window in its constructor and connects the menu commands to its methods, while Init
 * fills what the constructor leaves empty: toolbar buttons, file rows, keyboard picture and tone
 * table. A menu choice arrives by item name and runs a small handler that passes it to a command
 * and reports it handled. Play is posted to the event loop rather than run inside the handler.
 * Closing shuts the note player and wakes the waits that a running song has left in waits_.
 */
#include "designer/sound/winDesignerSound.h"

#include "designer/core/Globals.h"
#include "designer/dialogs/WindowSettings.h"
#include "designer/menus/MenuBars.h"
#include "designer/ui/IconSet.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopNotePlayer.h"

#include <QEventLoop>

namespace {

// Joins the lines with a carriage return after each, the last included; an empty entry becomes the
// blank line between two phrases. A step reads note, beats, velocity: the first line is eight
// steps of 0.5 beats, so 4 beats, or 2 seconds at 120 BPM.
QString startingMelody()
{
    QString const firstPhrase =
        QStringLiteral("E4,0.5,100  E4,0.5,100  F4,0.5,100  G4,0.5,110  G4,0.5,110  F4,0.5,100  E4,0.5,100  D4,0.5,100");
    QStringList const lines = {
        firstPhrase,
        QStringLiteral("C4,0.5,100  C4,0.5,100  D4,0.5,100  E4,0.5,100  E4,0.75,110  D4,0.25,90  D4,1,100"),
        QString(),
        firstPhrase,
        QStringLiteral("C4,0.5,100  C4,0.5,100  D4,0.5,100  E4,0.5,100  D4,0.75,110  C4,0.25,90  C4,1,100"),
        QString(),
        QStringLiteral("D4,0.5,100  D4,0.5,100  E4,0.5,100  C4,0.5,100  D4,0.5,100  E4,0.25,110  F4,0.25,110  "
                       "E4,0.5,100  C4,0.5,100"),
        QStringLiteral("D4,0.5,100  E4,0.25,110  F4,0.25,110  E4,0.5,100  D4,0.5,100  C4,0.5,100  D4,1,110"),
    };
    QString text;
    for (QString const& line : lines)
        text += line + QLatin1Char('\r');
    return text;
}

} // namespace

// Set during static initialization, so the initializer of a static object in another source file
// must not read it.
QString const winDesignerSound::StartingMelody = startingMelody();

// The controls must exist before Init or a command runs, because those use the control pointers
// without a check. The handlers capture a bare this and are valid only as long as the window is.
winDesignerSound::winDesignerSound()
    : notePlayer1_(std::make_shared<ravik::DesktopNotePlayer>())
{
    Layout();
    CreateControls();
    AddMenuHandlers();
    Opening.AddHandler([this] { Event_Opening(); });
    Closing.AddHandler([this] { Event_Closing(); });
}

winDesignerSound::~winDesignerSound() = default;

void winDesignerSound::Layout()
{
    // The width 866 is also the width _CreateControls0 gives the toolbar and the width its columns
    // are placed for, so change them together.
    WindowSettings{WindowTitle, Types::Document, 866, 558, 300, 150, true, true, Locations::MainScreen}.applyTo(*this);
    HasBackgroundColor(false);
    MenuBar(MBDesignerSound::Instance());
}

void winDesignerSound::CreateControls()
{
    _CreateControls0();
}

// The item name is the only link between a menu item and its handler. A misspelt name still
// compiles, so renaming an item in the menu bar means renaming it here and in the accessor that
// looks it up.
void winDesignerSound::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    AddMenuHandler(QStringLiteral("FileOpenMidi"), [this] { return _FileOpenMidi_Action(); });
    AddMenuHandler(QStringLiteral("FileOpenNotes"), [this] { return _FileOpenNotes_Action(); });
    AddMenuHandler(QStringLiteral("SaveAsMidi"), [this] { return _SaveAsMidi_Action(); });
    AddMenuHandler(QStringLiteral("SaveAsNotes"), [this] { return _SaveAsNotes_Action(); });
    AddMenuHandler(QStringLiteral("FileSave"), [this] { return _FileSave_Action(); });
    AddMenuHandler(QStringLiteral("FunctionPlay"), [this] { return _FunctionPlay_Action(); });
    AddMenuHandler(QStringLiteral("FunctionStop"), [this] { return _FunctionStop_Action(); });
}

// Needs the controls made by the constructor. The list is configured before BoxMidi_Show adds rows
// to it. Until ToneDictionary has run, Cmd_Play finds no table and passes over the notes, waiting
// only for rests.
void winDesignerSound::Init()
{
    Init_Toolbar();
    Init_Boxes();
    canvKeyboard_->Backdrop(pianoKeys());
    ToneDictionary();
    BoxMidi_Show(Globals::folderMidi);
}

void winDesignerSound::Event_Closing()
{
    // A song under way ends here: its note stops sounding, the player lets
    // its output go, and every wait returns so the song ends at once.
    notePlayer1_->Close();
    // quit only asks a loop to return. Each pointer is taken out by letEventsRun after its own
    // exec has returned, so the vector does not change during this walk.
    for (QEventLoop* wait : waits_)
        wait->quit();
}

std::shared_ptr<ravik::DesktopMenuItem> winDesignerSound::menuItem(char const* name) const
{
    std::shared_ptr<ravik::DesktopMenuBar> const bar = MenuBar();
    return bar ? bar->FindItem(QLatin1String(name)) : nullptr;
}

// The cast gives nullptr both when the bar lacks the item and when the item found under that name
// is of another class.
std::shared_ptr<ravik::DesktopApplicationMenuItem> winDesignerSound::AppleAbout() const
{
    return std::dynamic_pointer_cast<ravik::DesktopApplicationMenuItem>(menuItem("AppleAbout"));
}

std::shared_ptr<ravik::DesktopPreferencesMenuItem> winDesignerSound::EditPreferences() const
{
    return std::dynamic_pointer_cast<ravik::DesktopPreferencesMenuItem>(menuItem("EditPreferences"));
}

std::shared_ptr<ravik::DesktopQuitMenuItem> winDesignerSound::FileQuit() const
{
    return std::dynamic_pointer_cast<ravik::DesktopQuitMenuItem>(menuItem("FileQuit"));
}

// The index is a check, not a search: one item is looked up by name, and it is returned only if
// its own index equals the one asked for.
std::shared_ptr<ravik::DesktopMenuItem> winDesignerSound::EditSelectAll(int index) const
{
    std::shared_ptr<ravik::DesktopMenuItem> const item = menuItem("EditSelectAll");
    return item && item->Index() == index ? item : nullptr;
}

bool winDesignerSound::_FileClose_Action()
{
    Close();
    return true;
}

bool winDesignerSound::_FileOpenMidi_Action()
{
    Cmd_MidiImport();
    return true;
}

bool winDesignerSound::_FileOpenNotes_Action()
{
    Cmd_NotesImport();
    return true;
}

bool winDesignerSound::_SaveAsMidi_Action()
{
    Cmd_MidiExport();
    return true;
}

bool winDesignerSound::_SaveAsNotes_Action()
{
    Cmd_NotesExport();
    return true;
}

bool winDesignerSound::_FileSave_Action()
{
    Cmd_Save();
    return true;
}

// Returns before the first note sounds. Calling Cmd_Play here would keep the menu event open until
// the song ended.
bool winDesignerSound::_FunctionPlay_Action()
{
    startPlaying();
    return true;
}

bool winDesignerSound::_FunctionStop_Action()
{
    Cmd_Stop();
    return true;
}

bool winDesignerSound::MessageError(std::shared_ptr<RI20::Message>)
{
    return false;
}

void winDesignerSound::MessageReceived(std::shared_ptr<RI20::Message>) {}
