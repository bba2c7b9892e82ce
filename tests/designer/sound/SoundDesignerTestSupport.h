#pragma once

#include "designer/core/Globals.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/menus/MenuBars.h"
#include "designer/sound/winDesignerSound.h"
#include "designer/ui/Ctrl_ToolPane.h"
#include "designer/ui/conBtn.h"
#include "designer/ui/conSep.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/DesktopNotePlayer.h"
#include "ravik/ui/DesktopSlider.h"
#include "ravik/ui/DesktopTextArea.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/qt/NoteRecording.h"

#include <QCoreApplication>
#include <QTimer>

#include <functional>

// The application started offline in the test's home, with the note
// players' messages recorded instead of sounded (a test that wants sound
// sets `recording` aside).
class SoundDesignerAppTest : public StartedAppTest {
protected:
    ~SoundDesignerAppTest() override { ravik::DesktopNotePlayer::OutputFile(QString()); }

    static std::shared_ptr<winQVDesigner> mainWindow()
    {
        return ravik::DesktopWindow::Implicit<winQVDesigner>();
    }
    // The open sound designer, or nullptr; never makes one.
    static std::shared_ptr<winDesignerSound> openSoundDesigner() { return qvtest::openWindowOf<winDesignerSound>(); }
    // Chooses the item of that name of the window's bar, as the user does
    // with that window in front; whether a handler took it.
    static bool choose(ravik::DesktopWindow& window, QString const& name) { return qvtest::chooseBarItem(window, name); }
    // Designer > Sound of the main window's bar.
    std::shared_ptr<winDesignerSound> openThroughMainBar()
    {
        choose(*mainWindow(), QStringLiteral("DesignerSound"));
        return openSoundDesigner();
    }
    // Function > Play of the window, returning once the song has ended.
    static void playToEnd(winDesignerSound& window)
    {
        choose(window, QStringLiteral("FunctionPlay"));
        // The song starts from the event loop and plays inside this turn.
        for (int turn = 0; turn < 100 && !window.Playing(); ++turn) {
            QCoreApplication::processEvents();
            if (!window.Playing())
                break;
        }
        while (window.Playing())
            QCoreApplication::processEvents();
    }
    // Runs `act` from the event loop right after the n-th note starts.
    void whenNoteStarts(int n, std::function<void()> act)
    {
        recording.whenMessage(qvtest::SynthMessage::Kind::On, n, std::move(act));
    }
    // The captions of the toolbar's items in the order they were added,
    // "-" for a separator.
    static QStringList toolbarItems(winDesignerSound const& window)
    {
        QStringList items;
        for (auto const& control : window.CtrlToolPane()->Controls()) {
            if (auto const* button = dynamic_cast<conBtn const*>(control.get()))
                items << button->BtnTool()->Caption();
            else if (dynamic_cast<conSep const*>(control.get()))
                items << QStringLiteral("-");
        }
        return items;
    }
    static conBtn* toolButton(winDesignerSound const& window, QString const& caption)
    {
        for (auto const& control : window.CtrlToolPane()->Controls())
            if (auto* button = dynamic_cast<conBtn*>(control.get()); button && button->BtnTool()->Caption() == caption)
                return button;
        return nullptr;
    }
    QString midiFile(QString const& name) const { return Globals::folderMidi->NativePath() + QLatin1Char('/') + name; }

    qvtest::NoteRecording recording;
};
