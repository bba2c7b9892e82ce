#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/CAccountStore.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/WindowSettings.h"
#include "designer/menus/MenuBars.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/TextCompare.h"

winQVDesigner::winQVDesigner()
{
    MenuBar(MBDesigner::Instance());
    WindowSettings{QStringLiteral("Quorvel Designer"), Types::Document, 640, 400, 400, 200, true, true, Locations::Default}.applyTo(*this);
    lblName_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblName"), 20, 20, 600, 24);
    lblState_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblState"), 20, 56, 600, 24);
}

void winQVDesigner::Init()
{
    lblName_->Text(Globals_lib::progName + QLatin1Char(' ') + Globals_lib::progVersion);
    bool const running = Globals::qvSys && Globals::qvSys->Running();
    QString state = running ? QStringLiteral("Engine running") : QStringLiteral("Engine stopped");
    if (running)
        state += QStringLiteral(" as ") + Globals::deviceDefault();
    if (Globals::accountStore)
        state += QStringLiteral(", user ") + Globals::accountStore->CurrentUser();
    lblState_->Text(state);
}

bool winQVDesigner::MessageError(std::shared_ptr<RI20::Message>)
{
    return false;
}

void winQVDesigner::MessageReceived(std::shared_ptr<RI20::Message> msg)
{
    std::shared_ptr<RI20::Value> cmd = msg->Subscript(rvk::Variant("cmd"));
    lastCommand_ = cmd ? QString::fromStdString(static_cast<std::string>(cmd->value())) : QString();
    if (ravik::same(lastCommand_, QStringLiteral("SetUserData")))
        Commands::Cmd_ScanDevices(std::static_pointer_cast<winQVDesigner>(shared_from_this()));
}
