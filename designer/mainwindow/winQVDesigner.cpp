/*
 * Builds the main window and ties its parts together: a toolbar, the device and driver lists, a
 * panel with seven pages, a status line and the menus. The constructor makes the controls and
 * connects their events; Init later fills toolbar, menus and lists and starts a scan. Controls are
 * not held as members but found by name through a cache of weak references, so their names are
 * part of the contract. Toolbar and menu both change pages through showPage, and the panel's
 * change event marks the toolbar. Position and size go to the preferences on closing and come back
 * on opening.
 */
#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/Commands.h"
#include "designer/core/Globals.h"
#include "designer/dialogs/WindowSettings.h"
#include "designer/menus/MenuBars.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "designer/panes/Ctrl_PlugIn.h"
#include "designer/prefswin/winPreferences.h"
#include "designer/ui/Ctrl_ToolPane.h"
#include "designer/ui/IconSet.h"
#include "designer/ui/SecondaryWindow.h"
#include "designer/ui/WindowPlacement.h"
#include "designer/viewers/HelpCommands.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopMenuBar.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QRect>
#include <QScreen>
#include <QTreeView>

#include <stdexcept>
#include <string>

namespace {

// The toolbar as Init_Toolbar adds it; a centre item's position is the page
// it shows.
struct MainToolbarItem {
    // Chooses the group in Init_Toolbar: 0 is left, 1 is centre and any other value is right.
    int side;
    char const* caption;
    std::shared_ptr<ravik::Picture> (*icon)();
    int style;
};

// The centre items must stand in the same order as mainPageNames. PagePanel1_PanelChanged uses the
// page's index as the item's index, so a swapped pair would mark the wrong button.
constexpr MainToolbarItem mainToolbarItems[] = {
    {0, "Scan", scan_x16, 1},
    {1, "Library", navlibrary0_x16, 0},
    {1, "Control", navcontrol0_x16, 0},
    {1, "Event", navevent0_x16, 0},
    {1, "Message", messages_x16, 0},
    {1, "Macro", navmacros0_x16, 0},
    {1, "Script", navmacros1_x16, 0},
    {1, "Config", configuration_x16, 0},
    {2, "Log", log_x16, 0},
    {2, "Info", info_x16, 0},
    {2, "Help", help_x16, 0},
    {2, "Prefs", settings_x16, 0},
};

constexpr int mainToolbarCentreSide = 1;
// Sets the number of panels made, of names searched and of centre buttons reset. A new page needs
// this count, a name, a toolbar item, a row in mainPageCreation and a case in newMainPage.
constexpr int mainPageCount = 7;

// The pages in panel order with their names; the control of each page is
// created in the order of mainPageCreation.
constexpr char const* mainPageNames[mainPageCount] = {"Library", "Control", "Event", "Message",
                                                      "Macro",   "Script",  "Config"};

// Ties a control's name to its page and its place. The name is what the accessors search for, and
// the page picks both the class to make and the panel to put it in.
struct MainPageControl {
    char const* name;
    int page;
    int left, top, width, height;
};

// Window coordinates; CtrlScript keeps a margin inside its page and
// CtrlControls is one point lower than the others.
constexpr MainPageControl mainPageCreation[] = {
    {"CtrlPlugins", winQVDesigner::PageLibrary, 340, 57, 684, 691},
    {"CtrlControls", winQVDesigner::PageControl, 340, 57, 684, 690},
    {"CtrlConfig", winQVDesigner::PageConfig, 340, 57, 684, 691},
    {"CtrlEvents", winQVDesigner::PageEvent, 340, 57, 684, 691},
    {"CtrlMacros", winQVDesigner::PageMacro, 340, 57, 684, 691},
    {"CtrlMessages", winQVDesigner::PageMessage, 340, 57, 684, 691},
    {"CtrlScript", winQVDesigner::PageScript, 347, 65, 667, 675},
};

// The panel's corner in the window, which is taken off each page's coordinates when it is
// embedded. CtrlScript at 347, 65 thus lands at 7, 8 inside its panel. The left value is also
// where the driver list ends: 170 + 170.
constexpr int mainPanelLeft = 340;
constexpr int mainPanelTop = 57;

// The page control of each page of the page panel.
std::shared_ptr<ravik::DesktopContainer> newMainPage(int page)
{
    switch (page) {
    case winQVDesigner::PageLibrary: return std::make_shared<Ctrl_Plugins>();
    case winQVDesigner::PageControl: return std::make_shared<Ctrl_Controls>();
    case winQVDesigner::PageConfig: return std::make_shared<Ctrl_Config>();
    case winQVDesigner::PageEvent: return std::make_shared<Ctrl_Events>();
    case winQVDesigner::PageMessage: return std::make_shared<Ctrl_Messages>();
    case winQVDesigner::PageScript: return std::make_shared<RI20ValueEdit>();
    case winQVDesigner::PageMacro: return std::make_shared<Ctrl_Macros>();
    }
    // A page number without a case stops the construction of the window here instead of leaving an
    // empty panel.
    throw std::out_of_range("no main page " + std::to_string(page));
}

void mainLockEdges(ravik::DesktopUIControl& control, bool left, bool top, bool right, bool bottom)
{
    control.LockLeft(left);
    control.LockTop(top);
    control.LockRight(right);
    control.LockBottom(bottom);
}

// Searches depth first and returns the first item that matches both name and index, looking into
// an item's own submenu before going on to its next sibling. Gives nullptr when the whole tree has
// none.
std::shared_ptr<ravik::DesktopMenuItem> mainMenuItemWithIndex(ravik::DesktopMenuItem const& menu, QString const& name,
                                                          int index)
{
    for (int i = 0; i < menu.Count(); ++i) {
        std::shared_ptr<ravik::DesktopMenuItem> const child = menu.MenuAt(i);
        if (ravik::same(child->Name(), name) && child->Index() == index)
            return child;
        if (auto found = mainMenuItemWithIndex(*child, name, index))
            return found;
    }
    return nullptr;
}

} // namespace

// The controls are made before the window's events are connected, because the handlers look
// controls up by name.
winQVDesigner::winQVDesigner()
{
    Layout();
    CreateControls();
    AddMenuHandlers();
    Opening.AddHandler([this] { Event_Opening(); });
    Activated.AddHandler([this] { Event_Activated(); });
    Resized.AddHandler([this] { Event_Resizing(); });
    Closing.AddHandler([this] { Event_Closing(); });
}

winQVDesigner::~winQVDesigner()
{
    // The timer may fire from the event loop after the window is gone.
    if (timerUpdateDriver_)
        timerUpdateDriver_->RunMode(ravik::Timer::RunModes::Off);
}

void winQVDesigner::Layout()
{
    MenuBar(MBDesigner::Instance());
    WindowSettings{WindowTitle, Types::Document, 1024, 768, 1024, 768, true, true, Locations::Default}.applyTo(*this);
    HasBackgroundColor(false);
}

void winQVDesigner::CreateControls()
{
    _CreateControls0();
}

void winQVDesigner::_CreateControls0()
{
    auto toolPane = NewControl<Ctrl_ToolPane>(QStringLiteral("CtrlToolPane"), 0, 0, 1024, 46);
    mainLockEdges(*toolPane, true, true, true, false);
    // Hidden and without margins until Init_Toolbar has given it its buttons.
    toolPane->Visible(false);
    toolPane->margainLeft = 0;
    toolPane->margainRight = 0;
    toolPane->Pressed.AddHandler(
        [this](Ctrl_ToolPane& pane, QString const& caption) { CtrlToolPane_Pressed(pane, caption); });
    toolPane->MenuSelected.AddHandler(
        [this](Ctrl_ToolPane& pane, QString const& caption, std::shared_ptr<ravik::DesktopMenuItem> item) {
            CtrlToolPane_MenuSelected(pane, caption, std::move(item));
        });

    // Both lists are made by the same code and differ in place, columns and handlers. Devices take
    // 0 to 170 and drivers 170 to 340, where the page panel begins.
    for (char const* name : {"BoxDevices", "BoxDriver"}) {
        bool const isDevices = QLatin1String(name) == QLatin1String("BoxDevices");
        auto list = NewControl<ravik::DesktopListBox>(QString::fromLatin1(name), isDevices ? 0 : 170, 57, 170, 691);
        mainLockEdges(*list, true, true, false, true);
        list->ColumnCount(isDevices ? 1 : 2);
        if (!isDevices)
            list->ColumnWidths(QStringLiteral("145"));
        list->DefaultRowHeight(18);
        // The list box has no switches for its header row, column resizing
        // and scroll bars yet: header shown, columns fixed, a vertical
        // scroll bar only, hidden while not needed.
        if (auto* view = qobject_cast<QTreeView*>(list->widget())) {
            view->header()->setVisible(true);
            view->header()->setSectionsMovable(false);
            view->header()->setSectionResizeMode(QHeaderView::Fixed);
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
        // The flag is captured by value because the handlers run long after this loop has ended.
        list->SelectionChanged.AddHandler([this, isDevices](ravik::DesktopListBox& box) {
            if (isDevices)
                BoxDevices_SelectionChanged(box);
            else
                BoxDriver_SelectionChanged(box);
        });
        list->ConstructContextualMenu.AddHandler(
            [this, isDevices](ravik::DesktopListBox& box, ravik::DesktopMenuItem& base, int x, int y) {
                return isDevices ? BoxDevices_ConstructContextualMenu(box, base, x, y)
                                 : BoxDriver_ConstructContextualMenu(box, base, x, y);
            });
        list->ContextualMenuItemSelected.AddHandler([this, isDevices](ravik::DesktopListBox& box, ravik::DesktopMenuItem& item) {
            return isDevices ? BoxDevices_ContextualMenuItemSelected(box, item)
                             : BoxDriver_ContextualMenuItemSelected(box, item);
        });
    }

    // Over the device list's empty space while it holds this desktop alone.
    auto hint = NewControl<ravik::DesktopLabel>(QStringLiteral("lblNoDevices"), 10, 105, 150, 110);
    mainLockEdges(*hint, true, true, false, false);
    hint->Multiline(true);
    hint->FontSize(11);
    hint->TextColor(ravik::Color::RGB(110, 110, 110));
    hint->Visible(false);
    // Clicks reach the list below it.
    hint->widget()->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto panel = NewControl<ravik::PagePanel>(QStringLiteral("PagePanel1"), mainPanelLeft, mainPanelTop, 684, 691);
    mainLockEdges(*panel, true, true, true, true);
    // The panels have to exist before the pages are embedded, since each page asks for its panel
    // by number.
    for (int page = 0; page < mainPageCount; ++page)
        panel->AddPanel();
    panel->PanelChanged.AddHandler([this](ravik::PagePanel& changed) { PagePanel1_PanelChanged(changed); });

    for (MainPageControl const& row : mainPageCreation) {
        std::shared_ptr<ravik::DesktopContainer> const page = newMainPage(row.page);
        // The name is what CtrlConfig() and the other accessors find the page by, so it must be
        // set before they are used below.
        page->Name(QString::fromLatin1(row.name));
        page->EmbedWithin(panel->Panel(row.page), row.left - mainPanelLeft, row.top - mainPanelTop, row.width,
                          row.height);
        mainLockEdges(*page, true, true, true, true);
    }
    // The page accessors work only after the loop above has embedded and named the pages.
    CtrlConfig()->MessageReceivedEvent.AddHandler([this](Ctrl_Config& pane, std::shared_ptr<RI20::Message> msg) {
        return CtrlConfig_MessageReceived(pane, std::move(msg));
    });
    CtrlConfig()->SavedLocally.AddHandler([this](Ctrl_Config& pane) { CtrlConfig_SavedLocally(pane); });
    // The Event page's replies report on the status line.
    CtrlEvents()->StatusLine = [this](QString const& text) {
        // The status label is made further down, so the handlers look it up when they run and not
        // when they are connected.
        if (auto info = lblInfo())
            info->Text(text);
    };
    CtrlMessages()->StatusText.AddHandler([this](QString const& text) { lblInfo()->Text(text); });
    CtrlControls()->StatusText.AddHandler([this](QString const& text) { lblInfo()->Text(text); });
    // The palette's own handlers hold no reference to it.
    Ctrl_Plugins* const plugins = CtrlPlugins().get();
    // A shared pointer captured here would be held by the control's own event, and the control
    // would then keep itself alive for ever. The bare pointer is good for as long as the handlers,
    // which belong to the control itself.
    plugins->ConstructContextualMenu.AddHandler([this, plugins](ravik::DesktopMenuItem& base, int x, int y) {
        return CtrlPlugins_ConstructContextualMenu(*plugins, base, x, y);
    });
    plugins->ContextualMenuItemSelected.AddHandler([this, plugins](ravik::DesktopMenuItem& item) {
        return CtrlPlugins_ContextualMenuItemSelected(*plugins, item);
    });
    // A double-clicked tile installs as a dropped one does.
    plugins->InstallAsked.AddHandler([this](Ctrl_PlugIn& tile) { dropDriverTile(tile.name, tile.driverID); });

    auto info = NewControl<ravik::DesktopLabel>(QStringLiteral("lblInfo"), 20, 748, 906, 20);
    info->TextColor(ravik::Color::RGB(0, 0, 0));
    mainLockEdges(*info, true, false, false, true);
    info->Text(QStringLiteral("Info"));
    info->FontSize(10);

    // Runs repeatedly from construction on, not from Init, so its action may come before the lists
    // are filled.
    timerUpdateDriver_ = std::make_shared<ravik::Timer>();
    timerUpdateDriver_->Period(1000);
    timerUpdateDriver_->RunMode(ravik::Timer::RunModes::Multiple);
    timerUpdateDriver_->Action.AddHandler([this](ravik::Timer& timer) { timerUpdateDriver_Action(timer); });

    auto button = NewControl<ravik::DesktopButton>(QStringLiteral("Button1"), -128, 227, 80, 20);
    mainLockEdges(*button, true, true, false, false);
    button->Caption(QStringLiteral("RAVIKTest"));
    button->Default(true);
    button->Pressed.AddHandler([this](ravik::DesktopButton& pressed) { Button1_Pressed(pressed); });

    auto progress = NewControl<ravik::DesktopProgressBar>(QStringLiteral("ProgressBar1"), 170, 748, 170, 20);
    mainLockEdges(*progress, true, false, false, true);
    // Stays hidden at first; its full value of 100 is only where it starts.
    progress->Visible(false);
    // An upload moves it once per chunk; it is drawn at most ten times a
    // second.
    progress->UpdateInterval(100);
    progress->MaximumValue(100);
    progress->Value(100.0);
}

// Finds a control by name, ignoring letter case, and remembers it. A name no control has gives
// nullptr, while a control of another class throws, so a wrong type is not mistaken for a missing
// control.
template <class T>
std::shared_ptr<T> winQVDesigner::control(QString const& name) const
{
    std::shared_ptr<ravik::DesktopUIControl> found = controlsFound_[name].lock();
    // A remembered control counts only while it is alive, still belongs to this window and still
    // has the name. Otherwise the whole window is searched again, so removing or renaming a
    // control needs no care for the cache.
    if (!found || found->Window() != this || !ravik::same(found->Name(), name)) {
        found.reset();
        ForEachControl([&](ravik::DesktopUIControl& each) {
            // The first control with the name wins; later ones are passed over.
            if (!found && ravik::same(each.Name(), name))
                found = each.shared_from_this();
        });
        if (!found) {
            // The lookup with [] above has made an empty entry for the name, which is taken out
            // again so that failed searches leave nothing behind.
            controlsFound_.erase(name);
            return nullptr;
        }
        // Only a weak reference is kept, so the cache does not prolong a control's life.
        controlsFound_[name] = found;
    }
    auto typed = std::dynamic_pointer_cast<T>(found);
    if (!typed)
        throw ravik::IllegalCastException(QStringLiteral("the control %1 is of another class").arg(name));
    return typed;
}

// This and the accessors that follow go through control(), so each may return nullptr until
// CreateControls has made its control. The text given must equal the name used there, apart from
// letter case.
std::shared_ptr<ravik::PagePanel> winQVDesigner::PagePanel1() const
{
    return control<ravik::PagePanel>(QStringLiteral("PagePanel1"));
}

std::shared_ptr<RI20ValueEdit> winQVDesigner::CtrlScript() const
{
    return control<RI20ValueEdit>(QStringLiteral("CtrlScript"));
}

std::shared_ptr<ravik::DesktopLabel> winQVDesigner::lblInfo() const
{
    return control<ravik::DesktopLabel>(QStringLiteral("lblInfo"));
}

std::shared_ptr<ravik::DesktopLabel> winQVDesigner::lblNoDevices() const
{
    return control<ravik::DesktopLabel>(QStringLiteral("lblNoDevices"));
}

std::shared_ptr<ravik::DesktopButton> winQVDesigner::Button1() const
{
    return control<ravik::DesktopButton>(QStringLiteral("Button1"));
}

std::shared_ptr<ravik::DesktopProgressBar> winQVDesigner::ProgressBar1() const
{
    return control<ravik::DesktopProgressBar>(QStringLiteral("ProgressBar1"));
}

std::shared_ptr<Ctrl_ToolPane> winQVDesigner::CtrlToolPane() const
{
    return control<Ctrl_ToolPane>(QStringLiteral("CtrlToolPane"));
}

std::shared_ptr<ravik::DesktopListBox> winQVDesigner::BoxDevices() const
{
    return control<ravik::DesktopListBox>(QStringLiteral("BoxDevices"));
}

std::shared_ptr<ravik::DesktopListBox> winQVDesigner::BoxDriver() const
{
    return control<ravik::DesktopListBox>(QStringLiteral("BoxDriver"));
}

std::shared_ptr<Ctrl_Plugins> winQVDesigner::CtrlPlugins() const
{
    return control<Ctrl_Plugins>(QStringLiteral("CtrlPlugins"));
}

std::shared_ptr<Ctrl_Controls> winQVDesigner::CtrlControls() const
{
    return control<Ctrl_Controls>(QStringLiteral("CtrlControls"));
}

std::shared_ptr<Ctrl_Config> winQVDesigner::CtrlConfig() const
{
    return control<Ctrl_Config>(QStringLiteral("CtrlConfig"));
}

std::shared_ptr<Ctrl_Events> winQVDesigner::CtrlEvents() const
{
    return control<Ctrl_Events>(QStringLiteral("CtrlEvents"));
}

std::shared_ptr<Ctrl_Macros> winQVDesigner::CtrlMacros() const
{
    return control<Ctrl_Macros>(QStringLiteral("CtrlMacros"));
}

std::shared_ptr<Ctrl_Messages> winQVDesigner::CtrlMessages() const
{
    return control<Ctrl_Messages>(QStringLiteral("CtrlMessages"));
}

// A window without a menu bar throws, but an item that is not found gives nullptr. Callers have to
// check for the second case.
std::shared_ptr<ravik::DesktopMenuItem> winQVDesigner::findMenuItem(char const* name, int index) const
{
    std::shared_ptr<ravik::DesktopMenuBar> const bar = MenuBar();
    if (!bar)
        throw ravik::NilObjectException(QStringLiteral("the main window has no menu bar"));
    QString const itemName = QString::fromLatin1(name);
    // Without an index the name alone decides and the menu bar searches for itself. With one, name
    // and index must both match, which tells items sharing a name apart.
    if (index == ravik::DesktopMenuItem::NoIndex)
        return bar->FindItem(itemName);
    return mainMenuItemWithIndex(*bar, itemName, index);
}

// Missing and mistyped items are kept apart as in control(): nullptr for the first, an exception
// for the second. Nothing is cached, so items removed and added again by Event_Activated are found
// afresh.
template <class T>
std::shared_ptr<T> winQVDesigner::menuItem(char const* name, int index) const
{
    std::shared_ptr<ravik::DesktopMenuItem> const item = findMenuItem(name, index);
    if (!item)
        return nullptr;
    auto typed = std::dynamic_pointer_cast<T>(item);
    if (!typed)
        throw ravik::IllegalCastException(QStringLiteral("the menu item %1 is of another class").arg(name));
    return typed;
}

std::shared_ptr<ravik::DesktopMenuItem> winQVDesigner::plainItem(char const* name, int index) const
{
    return findMenuItem(name, index);
}

// The template's body stands in this source file, so other source files can link only against the
// item classes instantiated here. Using menuItem with a further class elsewhere needs another such
// line.
template std::shared_ptr<ravik::DesktopApplicationMenuItem>
winQVDesigner::menuItem<ravik::DesktopApplicationMenuItem>(char const*, int) const;
template std::shared_ptr<ravik::DesktopPreferencesMenuItem>
winQVDesigner::menuItem<ravik::DesktopPreferencesMenuItem>(char const*, int) const;
template std::shared_ptr<ravik::DesktopQuitMenuItem> winQVDesigner::menuItem<ravik::DesktopQuitMenuItem>(char const*,
                                                                                                        int) const;
template std::shared_ptr<ravik::DesktopMenuItem> winQVDesigner::menuItem<ravik::DesktopMenuItem>(char const*,
                                                                                                int) const;

// Only selects the panel. The toolbar is marked in PagePanel1_PanelChanged, so code that changes
// the page need not touch the buttons.
void winQVDesigner::showPage(Page page)
{
    PagePanel1()->SelectedPanelIndex(page);
}

// Acts on the button's caption, ignoring letter case. The captions must therefore stay the same as
// in mainToolbarItems, and a caption matched by no branch does nothing.
void winQVDesigner::CtrlToolPane_Pressed(Ctrl_ToolPane&, QString const& caption)
{
    if (ravik::same(caption, QStringLiteral("Scan"))) {
        Cmd_Scan();
        return;
    }
    for (int page = 0; page < mainPageCount; ++page) {
        if (ravik::same(caption, QString::fromLatin1(mainPageNames[page]))) {
            // The index in mainPageNames is at the same time the page number: "Event" is found at
            // 2 and shows panel 2.
            showPage(Page(page));
            return;
        }
    }
    if (ravik::same(caption, QStringLiteral("Log"))) {
        // The menu item's check mark is set along with showing the window; when the menu lacks the
        // item, the window is shown all the same.
        if (auto item = ToolsLog())
            item->HasCheckMark(true);
        ravik::DesktopWindow::Implicit<winLog>()->Show();
    } else if (ravik::same(caption, QStringLiteral("Info"))) {
        if (auto item = ToolsRecorder())
            item->HasCheckMark(true);
        ravik::DesktopWindow::Implicit<winRecorder>()->Show();
    } else if (ravik::same(caption, QStringLiteral("Help"))) {
        Globals::Cmd_HelpDocumentation();
    } else if (ravik::same(caption, QStringLiteral("Prefs"))) {
        winPreferences::Open()->Show();
    }
}

void winQVDesigner::CtrlToolPane_MenuSelected(Ctrl_ToolPane&, QString const&, std::shared_ptr<ravik::DesktopMenuItem>)
{
    // No item of this toolbar carries a menu.
}

void winQVDesigner::PagePanel1_PanelChanged(ravik::PagePanel& panel)
{
    auto pane = CtrlToolPane();
    if (!pane)
        return;
    int const shown = panel.SelectedPanelIndex();
    // All centre buttons are put back before the shown one is marked, so the page shown before
    // need not be remembered.
    for (int item = 0; item < mainPageCount; ++item)
        pane->ChangeTextColor(mainToolbarCentreSide, item, ravik::Color::RGB(0, 0, 0));
    // The page number doubles as the item's position in the centre group, so page 6 marks
    // "Config".
    pane->ChangeTextColor(mainToolbarCentreSide, shown, ravik::Color::RGB(0, 0, 255));
    for (int item = 0; item < mainPageCount; ++item)
        pane->ChangeIconSelection(mainToolbarCentreSide, item, false);
    pane->ChangeIconSelection(mainToolbarCentreSide, shown, true);
}

void winQVDesigner::CtrlEvents_MesssageReceived(Ctrl_Events&) {}

void winQVDesigner::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("ViewLibrary"), [this] { return _ViewLibrary_Action(); });
    AddMenuHandler(QStringLiteral("ViewControl"), [this] { return _ViewControl_Action(); });
    AddMenuHandler(QStringLiteral("ViewConfig"), [this] { return _ViewConfig_Action(); });
    AddMenuHandler(QStringLiteral("ViewScript"), [this] { return _ViewScript_Action(); });
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    AddMenuHandler(QStringLiteral("ViewEvent"), [this] { return _ViewEvent_Action(); });
    AddMenuHandler(QStringLiteral("ViewMacro"), [this] { return _ViewMacro_Action(); });
    AddMenuHandler(QStringLiteral("FileScan"), [this] { return _FileScan_Action(); });
    AddMenuHandler(QStringLiteral("ViewMessage"), [this] { return _ViewMessage_Action(); });
    AddMenuHandler(QStringLiteral("HelpHomepage"), [this] { return _HelpHomepage_Action(); });
    // This handler takes the item's index, unlike the others, and passes it on.
    AddMenuHandler(QStringLiteral("HelpDocumentation"), [this](int index) { return _HelpDocumentation_Action(index); });
}

// Keeps the log and recorder windows in step with the main window's right edge while its size
// changes. WindowPlacement::DockedLeft gives each one's new left from its present one.
void winQVDesigner::Event_Resizing()
{
    QRect const area = SecondaryWindow::PlacementArea();
    // The right end of the usable area, not its width: an area from 100 that is 1500 wide ends at
    // 1600.
    int const available = area.left() + area.width();
    std::shared_ptr<ravik::DesktopWindow> const followers[] = {ravik::DesktopWindow::Implicit<winLog>(),
                                                               ravik::DesktopWindow::Implicit<winRecorder>()};
    for (auto const& follower : followers) {
        int const left = WindowPlacement::DockedLeft(available, Left(), Width(), follower->Left(), follower->Width());
        // The window is moved only when its place really differs.
        if (left != follower->Left())
            follower->Left(left);
    }
}

int winQVDesigner::DeviceListWidth() const
{
    std::shared_ptr<ravik::DesktopListBox> const list = BoxDevices();
    // The list's right edge in window coordinates, 0 + 170 = 170 as laid out, or 0 while there is
    // no list.
    return list ? list->Left() + list->Width() : 0;
}

// Builds the page menu anew each time the window becomes active. A menu bar without that menu is
// accepted here, whereas Init_Menus would throw.
void winQVDesigner::Event_Activated()
{
    std::shared_ptr<ravik::DesktopMenuItem> const menu = ViewMenu();
    if (!menu)
        return;
    // Emptied first because Init_Menus only appends; otherwise each activation would add the same
    // items once more. Going from the last row keeps the remaining positions unchanged.
    while (menu->Count() > 0)
        menu->RemoveMenuAt(menu->LastRowIndex());
    Init_Menus();
}

// Writes the four values Event_Opening reads. The keys are made from WindowTitle, so a changed
// title would no longer find the geometry kept under the old one.
void winQVDesigner::Event_Closing()
{
    if (!Globals::Prefs)
        return;
    Globals::Prefs->SetInteger(WindowTitle + QStringLiteral("_Left"), Left());
    Globals::Prefs->SetInteger(WindowTitle + QStringLiteral("_Top"), Top());
    Globals::Prefs->SetInteger(WindowTitle + QStringLiteral("_Width"), Width());
    Globals::Prefs->SetInteger(WindowTitle + QStringLiteral("_Height"), Height());
}

void winQVDesigner::Event_Opening()
{
    // Without preferences (a window made before the start-up has its store)
    // the window keeps its laid-out geometry.
    if (!Globals::Prefs)
        return;
    PrefsStore& prefs = *Globals::Prefs;
    // On a first start the window goes to 0, 55 and keeps its laid-out size, as each value missing
    // from the preferences falls back on its own.
    Left(int(prefs.GetInteger(WindowTitle + QStringLiteral("_Left"), 0)));
    Top(int(prefs.GetInteger(WindowTitle + QStringLiteral("_Top"), 55)));
    Width(int(prefs.GetInteger(WindowTitle + QStringLiteral("_Width"), Width())));
    Height(int(prefs.GetInteger(WindowTitle + QStringLiteral("_Height"), Height())));
    // Comes after the size is set, because the check depends on how much of the title strip is
    // visible, and so on the width.
    keepOnScreen();
}

// Moves the window only when too little of its title strip shows on any screen. The size stays as
// it is, even when it is larger than the screen.
void winQVDesigner::keepOnScreen()
{
    QPoint const place = SecondaryWindow::OnScreen(QRect(Left(), Top(), Width(), Height()));
    if (place != QPoint(Left(), Top())) {
        Left(place.x());
        Top(place.y());
    }
}

bool winQVDesigner::_ViewLibrary_Action()
{
    showPage(PageLibrary);
    return true;
}

bool winQVDesigner::_ViewControl_Action()
{
    showPage(PageControl);
    return true;
}

bool winQVDesigner::_ViewConfig_Action()
{
    showPage(PageConfig);
    return true;
}

bool winQVDesigner::_ViewScript_Action()
{
    showPage(PageScript);
    return true;
}

bool winQVDesigner::_FileClose_Action()
{
    Close();
    return true;
}

bool winQVDesigner::_ViewEvent_Action()
{
    showPage(PageEvent);
    return true;
}

bool winQVDesigner::_ViewMacro_Action()
{
    showPage(PageMacro);
    return true;
}

bool winQVDesigner::_FileScan_Action()
{
    // The scan is given a shared pointer to this window, so the window must itself be owned by
    // one; otherwise shared_from_this throws.
    Commands::Cmd_ScanDevices(std::static_pointer_cast<winQVDesigner>(shared_from_this()));
    return true;
}

bool winQVDesigner::_ViewMessage_Action()
{
    showPage(PageMessage);
    return true;
}

bool winQVDesigner::_HelpHomepage_Action()
{
    Globals::Cmd_HelpHomepage();
    return true;
}

// The index is ignored, so each item of this name opens the same documentation.
bool winQVDesigner::_HelpDocumentation_Action(int)
{
    Globals::Cmd_HelpDocumentation();
    return true;
}

// The order matters: the toolbar gets its buttons before showPage has one marked, and both lists
// are set up before the scan begins. The controls are used without a check, so this needs a fully
// constructed window.
void winQVDesigner::Init()
{
    Init_Toolbar();
    Init_Menus();
    BoxDriver_Init();
    BoxDevices_Init();
    CtrlScript()->Init(QStringLiteral(":"), nullptr);
    showPage(PageLibrary);
    Cmd_Scan();
    Show_PresentUser();
}

void winQVDesigner::Init_Toolbar()
{
    auto pane = CtrlToolPane();
    // Takes the window's present width, which Event_Opening may have changed from the 1024 the
    // pane was made with.
    pane->Width(Width());
    pane->Visible(true);
    pane->margainLeft = 5;
    pane->margainRight = 5;
    // Within each group the buttons are added in table order, which gives the centre ones the
    // positions that PagePanel1_PanelChanged counts on. The pane is not emptied first, so this is
    // written for one call per window.
    for (MainToolbarItem const& item : mainToolbarItems) {
        QString const caption = QString::fromLatin1(item.caption);
        if (item.side == 0)
            pane->AddLeftButton(caption, item.icon(), item.style, nullptr);
        else if (item.side == 1)
            pane->AddCenterButton(caption, item.icon(), item.style, nullptr);
        else
            pane->AddRightButton(caption, item.icon(), item.style, nullptr);
    }
    // Comes last, when all three groups have their buttons.
    pane->Tools_Show();
}

// Appends to whatever the menu already holds, so a caller that rebuilds it has to empty it first,
// as Event_Activated does. At start-up a missing menu is an error and throws.
void winQVDesigner::Init_Menus()
{
    std::shared_ptr<ravik::DesktopMenuItem> const menu = ViewMenu();
    if (!menu)
        throw ravik::NilObjectException(QStringLiteral("the menu bar has no page menu"));
    appendDesignerViewItems(*menu);
}
