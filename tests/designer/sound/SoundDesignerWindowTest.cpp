/*
 * Drives the sound designer from the menu bars and checks how it starts, is found again, lays
 * itself out and treats commands that do nothing. Each test asserts `started` before touching a
 * window, and most open the designer with openThroughMainBar, which chooses the menu item and then
 * looks the window up, so a null pointer means that nothing opened. Open windows are shared state:
 * a sound designer left open is found by the next request instead of a new one being made.
 */
#include "tests/designer/sound/SoundDesignerTestSupport.h"

#include "designer/leddesign/winDesignerPixel.h"
#include "designer/pagedesign/winDesignerDisplay.h"
#include "designer/prefs/CPrefs.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "tests/support/qt/Screenshot.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

using ravik::DesktopWindow;

namespace {

using SoundDesignerWindowTest = SoundDesignerAppTest;

// In the form toolbarItems reports them. A toolbar built a second time without a reset would give
// 14 entries instead of these 7, so comparing the whole list also catches doubling.
QStringList const ToolbarItems = {"Add", "-", "Play", "Stop", "-", "Settings", "Cloud"};

// The keys of the preference tree's top level.
QStringList preferenceKeys()
{
    QStringList keys;
    // Globals::Prefs must already hold a CPrefs, since the cast is used directly; the caller
    // asserts `started` first. The keys keep the dictionary's order, so a comparison of two lists
    // notices a moved key as well as a new one.
    for (ravik::Variant const& key : std::dynamic_pointer_cast<CPrefs>(Globals::Prefs)->dictPrefs->Keys())
        keys << key.StringValue();
    return keys;
}

int openSoundWindows()
{
    int count = 0;
    // A window that is still listed after it was closed does not count.
    for (auto const& window : DesktopWindow::Windows())
        if (std::dynamic_pointer_cast<winDesignerSound>(window) && !window->IsClosed())
            ++count;
    return count;
}

TEST_F(SoundDesignerWindowTest, DesignerSoundOpensOneWindowWithTheStartingMelodyAndItsToolbarOnce)
{
    ASSERT_TRUE(started);
    // Written before the window opens, because the file list is expected to show it straight away
    // as its single row.
    qvtest::writeFile(midiFile(QStringLiteral("tune.txt")), "C5,1");
    std::shared_ptr<winDesignerSound> const window = openThroughMainBar();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Title(), "Audio Designer");
    EXPECT_EQ(window->Width(), 866);
    EXPECT_EQ(window->Height(), 558);
    EXPECT_EQ(window->MinimumWidth(), 300);
    EXPECT_EQ(window->MinimumHeight(), 150);
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(window->MenuBar(), MBDesignerSound::Instance());
    // The text area ends its lines with line feeds.
    QString const melody = QString(winDesignerSound::StartingMelody).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    EXPECT_EQ(window->fldSong()->Text(), melody);
    EXPECT_EQ(melody.count(QLatin1Char('\n')), 8);
    EXPECT_TRUE(melody.startsWith(QStringLiteral("E4,0.5,100  E4,0.5,100  F4,0.5,100  G4,0.5,110")));
    EXPECT_EQ(window->fldBPM()->Text(), "120 BPM");
    EXPECT_EQ(window->sldBPM()->Value(), 120);
    EXPECT_EQ(window->popVolume()->RowTextAt(window->popVolume()->SelectedRowIndex()), "7");
    EXPECT_EQ(window->popInstrument()->RowCount(), 130);
    // No instrument row is selected at the start although the player already has instrument 1, so
    // the list's selection can't be read as the player's state.
    EXPECT_EQ(window->popInstrument()->SelectedRowIndex(), -1);
    EXPECT_EQ(window->NotePlayer1()->Instrument(), 1);
    EXPECT_TRUE(window->CtrlToolPane()->Visible());
    EXPECT_EQ(window->CtrlToolPane()->Width(), 866);
    EXPECT_EQ(toolbarItems(*window), ToolbarItems);
    EXPECT_TRUE(window->canvKeyboard()->Backdrop());
    // Stops the test here if the list is empty, before the cell of row 0 is read.
    ASSERT_EQ(window->BoxFiles()->RowCount(), 1);
    EXPECT_EQ(window->BoxFiles()->CellTextAt(0, 0), "tune.txt");
    // Centred on the main screen.
    QRect const screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect const frame = window->widget()->frameGeometry();
    // Only the horizontal centre is compared, with 2 pixels of play for rounding.
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 2);
    qvtest::screenshot(window->widget(), QStringLiteral("sound-designer"));

    // A second request finds the same window: the song as edited, the new
    // file listed, the toolbar built anew and not twice.
    window->fldSong()->Text(QStringLiteral("G4,1"));
    // Like the song text, 200 differs from the starting 120, so a request that reset the window
    // instead of finding it would show in the checks below.
    window->sldBPM()->Value(200);
    qvtest::writeFile(midiFile(QStringLiteral("another.txt")), "D5,1");
    // Two requests, as a toolbar that piled up would grow with each one: 7 entries, then 14, then
    // 21. The file list must go from 1 row to 2, not to 4.
    for (int request = 0; request < 2; ++request)
        EXPECT_EQ(openThroughMainBar(), window);
    EXPECT_EQ(openSoundWindows(), 1);
    EXPECT_EQ(toolbarItems(*window), ToolbarItems);
    EXPECT_EQ(window->fldSong()->Text(), "G4,1");
    EXPECT_EQ(window->fldBPM()->Text(), "200 BPM");
    EXPECT_EQ(window->BoxFiles()->RowCount(), 2);

    // Closed and asked for again, a new window starts over.
    EXPECT_TRUE(choose(*window, QStringLiteral("FileClose")));
    EXPECT_TRUE(window->IsClosed());
    std::shared_ptr<winDesignerSound> const again = openThroughMainBar();
    ASSERT_TRUE(again);
    // `window` still holds the closed object, so its address can't have been reused and different
    // pointers do mean a new window.
    EXPECT_NE(again, window);
    EXPECT_EQ(again->fldSong()->Text(), melody);
    EXPECT_EQ(again->fldBPM()->Text(), "120 BPM");
}

TEST_F(SoundDesignerWindowTest, TheSoundItemOfEveryDesignerBarOpensTheWindow)
{
    ASSERT_TRUE(started);
    // The page and LED designers show their own bars.
    choose(*mainWindow(), QStringLiteral("DesignerDisplay"));
    choose(*mainWindow(), QStringLiteral("DesignerPixel"));
    std::vector<std::shared_ptr<DesktopWindow>> fronts = {mainWindow()};
    // The windows are taken in the order Windows() gives them. The list of bars compared at the
    // end of the test relies on the page designer coming before the LED designer.
    for (auto const& window : DesktopWindow::Windows())
        if (std::dynamic_pointer_cast<winDesignerDisplay>(window) || std::dynamic_pointer_cast<winDesignerPixel>(window))
            fronts.push_back(window);
    // The main window plus one of each designer. Fewer would let the loop pass without having
    // tried every bar.
    ASSERT_EQ(fronts.size(), 3u);
    QList<std::shared_ptr<ravik::DesktopMenuBar>> bars;
    for (auto const& front : fronts) {
        bars << front->MenuBar();
        std::shared_ptr<ravik::DesktopMenuItem> const sound = front->MenuBar()->FindItem(QStringLiteral("DesignerSound"));
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->Text(), "Sound");
        EXPECT_TRUE(sound->Visible());
        EXPECT_TRUE(choose(*front, QStringLiteral("DesignerSound")));
        std::shared_ptr<winDesignerSound> const window = openSoundDesigner();
        ASSERT_TRUE(window) << front->Title().toStdString();
        // Closed in every round; otherwise the next round would find this window and pass even if
        // its own menu item opened nothing.
        window->Close();
    }
    // The bars are compared as pointers: each window must show the shared instance itself, not an
    // equal copy.
    EXPECT_EQ(bars, (QList<std::shared_ptr<ravik::DesktopMenuBar>>{MBDesigner::Instance(), MBDesignerDisplay::Instance(),
                                                                   MBDesignerPix::Instance()}));
    // The sound designer's own bar has no item for itself.
    EXPECT_FALSE(MBDesignerSound::Instance()->FindItem(QStringLiteral("DesignerSound")));
}

TEST_F(SoundDesignerWindowTest, WideningMovesTheRightColumnAndTheWindowStoresNoPreference)
{
    ASSERT_TRUE(started);
    // Read before the window opens, so that a key stored on opening, resizing or closing appears
    // as a difference in the last check.
    QStringList const before = preferenceKeys();
    std::shared_ptr<winDesignerSound> const window = openThroughMainBar();
    ASSERT_TRUE(window);
    // 100 pixels more than the starting width of 866; the height stays at 558.
    window->Width(966);
    qvtest::flushEvents();
    EXPECT_EQ(window->CtrlToolPane()->Width(), 966);
    EXPECT_EQ(window->fldSong()->Width(), 558);
    for (ravik::DesktopUIControl* column :
         std::initializer_list<ravik::DesktopUIControl*>{window->fldBPM().get(), window->Label5().get(), window->Label6().get(),
                                                         window->popInstrument().get(), window->popVolume().get(),
                                                         window->sldBPM().get(), window->fldNote().get(),
                                                         window->fldDuration().get(), window->Label1().get(),
                                                         window->Label2().get()})
        EXPECT_GE(column->Left(), 776) << column->Name().toStdString();
    EXPECT_EQ(window->sldBPM()->Left(), 861);
    // The file list and the keyboard keep a common lower edge: 44 + 494 and 412 + 126 both give
    // 538, which leaves 20 pixels of the window's height below them.
    EXPECT_EQ(QRect(window->BoxFiles()->Left(), window->BoxFiles()->Top(), window->BoxFiles()->Width(),
                    window->BoxFiles()->Height()),
              QRect(0, 44, 205, 494));
    EXPECT_EQ(QRect(window->canvKeyboard()->Left(), window->canvKeyboard()->Top(), window->canvKeyboard()->Width(),
                    window->canvKeyboard()->Height()),
              QRect(206, 412, 650, 126));
    // The right group of the toolbar follows the edge.
    conBtn* const cloud = toolButton(*window, QStringLiteral("Cloud"));
    ASSERT_NE(cloud, nullptr);
    // The button ends at 961, the window's width less a right margin of 5.
    EXPECT_EQ(cloud->Left() + cloud->Width(), 966 - 5);

    // 100 lies below the minimum width, so the window stops at 300.
    window->Width(100);
    EXPECT_EQ(window->Width(), 300);
    window->Close();
    // Closing comes first and pending events run, so whatever the window might store on its way
    // out is included in the comparison.
    qvtest::flushEvents();
    EXPECT_EQ(preferenceKeys(), before);
}

TEST_F(SoundDesignerWindowTest, ButtonsAndItemsWithoutACommandChangeNothing)
{
    ASSERT_TRUE(started);
    std::shared_ptr<winDesignerSound> const window = openThroughMainBar();
    ASSERT_TRUE(window);
    window->fldSong()->Text(QStringLiteral("C5,1"));
    for (char const* caption : {"Add", "Settings", "Cloud"})
        toolButton(*window, QString::fromLatin1(caption))->BtnTool()->Press();
    // choose must still return true: these items are taken by a handler, and the checks after the
    // loop show that the handler leaves the song alone, plays no note and asks for no dialog.
    for (char const* item : {"FileOpenNotes", "FileSave", "SaveAsMidi", "SaveAsNotes"})
        EXPECT_TRUE(choose(*window, QString::fromLatin1(item))) << item;
    qvtest::flushEvents();
    EXPECT_EQ(window->fldSong()->Text(), "C5,1");
    EXPECT_TRUE(recording.messages().empty());
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
    EXPECT_EQ(MBDesignerSound::Instance()->FindItem(QStringLiteral("ToolsMenu"))->Count(), 0);
    EXPECT_FALSE(window->MessageError(nullptr));
}

} // namespace
