#pragma once

#include "designer/menus/AppMenuTarget.h"

#include <QString>

#include <memory>
#include <vector>

namespace ravik {
class DesktopApplication;
class DesktopMenuItem;
}

// The application's own menu handlers, bound by item name at start-up so
// that an item of that name in any window's bar reaches them. Each handler
// answers true when it handled the item; the preferences handler shows its
// window and answers false.
class AppMenuHandlers {
public:
    explicit AppMenuHandlers(AppMenuTarget& target) : target_(target) {}

    // The item names in the order they are bound.
    static std::vector<QString> const& BoundNames();
    // Binds every handler to the application (the binding step of the
    // start-up) and the application's menu-bar-selected step.
    void _ApplicationAddMenuHandlers(ravik::DesktopApplication& app);

    // The application's menu-bar-selected step: the App bar's Clipboard item
    // is enabled when the clipboard holds text, a picture or raw data of
    // type "QVM".
    void Event_MenuBarSelected();

    bool _AppleAbout_Action();
    bool _EditClipboard_Action();
    bool _EditPreferences_Action();
    bool _DesignerDashboard_Action();
    bool _ToolsLog_Action();
    bool _ToolsRecorder_Action();
    bool _DesignerMobile_Action();
    bool _FileOpenDashboard_Action();
    bool _FileCloudLogin_Action();
    bool _DesignerPixel_Action();
    bool _DesignerDisplay_Action();
    bool _ToolsPictureViewer_Action(int index);
    // Opens the sound designer: the handler of the Designer menus' Sound item.
    bool _aaaDesignerSound_Action();
    bool _ToolsColorPicker_Action(int index);
    bool _DevNewOS_Action();
    bool _DevUpdateDesigner_Action();
    bool _HelpDocumentation_Action(int index);
    bool _HelpHomepage_Action();
    bool _HelpQuickReference_Action(int index);

private:
    bool toggleMonitor(std::shared_ptr<ravik::DesktopMenuItem> const& item, char const* itemName,
                       AppMenuTarget::Monitor which);

    AppMenuTarget& target_;
};
