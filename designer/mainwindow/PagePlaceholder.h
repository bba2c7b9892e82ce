#pragma once

#include "ravik/ui/DesktopContainer.h"
#include "ravik/ui/DesktopLabel.h"

#include <QStringList>

#include <memory>

namespace ravik {
class Dictionary;
}

// A page of the main window whose own pane does not exist yet: it fills its
// page and says which page it is.
class PagePlaceholder : public ravik::DesktopContainer {
public:
    PagePlaceholder();

    // The page's name, e.g. "Library"; the page reads "Library page".
    QString PageName() const;
    void PageName(QString const& name);

    // What the device side of the main window asks of the page's pane. Until
    // the pane exists the page keeps and shows what it was given: the
    // device and driver, the driver types, the drivers whose run-time values
    // arrived. Reset empties it.
    void Init(QString const& device, QString const& driver);
    void Init(QString const& device, std::shared_ptr<ravik::Dictionary> const& types, QString const& driver);
    void Init(std::shared_ptr<ravik::Dictionary> const& types);
    void Update(QString const& device, QString const& driver, std::shared_ptr<ravik::Dictionary> const& data);
    void Reset();
    void Reset(bool all);
    QString const& deviceName() const { return deviceName_; }
    QString const& driverName() const { return driverName_; }
    // The driver type names of the last Init with types.
    QStringList const& typeNames() const { return typeNames_; }
    // The drivers whose run-time values the last Update brought.
    QStringList const& updatedDrivers() const { return updatedDrivers_; }

private:
    void showLoaded();

    QString deviceName_;
    QString driverName_;
    QStringList typeNames_;
    QStringList updatedDrivers_;
    std::shared_ptr<ravik::DesktopLabel> lblLoaded_;
    QString pageName_;
    std::shared_ptr<ravik::DesktopLabel> lblPage_;
};
