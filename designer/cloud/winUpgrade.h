#pragma once

#include "designer/cloud/Ctrl_DL.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopWindow.h"

#include <memory>

// The upgrade window: lists the files of an update with their installed
// and new versions, downloads them through its pane on "Upgrade", installs
// each downloaded file and reports the end. Closing it stops a running
// download and waits for the pane's worker.
class winUpgrade : public ravik::DesktopWindow {
public:
    winUpgrade();
    ~winUpgrade() override;

    void Init(std::shared_ptr<ravik::Dictionary> files);

    std::shared_ptr<ravik::DesktopCanvas> const& Canvas1() const { return Canvas1_; }
    std::shared_ptr<ravik::DesktopButton> const& btnStart() const { return btnStart_; }
    std::shared_ptr<ravik::DesktopButton> const& btnCancel() const { return btnCancel_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldMessage() const { return fldMessage_; }
    std::shared_ptr<Ctrl_DL> const& CtrlDL() const { return CtrlDL_; }

    void btnStart_Pressed();
    void btnCancel_Pressed();
    void CtrlDL_FileDone(std::shared_ptr<ravik::Dictionary> const& entry);
    void CtrlDL_Error(QString const& message);
    void CtrlDL_DownloadComplete();
    void Do_Done();
    bool _FileClose_Action();

private:
    void CreateControls();
    void AddMenuHandlers();

    std::shared_ptr<ravik::Dictionary> dictFiles;
    bool installFailed_ = false;
    std::shared_ptr<ravik::DesktopCanvas> Canvas1_;
    std::shared_ptr<ravik::DesktopButton> btnStart_;
    std::shared_ptr<ravik::DesktopButton> btnCancel_;
    std::shared_ptr<ravik::DesktopLabel> fldMessage_;
    std::shared_ptr<Ctrl_DL> CtrlDL_;
};
