#pragma once

#include "ravik/ui/DesktopContainer.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace ravik {
class Dictionary;
class Picture;
} // namespace ravik

// The base of every device pane: a container that shows one driver of one
// device. Panes made for the Control page carry the driver's identity and
// the focus flag; the catalogue fields (description, group, icons) are
// looked up by driverID where a pane needs them and stay empty here.
//
// Read and Update hand a pane a driver's values (a Dictionary, or nullptr:
// keep what is shown); each raises the pane's own handler of the same name,
// which a pane class implements by overriding Event_Read or Event_Update.
// A pane is set up (Event_Opening) once, when it is embedded into an open
// page, or else before it first takes values.
class CtrlControl : public ravik::DesktopContainer {
public:
    CtrlControl(int width, int height);

    QString driverName;
    // The device key: project and device joined by "_".
    QString deviceName;
    std::int64_t driverID = 0;
    QString description;
    QString driverGroup;
    std::shared_ptr<ravik::Picture> icon16;
    std::shared_ptr<ravik::Picture> icon32;
    std::shared_ptr<ravik::Picture> icon64;
    // The type's name as the device lists it ("mqtt"); empty when its list
    // does not name the type.
    QString driverType;
    // The pane belongs to the driver selected in the main window.
    bool hasFocus = false;

    void Read(std::shared_ptr<ravik::Dictionary> const& values);
    void Update(std::shared_ptr<ravik::Dictionary> const& values);
    // Shows the live state of the driver's link ("connecting", "connected",
    // "lost", "off"; empty for a driver that is no link). A pane without a
    // place for it shows nothing.
    virtual void ShowLink(QString const&) {}

    // Values the device reported or that the page fetched while the pane is
    // shown: an Update that leaves the keyboard focus where it is.
    void Refresh(std::shared_ptr<ravik::Dictionary> const& values);

    // A line for the main window's status line, such as what the device
    // answered to a command the pane sent.
    ravik::Event<void(QString const& text)> StatusText;

protected:
    virtual void Event_Opening() {}
    virtual void Event_Read(std::shared_ptr<ravik::Dictionary> const&) {}
    virtual void Event_Update(std::shared_ptr<ravik::Dictionary> const&) {}

    void open() override;

    // Whether the pane takes the keyboard focus with its highlight: while
    // it has the focus mark, and not in a Refresh.
    bool TakesKeyboard() const { return hasFocus && !refreshing_; }
    // Whether the Update under way is a Refresh.
    bool Refreshing() const { return refreshing_; }

private:
    void setUpOnce();

    bool setUp_ = false;
    bool refreshing_ = false;
};

// The pane factory interface: a new pane of the implementing class, made
// afresh (nothing is copied from the receiver).
class Ctrl_Interface {
public:
    virtual ~Ctrl_Interface() = default;
    virtual std::shared_ptr<CtrlControl> Get_NewControl() = 0;
};
