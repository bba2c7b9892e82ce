#include "designer/app/AppSettings.h"
#include "designer/app/ROZirira.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"

// Interim: the host system is not in this branch yet.
ROZirira::ROZirira() = default;

bool ROZirira::Start(std::shared_ptr<ravik::FolderItem> const&)
{
    throw ravik::RuntimeException(QStringLiteral("The host system is not built yet"));
}

void ROZirira::Stop()
{
    running_ = false;
}

std::uint32_t ROZirira::sendToEngine(std::shared_ptr<RI20::Message> const&)
{
    throw ravik::RuntimeException(QStringLiteral("The host system is not built yet"));
}

std::shared_ptr<ROZirira> AppSettings::newEngineRoot()
{
    return engineRootFactory ? engineRootFactory() : std::make_shared<ROZirira>();
}
