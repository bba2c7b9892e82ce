#pragma once

#include "ravik/core/Event.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace ravik {

class Dictionary;
class Picture;

// The camera plug-in's manager: it runs named streams of USB cameras and
// RTSP addresses and hands on their frames and errors. An add answers
// whether the stream runs now; after a refused add, getLog says why, in
// words for the user.
class CameraManager {
public:
    using Records = std::vector<std::shared_ptr<Dictionary>>;

    virtual ~CameraManager() = default;

    virtual bool AddUSBCamera(QString const& name, std::int64_t cameraID) = 0;
    virtual bool AddRTSPstream(QString const& name, QString const& url) = 0;
    virtual QString getLog() = 0;

    // One frame of the named stream, with the records that came with it.
    Event<void(CameraManager&, QString const& name, std::shared_ptr<Picture> const& frame, Records const& records)>
        StreamData;
    Event<void(CameraManager&, QString const& text)> Error;

    // The manager this platform offers.
    static std::unique_ptr<CameraManager> Create();
};

// The manager of a platform without camera support: it refuses every add,
// and its log says so.
class NullCameraManager : public CameraManager {
public:
    static inline QString const NotSupported = QStringLiteral("CameraManager not supported");

    bool AddUSBCamera(QString const&, std::int64_t) override { return false; }
    bool AddRTSPstream(QString const&, QString const&) override { return false; }
    QString getLog() override { return NotSupported; }
};

} // namespace ravik
