#include "designer/dialogs/winMaster.h"

#include "designer/dialogs/WindowSettings.h"

winMaster::winMaster()
{
    WindowSettings{QStringLiteral("Interface Skeleton Mac"), Types::Document, 642, 441, 300, 150, true, true, Locations::Default}.applyTo(*this);
    Opening.AddHandler([this] { Event_Opening(); });
    Closing.AddHandler([this] { Event_Closing(); });
    AddMenuHandlers();
}

void winMaster::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

bool winMaster::_FileClose_Action()
{
    Close();
    return false;
}

bool winMaster::MessageError(std::shared_ptr<RI20::Message>)
{
    return false;
}

void winMaster::MessageReceived(std::shared_ptr<RI20::Message>)
{
}
