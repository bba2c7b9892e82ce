#pragma once

#include "ravik/core/Dictionary.h"
#include "ravik/core/Event.h"
#include "ravik/ui/CameraManager.h"

#include <QString>

#include <cstdint>
#include <memory>

class CPane;

// A page canvas's camera streams: the camera manager it made, the video
// elements connected so far by name (names compared without regard to
// letter case, a later one under the same name replacing the earlier), and
// the manager's frames and errors handed on as its own events. Nothing
// takes an element out of the register, and no stream is stopped before
// the manager goes with the wrapper.
class Cam {
public:
    // The platform's manager unless one is given; without a manager every
    // add is refused and getLog says that cameras are not supported.
    Cam();
    explicit Cam(std::unique_ptr<ravik::CameraManager> manager);
    Cam(Cam const&) = delete;
    Cam& operator=(Cam const&) = delete;

    bool AddUSBCamera(QString const& name, std::int64_t cameraID);
    bool AddRTSPstream(QString const& name, QString const& url);
    QString getLog();

    std::unique_ptr<ravik::CameraManager> const manager;
    // Element name to its CPageElement.
    ravik::Dictionary dictVideoElements;
    // The canvas that owns the wrapper.
    std::weak_ptr<CPane> pane;

    ravik::Event<void(Cam&, QString const& text)> Error;
    ravik::Event<void(Cam&, QString const& name, std::shared_ptr<ravik::Picture> const& frame,
                      ravik::CameraManager::Records const& records)>
        StreamData;
};
