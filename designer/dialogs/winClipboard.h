#pragma once

#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopTextArea.h"
#include "designer/ui/SecondaryWindow.h"
#include "ravik/ui/PagePanel.h"

// The clipboard viewer: shows the clipboard's text (page 0) or picture
// (page 1) with a line naming the kind, read each time the window becomes
// the active window. Raw data is never read: a clipboard with neither text
// nor picture shows "Type: Unknown" and leaves the view as it was. It opens
// beside the main window, at the place it was last left.
class winClipboard : public SecondaryWindow {
public:
    winClipboard();

    std::shared_ptr<ravik::PagePanel> const& PagePanel1() const { return pagePanel1_; }
    std::shared_ptr<ravik::DesktopCanvas> const& fldPicture() const { return fldPicture_; }
    std::shared_ptr<ravik::DesktopTextArea> const& fldText() const { return fldText_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldType() const { return fldType_; }

    void Get_Clipboard();
    void Event_Activated();
    bool _FileClose_Action();

private:
    void CreateControls();
    void AddMenuHandlers();

    std::shared_ptr<ravik::PagePanel> pagePanel1_;
    std::shared_ptr<ravik::DesktopCanvas> fldPicture_;
    std::shared_ptr<ravik::DesktopTextArea> fldText_;
    std::shared_ptr<ravik::DesktopLabel> fldType_;
};
