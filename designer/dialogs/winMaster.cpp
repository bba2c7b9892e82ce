#include "designer/dialogs/winMaster.h"

winMaster::winMaster()
{
    Title(QStringLiteral("Interface Skeleton Mac"));
    Type(Types::Document);
    Width(642);
    Height(441);
    MinimumWidth(300);
    MinimumHeight(150);
    MaximumWidth(32000);
    MaximumHeight(32000);
    Resizeable(true);
    HasCloseButton(true);
    HasMinimizeButton(true);
    HasMaximizeButton(true);
    HasFullScreenButton(false);
    DefaultLocation(Locations::Default);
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
