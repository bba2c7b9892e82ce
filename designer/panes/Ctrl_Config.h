#pragma once

#include "designer/core/MessageHandler.h"
#include "ravik/core/Event.h"
#include "ravik/ui/DesktopContainer.h"

#include <QString>

#include <memory>
#include <optional>

class ConfigTreeEditor;

namespace qv2core::RI20 {
class Value;
}
namespace ravik {
class DesktopButton;
class DesktopGroupBox;
} // namespace ravik

// The Config page: one driver's settings ("cfg") in a value tree editor on
// the left, its variables ("var") in another on the right, and "Save",
// which hands the edited settings to the driver's setConfig: at once on
// the application's own engine, by a "SaveConfig" message on any other
// device. What follows a device's answer is the owner's business
// (MessageReceivedEvent).
class Ctrl_Config : public ravik::DesktopContainer, public MessageHandler {
public:
    static constexpr int DesignWidth = 584;
    static constexpr int DesignHeight = 442;

    Ctrl_Config();
    ~Ctrl_Config() override;

    // The device key and the driver shown; empty while the page is blank.
    QString const& deviceName() const { return deviceName_; }
    QString const& driverName() const { return driverName_; }

    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1() const { return GroupBox1_; }
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox2() const { return GroupBox2_; }
    std::shared_ptr<ravik::DesktopButton> btnSaveConfig() const { return btnSaveConfig_; }
    ConfigTreeEditor& BoxConfig() const { return *BoxConfig_; }
    ConfigTreeEditor& BoxVars() const { return *BoxVars_; }

    // Shows the driver of the device. Names that are no plain names leave
    // the page blank: they would become tree paths and script.
    //
    // The editors let the event loop run while they list rows, so a reply
    // may call Init or Reset again meanwhile; such a call is taken up once
    // the listing under way is done, the last one winning.
    void Init(QString const& device, QString const& driver);
    void Reset();
    // Save: nothing while the page is blank.
    void Cmd_SaveConfig();
    // Lists the shown driver's variables anew (they changed while shown);
    // nothing while the page is blank or being filled.
    void ShowVariables();

    bool MessageError(std::shared_ptr<RI20::Message> reply) override;
    void MessageReceived(std::shared_ptr<RI20::Message> reply) override;

    // The event MessageReceived, raised to the owner with every reply to a
    // save; true ends the pane's handling of it.
    ravik::Event<bool(Ctrl_Config&, std::shared_ptr<RI20::Message>)> MessageReceivedEvent;
    // Raised once the desktop's own driver took the settings of a save;
    // a save to a device answers through MessageReceivedEvent.
    ravik::Event<void(Ctrl_Config&)> SavedLocally;

private:
    // What the page is asked to show; no device: blank.
    struct Showing {
        QString device;
        QString driver;
    };
    void show(Showing next);
    // Stores what was typed into either editor's code editor before the page
    // shows something else; for a script that does not compile the user
    // chooses: false keeps the page as it is.
    bool keepTypedCode();
    void blank();
    void showDriver(QString const& device, QString const& driver);
    void saveLocally(std::shared_ptr<RI20::Value> const& settings);
    void saveRemotely(std::shared_ptr<RI20::Value> const& settings);

    QString deviceName_;
    QString driverName_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox2_;
    std::shared_ptr<ravik::DesktopButton> btnSaveConfig_;
    std::unique_ptr<ConfigTreeEditor> BoxConfig_;
    std::unique_ptr<ConfigTreeEditor> BoxVars_;
    // Set while the editors are being filled; a call meanwhile waits in
    // pending_.
    bool showing_ = false;
    std::optional<Showing> pending_;
};
