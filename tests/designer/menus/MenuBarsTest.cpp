/*
 * Compares the designer's menu bars, item by item, with text listings of what they should hold.
 * Most tests bind some handler names on a window, update a bar against that window and compare the
 * lines from menutest::describeMenu; the names bound therefore decide which auto-enabled items
 * appear without the disabled flag. Further tests cover the sharing of one object per bar, a build
 * that fails, the menus that are filled in later and the edit items that are renamed by focus. The
 * bars are shared objects, so a change made through one pointer is seen through the others.
 */
#include "designer/menus/AppMenuHandlers.h"
#include "designer/menus/MenuBars.h"
#include "tests/designer/menus/MenuTestSupport.h"

#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopWindow.h"

#include "tests/support/qt/QtTest.h"

using namespace ravik;

namespace {

// A window whose handlers do nothing but report success. Binding a name here is enough to make an
// auto-enabled item of that name enabled at the next update.
class BarOwnerWindow : public DesktopWindow {
public:
    void bind(std::initializer_list<char const*> names)
    {
        for (char const* name : names)
            AddMenuHandler(QString::fromLatin1(name), [] { return true; });
    }
};

// The App's bar and handlers bound as at start-up, the clipboard empty, and
// one window that binds the names its bar's own window binds.
class MenuBarsTest : public qvtest::QtTest {
protected:
    MenuBarsTest()
    {
        // The main bar's listing expects EditClipboard to be disabled, which holds only while the
        // clipboard has nothing the item can use.
        Clipboard().Clear();
        DesktopApplication::Current()->MenuBar(MBDesigner::Instance());
        handlers.AppMenuHandlers::_ApplicationAddMenuHandlers(*DesktopApplication::Current());
        window = DesktopWindow::Implicit<BarOwnerWindow>();
    }
    ~MenuBarsTest() override
    {
        // Runs before the members are destroyed, so the application no longer has the handler or
        // the bar when handlers and target go.
        DesktopApplication::Current()->MenuBarSelected.RemoveHandler();
        DesktopApplication::Current()->MenuBar(nullptr);
    }

    QStringList updated(DesktopMenuBar& bar)
    {
        // The update has to come first: the enabled state in the listing is worked out from the
        // handlers bound on the window and on the application at that moment.
        bar.Update(window.get());
        return menutest::describeMenu(bar);
    }

    // Constructed before handlers, which takes it as its argument, and destroyed after it.
    menutest::RecordingTarget target;
    AppMenuHandlers handlers{target};
    std::shared_ptr<BarOwnerWindow> window;
};

// The Edit menu of the four designer bars after an update: the standard
// edit items wait for code to enable them, Clear All has no handler here.
QStringList designerEditLines(bool selectAllAuto, bool clipboardEnabled)
{
    // A line reads name, text, shortcut and flags, with two spaces of indent per level. The flag
    // manual marks an item that is not auto-enabled, so binding a handler does not enable it.
    // EditClearAll lacks that flag and is disabled just for want of a handler. The two parameters
    // cover the lines that differ between the bars: selectAllAuto is true for the LED designer's
    // bar, and clipboardEnabled is false for the main bar.
    return {
        "EditMenu|&Edit||",
        "  EditUndo|&Undo|Cmd+Z|manual disabled",
        "  EditSeparator1|-",
        "  EditCut|Cu&t|Cmd+X|manual disabled",
        "  EditCopy|&Copy|Cmd+C|manual disabled",
        "  EditPaste|&Paste|Cmd+V|manual disabled",
        "  EditDelete|&Delete|Cmd+BackSpace|manual disabled",
        "  UntitledSeparator2|-",
        "  EditDuplicate|Duplicate|Cmd+D|manual disabled",
        selectAllAuto ? "  EditSelectAll|Select &All|Cmd+A|#0" : "  EditSelectAll|Select &All|Cmd+A|manual #0 disabled",
        "  EditClearAll|Clear All|Cmd+K|disabled",
        "  EditSeparator2|-",
        clipboardEnabled ? "  EditClipboard|Clipboard||" : "  EditClipboard|Clipboard||disabled",
        "  EditPreferences|Preferences...||prefs",
    };
}

// The empty GoTo menu and the Designer menu with its Sound item, as the
// main and the page designer bars build them.
QStringList goToAndDesignerLines()
{
    // ViewMenu is empty as built; fillDesignerViewMenu and fillDisplayGoToMenu give it its items
    // later. The melody and LED bars list their own Designer menu instead, without the entry for
    // the designer they belong to: no DesignerSound in the first, no DesignerPixel in the second.
    return {
        "ViewMenu|GoTo||",
        "DesignerMenu|Designer||",
        "  DesignerDashboard|Dashboard||",
        "  DesignerDisplay|Display||",
        "  DesignerMobile|Mobile||",
        "  DesignerPixel|Pixel||",
        "  DesignerSound|Sound||",
    };
}

TEST_F(MenuBarsTest, MainDesignerBarAsTheMainWindowShowsIt)
{
    // FileScan and FileClose have no application handler, so without this binding both would be
    // listed as disabled.
    window->bind({"FileScan", "FileClose", "HelpHomepage", "HelpDocumentation"});
    // The four OpenDesign items and FileSaveAs are bound nowhere and so come out disabled.
    // FileOpenDesign is not bound either but stays enabled, as it holds a submenu. FileQuit, of
    // the quit kind, also stays enabled without a handler bound here.
    QStringList const expected = QStringList{
        "FileMenu|&File||",
        "  FileScan|Scan||",
        "  UntitledSeparator00|-",
        "  FileOpenDashboard|Open Dashboard|Cmd+O|",
        "  FileOpenDesign|Open Design||",
        "    OpenDesignDashboard|Dashboard||disabled",
        "    OpenDesignDisplay|Display||disabled",
        "    OpenDesignMobile|Mobile||disabled",
        "    OpenDesignPixel|Pixel||disabled",
        "  UntitledSeparator02|-",
        "  FileCloudLogin|Cloud Login||",
        "  UntitledSeparator0|-",
        "  FileSaveAs|Save As...||disabled",
        "  UntitledSeparator01|-",
        "  FileClose|Close|Cmd+W|",
        "  UntitledSeparator3|-",
        "  FileQuit|&Quit|Cmd+Q|quit",
    } + designerEditLines(false, false) + goToAndDesignerLines() + QStringList{
        "ToolsMenu|Tools||",
        "  ToolsLog|Log||",
        "  ToolsRecorder|Recorder||",
        "  UntitledSeparator1|-",
        "  ToolsColorPicker|Color Picker||#1",
        "  ToolsPictureViewer|Picture Viewer||#1",
        "HelpMenu|&Help||",
        "  HelpQuickReference|Quick Reference||#1",
        "  HelpDocumentation|Documentation||#1",
        "  HelpHomepage|Homepage||",
        "  UntitledSeparator|-",
        "  AppleAbout|About Quorvel||app",
    };
    EXPECT_EQ(updated(*MBDesigner::Instance()), expected);
}

TEST_F(MenuBarsTest, MelodyDesignerBar)
{
    // FileSaveAs is left out on purpose of the names: in this bar it is a submenu and stays
    // enabled without a handler, while its entries SaveAsMidi and SaveAsNotes need theirs.
    window->bind({"FileClose", "FileOpenMidi", "FileOpenNotes", "SaveAsMidi", "SaveAsNotes", "FileSave",
                  "FunctionPlay", "FunctionStop"});
    // Clipboard is enabled by its App handler alone: the App's clipboard
    // check acts on the App's own bar.
    QStringList const expected = QStringList{
        "FileMenu|&File||",
        "  FileOpenNotes|Open Notes...|Cmd+O|",
        "  FileOpenMidi|Open Midi...|Cmd+M|",
        "  UntitledSeparator0|-",
        "  FileSave|Save|Cmd+S|",
        "  FileSaveAs|Save As...||",
        "    SaveAsMidi|Midi||",
        "    SaveAsNotes|Notes||",
        "  UntitledSeparator01|-",
        "  FileClose|Close|Cmd+W|",
        "  UntitledSeparator3|-",
        "  FileQuit|&Quit|Cmd+Q|quit",
    } + designerEditLines(false, true) + QStringList{
        "FunctionMenu|Function||",
        "  FunctionPlay|Play|Cmd+P|",
        "  FunctionStop|Stop|Cmd+Space|",
        "DesignerMenu|Designer||",
        "  DesignerDashboard|Dashboard||",
        "  DesignerDisplay|Display||",
        "  DesignerMobile|Mobile||",
        "  DesignerPixel|Pixel||",
        "ToolsMenu|Tools||",
        "HelpMenu|&Help||",
        "  HelpDocumentation|Documentation||",
        "  HelpHomepage|Homepage||",
        "  UntitledSeparator|-",
        "  AppleAbout|About Quorvel||app",
    };
    EXPECT_EQ(updated(*MBDesignerSound::Instance()), expected);
}

TEST_F(MenuBarsTest, DisplayDesignerBar)
{
    // The three FileInstall names are bound and yet listed as disabled below, because those items
    // are manual: a handler alone does not enable them.
    window->bind({"FileNewDesign", "FileOpenDesign", "FileSave", "FileSaveAs", "FileInstallPage",
                  "FileInstallTouch", "FileInstallDesign", "ExportBackdrop", "ExportImage", "FileClose",
                  "HelpDocumentation", "HelpHomepage"});
    // FileOpenDashboard and FileCloudLogin are enabled by the application's handlers, since the
    // window does not bind them. The manual FileExportImage is disabled while its entries
    // ExportBackdrop and ExportImage, which are auto-enabled and bound, are not: the state of a
    // submenu is not passed down to its entries.
    QStringList const expected = QStringList{
        "FileMenu|&File||",
        "  FileNewDesign|New Design|Cmd+N|",
        "  UntitledSeparator00|-",
        "  FileOpenDesign|Open Design...|Cmd+O|",
        "  FileOpenDashboard|Open Dashboard...||",
        "  UntitledSeparator0|-",
        "  FileSave|Save|Cmd+S|",
        "  FileSaveAs|SaveAs...||",
        "  UntitledSeparator0000|-",
        "  FileInstallPage|Install Page|Cmd+I|manual disabled",
        "  FileInstallTouch|Install Touch Screen||manual disabled",
        "  FileInstallDesign|Install Design...||manual disabled",
        "  UntitledSeparator000|-",
        "  FileCloudLogin|Cloud Login...||",
        "  UntitledSeparator01|-",
        "  FileExportImage|Export||manual disabled",
        "    ExportBackdrop|Backdrop||",
        "    ExportImage|Image||",
        "  UntitledSeparator010|-",
        "  FileClose|Close|Cmd+W|",
        "  UntitledSeparator3|-",
        "  FileQuit|&Quit|Cmd+Q|quit",
    } + designerEditLines(false, true) + goToAndDesignerLines() + QStringList{
        "ToolsMenu|Tools||",
        "  ToolsColorPicker|Color Picker||#1",
        "  ToolsPictureViewer|Picture Viewer||#1",
        "HelpMenu|&Help||",
        "  HelpQuickReference|Quick Reference||#1",
        "  HelpDocumentation|Documentation||",
        "  HelpHomepage|Homepage||",
        "  UntitledSeparator|-",
        "  AppleAbout|About Quorvel||app",
    };
    EXPECT_EQ(updated(*MBDesignerDisplay::Instance()), expected);
}

TEST_F(MenuBarsTest, LedDesignerBar)
{
    // EditSelectAll is auto-enabled in this bar, so binding it here is what makes the line chosen
    // by selectAllAuto come out enabled.
    window->bind({"FileClose", "FileOpen", "FileSave", "FileSaveAs", "LayerBack", "LayerBehind", "LayerForward",
                  "LayerFront", "FileNew", "EditSelectAll", "ToolsPictureViewer", "FileInstallDesign",
                  "FileInstallFrame"});
    // FileInstallFrame and FileInstallDesign are both bound, but the first is manual and stays
    // disabled while the second follows its handler. FileExportMacro is auto-enabled and has no
    // handler, so it is disabled too.
    QStringList const expected = QStringList{
        "FileMenu|&File||",
        "  FileNew|New Design|Cmd+N|",
        "  UntitledSeparator00|-",
        "  FileOpen|Open Design|Cmd+O|",
        "  UntitledSeparator0|-",
        "  FileSave|Save|Cmd+S|",
        "  FileSaveAs|SaveAs...||",
        "  UntitledSeparator000|-",
        "  FileInstallFrame|Install Page|Cmd+I|manual #1 disabled",
        "  FileInstallDesign|Install Design...||",
        "  UntitledSeparator010|-",
        "  FileCloudLogin|Cloud Login||",
        "  FileExportMacro|ExportMacro||disabled",
        "  UntitledSeparator01|-",
        "  FileClose|Close|Cmd+W|",
        "  UntitledSeparator3|-",
        "  FileQuit|&Quit|Cmd+Q|quit",
    } + designerEditLines(true, true) + QStringList{
        "LayerMenu|Layer||",
        "  LayerBack|Back||",
        "  LayerBehind|Behind||",
        "  LayerFront|Front||",
        "  LayerForward|Forward||",
        "DesignerMenu|Designer||",
        "  DesignerDashboard|Dashboard||",
        "  DesignerDisplay|Display||",
        "  DesignerMobile|Mobile||",
        "  DesignerSound|Sound||",
        "ToolsMenu|Tools||",
        "  ToolsPictureViewer|Picture Viewer||",
        "  ToolsColorPicker|Color Picker||#1",
        "HelpMenu|&Help||",
        "  HelpQuickReference|Quick Reference||#1",
        "  HelpDocumentation|Documentation||",
        "  HelpHomepage|Homepage||",
        "  UntitledSeparator|-",
        "  AppleAbout|About Quorvel||app",
    };
    EXPECT_EQ(updated(*MBDesignerPix::Instance()), expected);
}

TEST_F(MenuBarsTest, PictureViewerAndTextWindowBars)
{
    // Both bars end with these same lines. Unlike in the designer bars, the edit items here are
    // auto-enabled, so they lack the manual flag and are disabled because nothing binds their
    // names.
    QStringList const viewerEdit = {
        "EditMenu|&Edit||",
        "  EditUndo|&Undo|Cmd+Z|disabled",
        "  EditSeparator1|-",
        "  EditCut|Cu&t|Cmd+X|disabled",
        "  EditCopy|&Copy|Cmd+C|disabled",
        "  EditPaste|&Paste|Cmd+V|disabled",
        "  EditClear|&Delete||disabled",
        "  EditSeparator2|-",
        "  EditSelectAll|Select &All|Cmd+A|disabled",
        "WindowMenu|Window||",
        "HelpMenu|&Help||",
    };
    window->bind({"FileClose", "OpenImage", "OpenRGB565", "SaveAsJPEG", "SaveAsPNG", "SaveAsRGB565"});
    // A handler bound to EditDelete never reaches the Delete item, EditClear.
    window->bind({"EditDelete"});
    QStringList const pictures = QStringList{
        "FileMenu|&File||",
        "  FileOpen|Open||",
        "    OpenImage|Image|Cmd+O|",
        "    OpenRGB565|RGB565||",
        "  FileSaveAs|Save As||",
        "    SaveAsJPEG|JPEG||",
        "    SaveAsPNG|PNG||",
        "    SaveAsRGB565|RGB565||",
        "  UntitledSeparator|-",
        "  FileClose|Close|Cmd+W|",
    } + viewerEdit;
    EXPECT_EQ(updated(*MBPictures::Instance()), pictures);

    // The same window now serves the text bar. Names left over from the picture bar, such as
    // OpenImage, match no item there. FileOpen and FileSaveAs were submenus in the picture bar but
    // are plain items in this one, so they need handlers to be enabled.
    window->bind({"FileClose", "FileSaveAs", "FileSave", "FileOpen"});
    QStringList const text = QStringList{
        "FileMenu|&File||",
        "  FileOpen|Open||",
        "  UntitledSeparator0|-",
        "  FileSave|Save||",
        "  FileSaveAs|Save As||",
        "  UntitledSeparator|-",
        "  FileClose|Close|Cmd+W|",
    } + viewerEdit;
    EXPECT_EQ(updated(*MBText::Instance()), text);
}

TEST_F(MenuBarsTest, EachBarIsOneSharedObject)
{
    EXPECT_EQ(MBDesigner::Instance(), MBDesigner::Instance());
    EXPECT_EQ(MBText::Instance(), MBText::Instance());
    // Compared as bare addresses, so the check does not depend on the two bars having comparable
    // pointer types.
    EXPECT_NE(static_cast<void*>(MBPictures::Instance().get()), static_cast<void*>(MBText::Instance().get()));
    // The App, a window with the bar of its own and a window showing the
    // App's bar all hold the main bar: a check mark set through the App is
    // the one every window shows.
    auto bar = MBDesigner::Instance();
    window->MenuBar(bar);
    EXPECT_EQ(window->MenuBar(), DesktopApplication::Current()->MenuBar());
    ToolsLog()->HasCheckMark(true);
    EXPECT_TRUE(window->MenuBar()->FindItem("ToolsLog")->HasCheckMark());
}

// Fails while building its second menu as long as failuresLeft says so.
class FlakyMenuBar : public DesktopMenuBar {
public:
    // Static, because the count has to carry over from the bar whose build failed to the next
    // attempt. Starting at 1, it makes the first build throw and lets the second one finish.
    static inline int failuresLeft = 1;
    static inline int builds = 0;
    void Constructor()
    {
        // Counted before the throw, so a failed build is included in the number.
        ++builds;
        // Added before the failure, so that a half-built bar would give itself away: kept as it
        // was, it would have one menu, and built again in place, it would have three.
        AddMenu(std::make_shared<DesktopMenuItem>("First"));
        if (failuresLeft > 0) {
            --failuresLeft;
            throw RuntimeException("cannot build");
        }
        AddMenu(std::make_shared<DesktopMenuItem>("Second"));
    }
};

TEST(SharedMenuBar, AFailedBuildLeavesNoBarAndTheNextUseBuildsAgain)
{
    EXPECT_THROW(sharedMenuBar<FlakyMenuBar>(), RuntimeException);
    auto bar = sharedMenuBar<FlakyMenuBar>();
    // Two menus, First and Second, show that the second build started from an empty bar.
    EXPECT_EQ(bar->Count(), 2);
    EXPECT_EQ(sharedMenuBar<FlakyMenuBar>(), bar);
    // One failed and one finished build. The third call to sharedMenuBar returned the finished bar
    // without building.
    EXPECT_EQ(FlakyMenuBar::builds, 2);
}

TEST_F(MenuBarsTest, DeveloperMenuOnlyWithTheFlagAndThenBeforeHelp)
{
    auto bar = MBDesigner::Instance();
    // Without the flag the bar keeps its six menus: File, Edit, GoTo, Designer, Tools and Help.
    addDeveloperMenu(*bar, false);
    ASSERT_EQ(bar->Count(), 6);
    addDeveloperMenu(*bar, true);
    ASSERT_EQ(bar->Count(), 7);
    // The new menu takes position 5, where Help was, and Help moves to position 6.
    EXPECT_EQ(bar->MenuAt(5)->Text(), "Developer");
    EXPECT_EQ(bar->MenuAt(6)->Name(), "HelpMenu");
    EXPECT_EQ(menutest::describeMenu(*bar->MenuAt(5)),
              (QStringList{"DevNewOS|New OS||", "|-", "DevUpdateDesigner|Update Designer||"}));
}

TEST_F(MenuBarsTest, RefillingTheViewAndGoToMenusNeverDoublesThem)
{
    auto main = MBDesigner::Instance();
    // Filled twice on purpose: a fill that merely appended would list 14 entries at the top level
    // instead of 7.
    fillDesignerViewMenu(*main);
    fillDesignerViewMenu(*main);
    EXPECT_EQ(menutest::describeMenu(*main->Child("ViewMenu")),
              (QStringList{"ViewLibrary|Library|1|", "  |Enviroment||", "  |Distance||", "ViewControl|Control|2|",
                           "ViewEvent|Event|3|", "ViewMessage|Message|4|", "ViewMacro|Macro|5|",
                           "ViewScript|Script|6|", "ViewConfig|Config|7|"}));

    auto display = MBDesignerDisplay::Instance();
    // The second fill must also leave the nested Layer menu and the separators single. No update
    // runs between filling and reading, so the items are listed as built, without the disabled
    // flag, although nothing here binds their names.
    fillDisplayGoToMenu(*display);
    fillDisplayGoToMenu(*display);
    EXPECT_EQ(menutest::describeMenu(*display->Child("ViewMenu")),
              (QStringList{"ViewLibrary|Library|1|", "ViewInspect|Inspect|2|", "ViewImages|Images|3|",
                           "ViewSettings|Settings|4|", "ViewCloud|Cloud|5|", "|-", "|Layer||",
                           "  LayerFront|Front||", "  LayerForward|Forward||", "  LayerBehind|Behind||",
                           "  LayerBack|Back||", "|-", "ViewRun|Run|R|manual", "|-"}));
    // The main bar's View menu is not the page designer's.
    EXPECT_EQ(main->Child("ViewMenu")->Count(), 7);
}

TEST_F(MenuBarsTest, PageDesignerEditItemsFollowTheFocus)
{
    auto bar = MBDesignerDisplay::Instance();
    auto edit = bar->Child("EditMenu");
    auto namesAndTexts = [&] {
        QStringList list;
        // Positions of Cut, Copy, Paste, Delete and Duplicate; 1 and 6 are separators. The items
        // are looked up by position because their names are what changes.
        for (int position : {2, 3, 4, 5, 7})
            list << edit->MenuAt(position)->Name() + "|" + edit->MenuAt(position)->Text() + "|"
                        + edit->MenuAt(position)->Shortcut();
        return list;
    };
    // Renaming also changes which handler an item reaches, since dispatch goes by name: after this
    // call Cut looks for EditCutPage, no longer EditCut. The shortcuts stay as they were.
    nameDisplayEditItems(*bar, DisplayEditFocus::Pages);
    EXPECT_EQ(namesAndTexts(), (QStringList{"EditCutPage|Cut Page|Cmd+X", "EditCopyPage|Copy Page|Cmd+C",
                                            "EditPastePage|Paste Page|Cmd+V", "EditDeletePage|Delete Page|Cmd+BackSpace",
                                            "EditDuplicatePage|Duplicate Page|Cmd+D"}));
    nameDisplayEditItems(*bar, DisplayEditFocus::Elements);
    EXPECT_EQ(edit->MenuAt(5)->Name(), "EditDeleteElement");
    EXPECT_EQ(edit->MenuAt(7)->Text(), "Duplicate Element");
    // Gives back the plain names, though not quite the texts the bar was built with: Cut was Cu&t
    // at first and has no mnemonic now.
    nameDisplayEditItems(*bar, DisplayEditFocus::None);
    EXPECT_EQ(namesAndTexts(), (QStringList{"EditCut|Cut|Cmd+X", "EditCopy|Copy|Cmd+C", "EditPaste|Paste|Cmd+V",
                                            "EditDelete|Delete|Cmd+BackSpace", "EditDuplicate|Duplicate|Cmd+D"}));
    // Renaming leaves the items manual, so code still has to enable them.
    EXPECT_FALSE(edit->MenuAt(2)->AutoEnabled());
}

} // namespace
