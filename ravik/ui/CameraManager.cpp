/*
 * Makes the camera manager, here a NullCameraManager that refuses streams.
 */
#include "ravik/ui/CameraManager.h"

namespace ravik {

std::unique_ptr<CameraManager> CameraManager::Create()
{
    return std::make_unique<NullCameraManager>();
}

} // namespace ravik
