#pragma once

#include "designer/pagedesign/InstallQueue.h"
#include "engine/host/RI20Classes.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopSeparator.h"
#include "ravik/ui/DesktopWindow.h"

#include <memory>
#include <optional>
#include <vector>

// The review before an install: one row per queued message with its
// command, driver and name, and two boxes. "Device" keeps the message in the
// queue for the caller to send; "Home" stores its macro, its event or the
// message itself in the home part of the application's own engine and has
// the home data written. Row 0, "Enable All", sets a whole column. The
// boxes are remembered in the preferences by row number, shared by every
// designer that reviews an install.
//
// Upload applies the choices, leaves only the Device rows' messages in the
// queue and sets Globals_lib.dState to "Done"; any other way out changes
// nothing and leaves dState empty. Before anything is applied every Home row
// is checked: its message must still be the one the list shows, and its
// project, device, driver and name must be plain names, since they become
// steps of the home path. A row that fails is named in a message and
// nothing is applied.
//
//     auto queue = std::make_shared<InstallQueue>();
//     queue->Add(message); ...
//     if (winDesignUpload::Review(queue)) send every message left in queue
class winDesignUpload : public ravik::DesktopWindow {
public:
    winDesignUpload();

    // Shows the review of the queue modally; true after Upload.
    static bool Review(std::shared_ptr<InstallQueue> const& queue);

    // The queue under review; changed in place by Upload.
    std::shared_ptr<InstallQueue> dictMessages;

    // The page designer's and the LED designer's way in; they do the same.
    void InitDisplay(std::shared_ptr<InstallQueue> queue);
    void InitPixel(std::shared_ptr<InstallQueue> queue);

    void BoxData_Init();
    void BoxData_Show();
    void Check_All(int column, bool state);
    void Cmd_Done();
    void BoxData_CellAction(int row, int column);
    void btnUpload_Pressed();
    void btnCancel_Pressed();

    // The preference key of a row's box (column 3 Device, 4 Home).
    static QString CheckKey(int row, int column);

    static constexpr int DeviceColumn = 3;
    static constexpr int HomeColumn = 4;

    std::shared_ptr<ravik::DesktopListBox> const& BoxData() const { return boxData_; }
    std::shared_ptr<ravik::DesktopSeparator> const& Separator1() const { return separator1_; }
    std::shared_ptr<ravik::DesktopButton> const& btnUpload() const { return btnUpload_; }
    std::shared_ptr<ravik::DesktopButton> const& btnCancel() const { return btnCancel_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldMessageCount() const { return fldMessageCount_; }

private:
    // What a Home row stores, and where.
    struct HomeItem {
        int row;
        QString path;
        std::shared_ptr<RI20::Value> value;
    };
    // The Home rows' items, last row first; empty and a message shown when
    // a row cannot be stored.
    std::optional<std::vector<HomeItem>> homeItems();
    void storeAtHome(std::vector<HomeItem> const& items);

    std::shared_ptr<ravik::DesktopListBox> boxData_;
    std::shared_ptr<ravik::DesktopSeparator> separator1_;
    std::shared_ptr<ravik::DesktopButton> btnUpload_;
    std::shared_ptr<ravik::DesktopButton> btnCancel_;
    std::shared_ptr<ravik::DesktopLabel> fldMessageCount_;
};
