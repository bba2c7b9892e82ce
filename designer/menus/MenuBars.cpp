/*
 * Describes the menus of the designer, viewer and text windows as constexpr row tables and builds
 * the menu bars from them. A Constructor hands its tables to menutable::build in bar order;
 * several bars share tables, and some tables are derived from others, so one edit can reach
 * several windows. Once a bar is built, free functions fill its GoTo menu, insert the Developer
 * menu or rename Edit items to follow the focus. They find menus by name or by position, so both
 * names and row order matter. The last three functions look in the application's own bar and may
 * return null.
 */
#include "designer/menus/MenuBars.h"

#include "designer/menus/MenuTable.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/DesktopApplication.h"

#include <algorithm>

namespace menubartables {

using namespace menutable;

// ---- the main designer bar ----

constexpr MenuRow designerFile[] = {
    top("FileMenu", "&File"),
    item("FileScan", "Scan"),
    sep("UntitledSeparator00"),
    item("FileOpenDashboard", "Open Dashboard", "Cmd+O"),
    sub("FileOpenDesign", "Open Design"),
    item("OpenDesignDashboard", "Dashboard").in(),
    item("OpenDesignDisplay", "Display").in(),
    item("OpenDesignMobile", "Mobile").in(),
    item("OpenDesignPixel", "Pixel").in(),
    sep("UntitledSeparator02"),
    item("FileCloudLogin", "Cloud Login"),
    sep("UntitledSeparator0"),
    item("FileSaveAs", "Save As..."),
    sep("UntitledSeparator01"),
    item("FileClose", "Close", "Cmd+W"),
    sep("UntitledSeparator3"),
    item("FileQuit", "&Quit", "Cmd+Q").quit(),
};

// The Edit menu of the designer bars: the standard edit items stay disabled
// unless code enables them.
constexpr MenuRow designerEdit[] = {
    top("EditMenu", "&Edit"),
    item("EditUndo", "&Undo", "Cmd+Z").off(),
    sep("EditSeparator1"),
    item("EditCut", "Cu&t", "Cmd+X").off(),
    item("EditCopy", "&Copy", "Cmd+C").off(),
    item("EditPaste", "&Paste", "Cmd+V").off(),
    item("EditDelete", "&Delete", "Cmd+BackSpace").off(),
    sep("UntitledSeparator2"),
    item("EditDuplicate", "Duplicate", "Cmd+D").off(),
    item("EditSelectAll", "Select &All", "Cmd+A").off().at(0),
    item("EditClearAll", "Clear All", "Cmd+K"),
    sep("EditSeparator2"),
    item("EditClipboard", "Clipboard"),
    item("EditPreferences", "Preferences...").prefs(),
};

// Only a title: the items arrive after the build, through fillDesignerViewMenu or
// fillDisplayGoToMenu, which both find this menu by the name ViewMenu.
constexpr MenuRow designerView[] = {
    top("ViewMenu", "GoTo"),
};

// The item names are the keys AppMenuHandlers binds, so renaming one here cuts it off from its
// handler. The melody and LED bars derive their own versions from this table.
constexpr MenuRow designerDesigner[] = {
    top("DesignerMenu", "Designer"),
    item("DesignerDashboard", "Dashboard"),
    item("DesignerDisplay", "Display"),
    item("DesignerMobile", "Mobile"),
    item("DesignerPixel", "Pixel"),
    item("DesignerSound", "Sound"),
};

// The two items given index 1 are the ones whose handlers are bound in the form that takes an
// index. Log and Recorder are also looked up by name to flip their check marks.
constexpr MenuRow designerTools[] = {
    top("ToolsMenu", "Tools"),
    item("ToolsLog", "Log"),
    item("ToolsRecorder", "Recorder"),
    sep("UntitledSeparator1"),
    item("ToolsColorPicker", "Color Picker").at(1),
    item("ToolsPictureViewer", "Picture Viewer").at(1),
};

constexpr MenuRow designerHelp[] = {
    top("HelpMenu", "&Help"),
    item("HelpQuickReference", "Quick Reference").at(1),
    item("HelpDocumentation", "Documentation").at(1),
    item("HelpHomepage", "Homepage"),
    sep("UntitledSeparator"),
    item("AppleAbout", "About Quorvel").app(),
};

// Has no top row because the rows go into a menu that already exists. They are used both for the
// GoTo menu and by appendDesignerViewItems, so a change shows in both places.
constexpr MenuRow designerViewPages[] = {
    item("ViewLibrary", "Library", "1"),
    item("", "Enviroment", nullptr).in(),
    item("", "Distance", nullptr).in(),
    item("ViewControl", "Control", "2"),
    item("ViewEvent", "Event", "3"),
    item("ViewMessage", "Message", "4"),
    item("ViewMacro", "Macro", "5"),
    item("ViewScript", "Script", "6"),
    item("ViewConfig", "Config", "7"),
};

// Kept out of the bar tables because it is added only for developers, by addDeveloperMenu.
constexpr MenuRow developerMenu[] = {
    top("", "Developer"),
    item("DevNewOS", "New OS", nullptr),
    item("", "-", nullptr),
    item("DevUpdateDesigner", "Update Designer", nullptr),
};

// ---- the melody designer bar ----

constexpr MenuRow soundFile[] = {
    top("FileMenu", "&File"),
    item("FileOpenNotes", "Open Notes...", "Cmd+O"),
    item("FileOpenMidi", "Open Midi...", "Cmd+M"),
    sep("UntitledSeparator0"),
    item("FileSave", "Save", "Cmd+S"),
    sub("FileSaveAs", "Save As..."),
    item("SaveAsMidi", "Midi", nullptr).in(),
    item("SaveAsNotes", "Notes", nullptr).in(),
    sep("UntitledSeparator01"),
    item("FileClose", "Close", "Cmd+W"),
    sep("UntitledSeparator3"),
    item("FileQuit", "&Quit", "Cmd+Q").quit(),
};

constexpr MenuRow soundFunction[] = {
    top("FunctionMenu", "Function"),
    item("FunctionPlay", "Play", "Cmd+P"),
    item("FunctionStop", "Stop", "Cmd+Space"),
};

// Drops the row by its name, leaving the title and four of the five items; the shared table is not
// changed.
constexpr auto soundDesigner = without(designerDesigner, "DesignerSound");
// A title without items still counts as a menu. It keeps the melody bar at six menus, with Help at
// position 5, where addDeveloperMenu inserts; with only five, the Developer menu would land after
// Help.
constexpr MenuRow emptyTools[] = {
    top("ToolsMenu", "Tools"),
};

constexpr MenuRow soundHelp[] = {
    top("HelpMenu", "&Help"),
    item("HelpDocumentation", "Documentation"),
    item("HelpHomepage", "Homepage"),
    sep("UntitledSeparator"),
    item("AppleAbout", "About Quorvel").app(),
};

// ---- the page designer bar ----

constexpr MenuRow displayFile[] = {
    top("FileMenu", "&File"),
    item("FileNewDesign", "New Design", "Cmd+N"),
    sep("UntitledSeparator00"),
    item("FileOpenDesign", "Open Design...", "Cmd+O"),
    item("FileOpenDashboard", "Open Dashboard..."),
    sep("UntitledSeparator0"),
    item("FileSave", "Save", "Cmd+S"),
    item("FileSaveAs", "SaveAs..."),
    sep("UntitledSeparator0000"),
    item("FileInstallPage", "Install Page", "Cmd+I").off(),
    item("FileInstallTouch", "Install Touch Screen").off(),
    item("FileInstallDesign", "Install Design...").off(),
    sep("UntitledSeparator000"),
    item("FileCloudLogin", "Cloud Login..."),
    sep("UntitledSeparator01"),
    sub("FileExportImage", "Export").off(),
    item("ExportBackdrop", "Backdrop").in(),
    item("ExportImage", "Image").in(),
    sep("UntitledSeparator010"),
    item("FileClose", "Close", "Cmd+W"),
    sep("UntitledSeparator3"),
    item("FileQuit", "&Quit", "Cmd+Q").quit(),
};

constexpr MenuRow displayTools[] = {
    top("ToolsMenu", "Tools"),
    item("ToolsColorPicker", "Color Picker").at(1),
    item("ToolsPictureViewer", "Picture Viewer").at(1),
};

// The designer Help menu whose Documentation item carries no index.
constexpr auto designerHelpNoIndex =
    withChanged(designerHelp, "HelpDocumentation", [](MenuRow row) { return row.at(ravik::DesktopMenuItem::NoIndex); });
// Goes into the page designer's ViewMenu, so it too has no top row. The separators and the Layer
// submenu have empty names and cannot be told apart by name; the four Layer rows marked in()
// belong to that submenu.
constexpr MenuRow displayGoTo[] = {
    item("ViewLibrary", "Library", "1"),
    item("ViewInspect", "Inspect", "2"),
    item("ViewImages", "Images", "3"),
    item("ViewSettings", "Settings", "4"),
    item("ViewCloud", "Cloud", "5"),
    sep(""),
    sub("", "Layer"),
    item("LayerFront", "Front").in(),
    item("LayerForward", "Forward").in(),
    item("LayerBehind", "Behind").in(),
    item("LayerBack", "Back").in(),
    sep(""),
    item("ViewRun", "Run", "R").off(),
    sep(""),
};

// ---- the LED designer bar ----

constexpr MenuRow pixFile[] = {
    top("FileMenu", "&File"),
    item("FileNew", "New Design", "Cmd+N"),
    sep("UntitledSeparator00"),
    item("FileOpen", "Open Design", "Cmd+O"),
    sep("UntitledSeparator0"),
    item("FileSave", "Save", "Cmd+S"),
    item("FileSaveAs", "SaveAs..."),
    sep("UntitledSeparator000"),
    item("FileInstallFrame", "Install Page", "Cmd+I").off().at(1),
    item("FileInstallDesign", "Install Design..."),
    sep("UntitledSeparator010"),
    item("FileCloudLogin", "Cloud Login"),
    item("FileExportMacro", "ExportMacro"),
    sep("UntitledSeparator01"),
    item("FileClose", "Close", "Cmd+W"),
    sep("UntitledSeparator3"),
    item("FileQuit", "&Quit", "Cmd+Q").quit(),
};

// The designer Edit menu with Select All auto-enabled.
constexpr auto pixEdit = withChanged(designerEdit, "EditSelectAll", [](MenuRow row) {
    // The row arrives by value, so the change stays in pixEdit and designerEdit keeps its own
    // setting.
    row.autoEnabled = true;
    return row;
});
// Takes the third place, where the main and page designer bars have ViewMenu. The LED bar
// therefore has no ViewMenu, and the two GoTo fill functions would throw on it.
constexpr MenuRow pixLayer[] = {
    top("LayerMenu", "Layer"),
    item("LayerBack", "Back"),
    item("LayerBehind", "Behind"),
    item("LayerFront", "Front"),
    item("LayerForward", "Forward"),
};

constexpr auto pixDesigner = without(designerDesigner, "DesignerPixel");
constexpr MenuRow pixTools[] = {
    top("ToolsMenu", "Tools"),
    item("ToolsPictureViewer", "Picture Viewer"),
    item("ToolsColorPicker", "Color Picker").at(1),
};

// ---- the picture viewer and text window bars ----

constexpr MenuRow picturesFile[] = {
    top("FileMenu", "&File"),
    sub("FileOpen", "Open"),
    item("OpenImage", "Image", "Cmd+O").in(),
    item("OpenRGB565", "RGB565").in(),
    sub("FileSaveAs", "Save As"),
    item("SaveAsJPEG", "JPEG").in(),
    item("SaveAsPNG", "PNG").in(),
    item("SaveAsRGB565", "RGB565").in(),
    sep("UntitledSeparator"),
    item("FileClose", "Close", "Cmd+W"),
};

constexpr MenuRow textFile[] = {
    top("FileMenu", "&File"),
    item("FileOpen", "Open"),
    sep("UntitledSeparator0"),
    item("FileSave", "Save"),
    item("FileSaveAs", "Save As"),
    sep("UntitledSeparator"),
    item("FileClose", "Close", "Cmd+W"),
};

// The Edit menu of the viewer bars: all auto-enabled; Delete is EditClear.
constexpr MenuRow viewerEdit[] = {
    top("EditMenu", "&Edit"),
    item("EditUndo", "&Undo", "Cmd+Z"),
    sep("EditSeparator1"),
    item("EditCut", "Cu&t", "Cmd+X"),
    item("EditCopy", "&Copy", "Cmd+C"),
    item("EditPaste", "&Paste", "Cmd+V"),
    item("EditClear", "&Delete"),
    sep("EditSeparator2"),
    item("EditSelectAll", "Select &All", "Cmd+A"),
};

// Window and Help are bare titles in the viewer and text bars, which differ from each other only
// in their File menu.
constexpr MenuRow viewerWindow[] = {
    top("WindowMenu", "Window"),
};

constexpr MenuRow viewerHelp[] = {
    top("HelpMenu", "&Help"),
};

// The page designer's Edit items that follow the focus: position in the
// Edit menu, then name and caption without focus, for the page list and for
// the canvas.
struct FocusNames {
    // Counted from zero below the title, separators included: in designerEdit Undo is 0, the first
    // separator 1 and Cut 2. A row inserted or removed there shifts these numbers, and they must
    // be changed along with it.
    int position;
    // Both arrays are indexed by the integer value of DisplayEditFocus, so that enum's values must
    // be 0, 1 and 2 in the order no focus, page list, canvas.
    char const* names[3];
    char const* texts[3];
};

constexpr FocusNames displayEditFocus[] = {
    {2, {"EditCut", "EditCutPage", "EditCutElement"}, {"Cut", "Cut Page", "Cut Element"}},
    {3, {"EditCopy", "EditCopyPage", "EditCopyElement"}, {"Copy", "Copy Page", "Copy Element"}},
    {4, {"EditPaste", "EditPastePage", "EditPasteElement"}, {"Paste", "Paste Page", "Paste Element"}},
    {5, {"EditDelete", "EditDeletePage", "EditDeleteElement"}, {"Delete", "Delete Page", "Delete Element"}},
    {7, {"EditDuplicate", "EditDuplicatePage", "EditDuplicateElement"},
     {"Duplicate", "Duplicate Page", "Duplicate Element"}},
};

// Throws rather than returning null, so callers can dereference the result directly.
std::shared_ptr<ravik::DesktopMenuItem> topMenu(ravik::DesktopMenuBar& bar, QString const& name)
{
    std::shared_ptr<ravik::DesktopMenuItem> menu = bar.Child(name);
    if (!menu)
        throw ravik::NilObjectException(QStringLiteral("the menu bar has no menu %1").arg(name));
    return menu;
}

// Gives null when there is no running application, when it has no menu bar, or when the bar has no
// such item. Callers must check; AppMenuHandlers does so through requireAppBarItem.
std::shared_ptr<ravik::DesktopMenuItem> appBarItem(QString const& name)
{
    ravik::DesktopApplication* const app = ravik::DesktopApplication::Current();
    if (!app || !app->MenuBar())
        return nullptr;
    return app->MenuBar()->FindItem(name);
}

} // namespace menubartables

namespace mbt = menubartables;

void MBDesigner::Constructor()
{
    // The order in the braces is the order in the bar: File is menu 0 and Help menu 5.
    menutable::build(*this, {mbt::designerFile, mbt::designerEdit, mbt::designerView, mbt::designerDesigner, mbt::designerTools, mbt::designerHelp});
}

void MBDesignerSound::Constructor()
{
    menutable::build(*this, {mbt::soundFile, mbt::designerEdit, mbt::soundFunction, mbt::soundDesigner, mbt::emptyTools, mbt::soundHelp});
}

void MBDesignerDisplay::Constructor()
{
    // Uses the plain designerEdit table, whose row order the positions in displayEditFocus rely
    // on.
    menutable::build(*this, {mbt::displayFile, mbt::designerEdit, mbt::designerView, mbt::designerDesigner, mbt::displayTools, mbt::designerHelpNoIndex});
}

void MBDesignerPix::Constructor()
{
    menutable::build(*this, {mbt::pixFile, mbt::pixEdit, mbt::pixLayer, mbt::pixDesigner, mbt::pixTools, mbt::designerHelpNoIndex});
}

void MBPictures::Constructor()
{
    menutable::build(*this, {mbt::picturesFile, mbt::viewerEdit, mbt::viewerWindow, mbt::viewerHelp});
}

void MBText::Constructor()
{
    menutable::build(*this, {mbt::textFile, mbt::viewerEdit, mbt::viewerWindow, mbt::viewerHelp});
}

void addDeveloperMenu(ravik::DesktopMenuBar& bar, bool isDev)
{
    if (!isDev)
        return;
    // Built apart and then put before Help, the last of the bar's menus.
    auto holder = std::make_shared<ravik::DesktopMenuBar>();
    menutable::build(*holder, {mbt::developerMenu});
    // The holder has just this one menu. The shared pointer keeps the menu alive when the holder
    // goes away at the end of the function.
    std::shared_ptr<ravik::DesktopMenuItem> const developer = holder->MenuAt(0);
    // With the six menus of a designer bar the position is 5, which pushes Help to 6. On a shorter
    // bar the minimum keeps the position within range: with four menus it is 4, the end.
    bar.AddMenuAt(std::min(5, bar.Count()), developer);
}

void fillDesignerViewMenu(ravik::DesktopMenuBar& bar)
{
    // Throws on a bar without ViewMenu, such as the melody or LED designer's.
    menutable::refill(*mbt::topMenu(bar, QStringLiteral("ViewMenu")), mbt::designerViewPages);
}

void appendDesignerViewItems(ravik::DesktopMenuItem& menu)
{
    // Takes the menu itself instead of a bar, so no lookup by name is involved and any menu item
    // will do as the parent.
    menutable::append(menu, mbt::designerViewPages);
}

void fillDisplayGoToMenu(ravik::DesktopMenuBar& bar)
{
    menutable::refill(*mbt::topMenu(bar, QStringLiteral("ViewMenu")), mbt::displayGoTo);
}

void nameDisplayEditItems(ravik::DesktopMenuBar& bar, DisplayEditFocus focus)
{
    std::shared_ptr<ravik::DesktopMenuItem> const edit = mbt::topMenu(bar, QStringLiteral("EditMenu"));
    // Selects one variant for the whole pass: column 1 turns the item at position 3 into
    // EditCopyPage with the caption Copy Page, and column 0 turns it back into EditCopy.
    int const column = int(focus);
    for (mbt::FocusNames const& row : mbt::displayEditFocus) {
        // Found by position because the name is what changes from call to call. The result is not
        // checked, so the Edit menu must have at least eight entries, the highest position used
        // being 7.
        std::shared_ptr<ravik::DesktopMenuItem> const item = edit->MenuAt(row.position);
        // Handlers are bound by item name, so the new name also changes which handler the item
        // belongs to, not just how it reads.
        item->Name(QString::fromUtf8(row.names[column]));
        item->Text(QString::fromUtf8(row.texts[column]));
    }
}

std::shared_ptr<ravik::DesktopMenuItem> ToolsLog()
{
    // Looked up afresh on each call and in the application's bar, not in that of the window in
    // front.
    return mbt::appBarItem(QStringLiteral("ToolsLog"));
}

std::shared_ptr<ravik::DesktopMenuItem> ToolsRecorder()
{
    return mbt::appBarItem(QStringLiteral("ToolsRecorder"));
}

std::shared_ptr<ravik::DesktopMenuItem> EditClipboard()
{
    return mbt::appBarItem(QStringLiteral("EditClipboard"));
}
