/*
 * Connects menu item names to what the application opens. A table pairs the names with member
 * functions, the binding step registers them with the application, and a chosen item then runs its
 * handler, which in most cases just calls one AppMenuTarget method. The monitor toggles and the
 * clipboard step also work on items of the application's bar, and a missing item there raises
 * NilObjectException. The target is held by reference and the callbacks hold a bare this, so the
 * target must outlive the handlers, and the handlers must outlive the application's use of them.
 */
#include "designer/menus/AppMenuHandlers.h"

#include "designer/menus/MenuBars.h"
#include "ravik/core/Color.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopColorPicker.h"

namespace {

// The binding table, in binding order: each item name with the handler of
// its name, plain or taking the item's index.
struct AppMenuBinding {
    char const* name;
    // Exactly one of the two pointers is set in a row and the other is null. The binding loop
    // tests indexed first and calls plain without a check, so a row with both null would fail when
    // its item is chosen.
    bool (AppMenuHandlers::*plain)();
    bool (AppMenuHandlers::*indexed)(int);
};

// The slot must match the handler's signature: functions taking an int go in the third column, the
// others in the second. Item and function names need not agree, as DesignerSound shows, which runs
// _aaaDesignerSound_Action.
AppMenuBinding const appMenuBindings[] = {
    {"AppleAbout", &AppMenuHandlers::_AppleAbout_Action, nullptr},
    {"EditClipboard", &AppMenuHandlers::_EditClipboard_Action, nullptr},
    {"EditPreferences", &AppMenuHandlers::_EditPreferences_Action, nullptr},
    {"DesignerDashboard", &AppMenuHandlers::_DesignerDashboard_Action, nullptr},
    {"ToolsLog", &AppMenuHandlers::_ToolsLog_Action, nullptr},
    {"ToolsRecorder", &AppMenuHandlers::_ToolsRecorder_Action, nullptr},
    {"DesignerMobile", &AppMenuHandlers::_DesignerMobile_Action, nullptr},
    {"FileOpenDashboard", &AppMenuHandlers::_FileOpenDashboard_Action, nullptr},
    {"FileCloudLogin", &AppMenuHandlers::_FileCloudLogin_Action, nullptr},
    {"DesignerPixel", &AppMenuHandlers::_DesignerPixel_Action, nullptr},
    {"DesignerDisplay", &AppMenuHandlers::_DesignerDisplay_Action, nullptr},
    {"ToolsPictureViewer", nullptr, &AppMenuHandlers::_ToolsPictureViewer_Action},
    {"DesignerSound", &AppMenuHandlers::_aaaDesignerSound_Action, nullptr},
    {"ToolsColorPicker", nullptr, &AppMenuHandlers::_ToolsColorPicker_Action},
    {"DevNewOS", &AppMenuHandlers::_DevNewOS_Action, nullptr},
    {"DevUpdateDesigner", &AppMenuHandlers::_DevUpdateDesigner_Action, nullptr},
    {"HelpDocumentation", nullptr, &AppMenuHandlers::_HelpDocumentation_Action},
    {"HelpHomepage", &AppMenuHandlers::_HelpHomepage_Action, nullptr},
    {"HelpQuickReference", nullptr, &AppMenuHandlers::_HelpQuickReference_Action},
};

// Turns a null lookup result into an exception that names the item, and otherwise returns the same
// pointer, so that callers can chain a call onto it.
std::shared_ptr<ravik::DesktopMenuItem> requireAppBarItem(std::shared_ptr<ravik::DesktopMenuItem> item,
                                                          char const* name)
{
    if (!item)
        throw ravik::NilObjectException(QStringLiteral("the application's menu bar has no item %1").arg(name));
    return item;
}

} // namespace

std::vector<QString> const& AppMenuHandlers::BoundNames()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static std::vector<QString> const names = [] {
        std::vector<QString> list;
        for (AppMenuBinding const& binding : appMenuBindings)
            list.push_back(QString::fromLatin1(binding.name));
        return list;
    }();
    return names;
}

void AppMenuHandlers::_ApplicationAddMenuHandlers(ravik::DesktopApplication& app)
{
    for (AppMenuBinding const& binding : appMenuBindings) {
        QString const name = QString::fromLatin1(binding.name);
        // The type of the std::function tells the application which form it gets:
        // ToolsPictureViewer has an indexed handler and is registered as bool(int), ToolsLog as
        // bool(). The member pointer is copied into f, so the callback does not depend on the loop
        // variable.
        if (binding.indexed)
            app.AddMenuHandler(name, std::function<bool(int)>([this, f = binding.indexed](int index) {
                                   return (this->*f)(index);
                               }));
        else
            app.AddMenuHandler(name, std::function<bool()>([this, f = binding.plain] { return (this->*f)(); }));
    }
    app.MenuBarSelected.AddHandler([this] { Event_MenuBarSelected(); });
}

void AppMenuHandlers::Event_MenuBarSelected()
{
    ravik::Clipboard clipboard;
    bool const hasContent = clipboard.TextAvailable() || clipboard.PictureAvailable()
                            || clipboard.RawDataAvailable(QStringLiteral("QVM"));
    // Closed as soon as the answer is known, ahead of the lookup below, which throws when the
    // application's bar has no such item.
    clipboard.Close();
    requireAppBarItem(EditClipboard(), "EditClipboard")->Enabled(hasContent);
}

bool AppMenuHandlers::_AppleAbout_Action()
{
    target_.showAbout();
    return true;
}

bool AppMenuHandlers::_EditClipboard_Action()
{
    target_.showClipboard();
    return true;
}

bool AppMenuHandlers::_EditPreferences_Action()
{
    target_.showPreferences();
    return false;
}

bool AppMenuHandlers::_DesignerDashboard_Action()
{
    target_.showPageDesigner(AppMenuTarget::PageMode::Dashboard);
    return true;
}

bool AppMenuHandlers::toggleMonitor(std::shared_ptr<ravik::DesktopMenuItem> const& item, char const* itemName,
                                    AppMenuTarget::Monitor which)
{
    // The check mark itself is the stored state: an unmarked item becomes marked, and the next
    // line reads true back and shows the window. Since C++17 the object of the call is evaluated
    // before its argument, so a null item throws here before item is dereferenced in the argument.
    requireAppBarItem(item, itemName)->HasCheckMark(!item->HasCheckMark());
    target_.showMonitor(which, item->HasCheckMark());
    return true;
}

bool AppMenuHandlers::_ToolsLog_Action()
{
    return toggleMonitor(ToolsLog(), "ToolsLog", AppMenuTarget::Monitor::Log);
}

bool AppMenuHandlers::_ToolsRecorder_Action()
{
    return toggleMonitor(ToolsRecorder(), "ToolsRecorder", AppMenuTarget::Monitor::Recorder);
}

bool AppMenuHandlers::_DesignerMobile_Action()
{
    target_.showPageDesigner(AppMenuTarget::PageMode::Mobile);
    return true;
}

bool AppMenuHandlers::_FileOpenDashboard_Action()
{
    // The window is shown only when a dashboard design was loaded into it; a
    // cancelled or refused choice leaves no window behind.
    std::shared_ptr<AppMenuTarget::Dashboard> const dashboard = target_.newDashboard();
    // A null dashboard is treated as an error, unlike a design that was not opened, which just
    // closes the new window.
    if (!dashboard)
        throw ravik::NilObjectException(QStringLiteral("no dashboard window"));
    if (dashboard->Cmd_DesignOpen())
        dashboard->Show();
    else
        dashboard->Close();
    return true;
}

bool AppMenuHandlers::_FileCloudLogin_Action()
{
    target_.showCloudLogin();
    return true;
}

bool AppMenuHandlers::_DesignerPixel_Action()
{
    // Rows come first, then columns: 8 high by 32 wide.
    target_.showLedDesigner(8, 32);
    return true;
}

bool AppMenuHandlers::_DesignerDisplay_Action()
{
    target_.showPageDesigner(AppMenuTarget::PageMode::Display);
    return true;
}

// The index is ignored; the parameter is there because the table binds this handler in its indexed
// form.
bool AppMenuHandlers::_ToolsPictureViewer_Action(int)
{
    target_.showPictureViewer();
    return true;
}

bool AppMenuHandlers::_aaaDesignerSound_Action()
{
    target_.showMelodyDesigner();
    return true;
}

bool AppMenuHandlers::_ToolsColorPicker_Action(int)
{
    // The colour chosen is not used.
    ravik::DesktopColorPicker picker;
    picker.Show(ravik::Color::RGB(0, 0, 0, 0), QStringLiteral("Select a color"));
    return true;
}

bool AppMenuHandlers::_DevNewOS_Action()
{
    target_.devNewOS();
    return true;
}

bool AppMenuHandlers::_DevUpdateDesigner_Action()
{
    target_.devUpdateDesigner();
    return true;
}

bool AppMenuHandlers::_HelpDocumentation_Action(int)
{
    target_.showHelpPage(AppMenuTarget::HelpPage::Documentation, QStringLiteral("Quorvel Help"));
    return true;
}

bool AppMenuHandlers::_HelpHomepage_Action()
{
    target_.showHelpPage(AppMenuTarget::HelpPage::Homepage, QStringLiteral("Quorvel"));
    return true;
}

bool AppMenuHandlers::_HelpQuickReference_Action(int)
{
    target_.showHelpPage(AppMenuTarget::HelpPage::QuickReference, QStringLiteral("Quorvel Quick Reference"));
    return true;
}
