#pragma once

#include "ravik/ui/DesktopContainer.h"
#include "ravik/ui/DesktopLabel.h"

#include <QString>

#include <memory>

// A page of the main window whose own pane does not exist yet: it fills its
// page and says which page it is.
class PagePlaceholder : public ravik::DesktopContainer {
public:
    PagePlaceholder();

    // The page's name, e.g. "Library"; the page reads "Library page".
    QString PageName() const;
    void PageName(QString const& name);

    // What the device side of the main window asks of the page's pane. Until
    // the pane exists the page keeps and shows the device and driver it was
    // given. Reset empties it.
    void Init(QString const& device, QString const& driver);
    void Reset();
    void Reset(bool all);
    QString const& deviceName() const { return deviceName_; }
    QString const& driverName() const { return driverName_; }

private:
    void showLoaded();

    QString deviceName_;
    QString driverName_;
    std::shared_ptr<ravik::DesktopLabel> lblLoaded_;
    QString pageName_;
    std::shared_ptr<ravik::DesktopLabel> lblPage_;
};
