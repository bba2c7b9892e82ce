#pragma once

#include "ravik/ui/DesktopMenuBar.h"

#include <memory>

// The application's six menu bars. Each class has one shared instance,
// built on first use and kept for the whole run; every window that shows a
// bar holds that same object. A build that fails leaves no instance behind,
// so the next use builds the bar from the start.
template <class Bar>
std::shared_ptr<Bar> sharedMenuBar()
{
    static std::shared_ptr<Bar> instance;
    if (!instance) {
        auto bar = std::make_shared<Bar>();
        bar->Constructor();
        instance = std::move(bar);
    }
    return instance;
}

// The main designer bar: the application's own, shown by the main window and
// every window without a bar of its own.
class MBDesigner : public ravik::DesktopMenuBar {
public:
    static std::shared_ptr<MBDesigner> Instance() { return sharedMenuBar<MBDesigner>(); }
    void Constructor();
};

// The melody designer's bar.
class MBDesignerSound : public ravik::DesktopMenuBar {
public:
    static std::shared_ptr<MBDesignerSound> Instance() { return sharedMenuBar<MBDesignerSound>(); }
    void Constructor();
};

// The page designer's bar, for all three of its modes.
class MBDesignerDisplay : public ravik::DesktopMenuBar {
public:
    static std::shared_ptr<MBDesignerDisplay> Instance() { return sharedMenuBar<MBDesignerDisplay>(); }
    void Constructor();
};

// The LED designer's bar.
class MBDesignerPix : public ravik::DesktopMenuBar {
public:
    static std::shared_ptr<MBDesignerPix> Instance() { return sharedMenuBar<MBDesignerPix>(); }
    void Constructor();
};

// The picture viewer's bar.
class MBPictures : public ravik::DesktopMenuBar {
public:
    static std::shared_ptr<MBPictures> Instance() { return sharedMenuBar<MBPictures>(); }
    void Constructor();
};

// The text window's bar.
class MBText : public ravik::DesktopMenuBar {
public:
    static std::shared_ptr<MBText> Instance() { return sharedMenuBar<MBText>(); }
    void Constructor();
};

// Adds the Developer menu to the main designer bar before its Help menu
// when the developer flag is set; does nothing otherwise.
void addDeveloperMenu(ravik::DesktopMenuBar& bar, bool isDev);

// The View menu of the main window, refilled each time the window is
// initialised or activated: seven pages with the shortcuts 1 to 7.
void fillDesignerViewMenu(ravik::DesktopMenuBar& bar);
// Appends those seven page items (Library with its two entries) to the
// menu, keeping what it holds.
void appendDesignerViewItems(ravik::DesktopMenuItem& menu);

// The GoTo menu of the page designer, refilled on each activation and page
// rename.
void fillDisplayGoToMenu(ravik::DesktopMenuBar& bar);

// Which of the page designer's two lists holds the keyboard focus; the five
// Edit items at positions 2, 3, 4, 5 and 7 carry that list's names.
enum class DisplayEditFocus { None, Pages, Elements };
void nameDisplayEditItems(ravik::DesktopMenuBar& bar, DisplayEditFocus focus);

// The items of the App's own bar that the App and its windows reach by
// name; nullptr when the App has no bar or the bar no such item.
std::shared_ptr<ravik::DesktopMenuItem> ToolsLog();
std::shared_ptr<ravik::DesktopMenuItem> ToolsRecorder();
std::shared_ptr<ravik::DesktopMenuItem> EditClipboard();
