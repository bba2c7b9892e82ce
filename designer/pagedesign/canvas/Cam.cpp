#include "designer/pagedesign/canvas/Cam.h"

Cam::Cam()
    : Cam(ravik::CameraManager::Create())
{
}

Cam::Cam(std::unique_ptr<ravik::CameraManager> camera)
    : manager(std::move(camera))
{
    if (!manager)
        return;
    manager->StreamData.AddHandler([this](ravik::CameraManager&, QString const& name,
                                          std::shared_ptr<ravik::Picture> const& frame,
                                          ravik::CameraManager::Records const& records) {
        StreamData.Raise(*this, name, frame, records);
    });
    manager->Error.AddHandler([this](ravik::CameraManager&, QString const& text) { Error.Raise(*this, text); });
}

bool Cam::AddUSBCamera(QString const& name, std::int64_t cameraID)
{
    return manager && manager->AddUSBCamera(name, cameraID);
}

bool Cam::AddRTSPstream(QString const& name, QString const& url)
{
    return manager && manager->AddRTSPstream(name, url);
}

QString Cam::getLog()
{
    return manager ? manager->getLog() : ravik::NullCameraManager::NotSupported;
}
