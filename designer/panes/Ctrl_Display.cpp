#include "designer/panes/Ctrl_Display.h"

#include "designer/app/Commands.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMsg.h"
#include "designer/panes/FontMenu.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/core/Timer.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopWindow.h"

Ctrl_Display::Ctrl_Display() = default;

Ctrl_Display::~Ctrl_Display() = default;

std::shared_ptr<CtrlControl> Ctrl_Display::Get_NewControl()
{
    return std::make_shared<Ctrl_Display>();
}

void Ctrl_Display::MenuFunctions_Show()
{
    auto menu = std::make_shared<ravik::DesktopMenuItem>();
    // The desktop's font application has no counterpart here, so the font
    // menu holds the fonts only.
    auto uploadFont = std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Upload Font"));
    FontMenu::AddFonts(*uploadFont, FontMenu::InstalledFontNames());
    menu->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Upload Image")));
    menu->AddMenu(uploadFont);
    menu->AddMenu(std::make_shared<ravik::DesktopMenuItem>(ravik::DesktopMenuItem::TextSeparator));
    menu->AddMenu(CommandsEntry());
    btnFunctions()->Menu(menu);
}

bool Ctrl_Display::MenuFunctions_Own(ravik::DesktopMenuItem& item)
{
    if (ravik::same(item.Text(), QStringLiteral("Upload Image"))) {
        // Refused before its questions: answering them would be in vain.
        if (refuseWhileUploading())
            return true;
        auto ask = ravik::DesktopWindow::Implicit<winMsg>();
        ask->Cmd_OKNo(QStringLiteral("Image Size"), QStringLiteral("Reduce to screen size?"));
        bool const reduce = Globals_lib::dState == QLatin1String("OK");
        ask = ravik::DesktopWindow::Implicit<winMsg>();
        ask->Cmd_OKNo(QStringLiteral("Image in Ram"), QStringLiteral("Do not keep image in RAM?"));
        bool const dropFromMemory = Globals_lib::dState == QLatin1String("OK");
        Cmd_UploadImage(!reduce, !dropFromMemory);
        return true;
    }
    // A font face: its full name is the tag (families hold faces and are
    // not chosen themselves).
    QString const tag = item.Tag().StringValue();
    if (item.Text().isEmpty() && !tag.isEmpty()) {
        Cmd_UploadFont(tag);
        return true;
    }
    return false;
}

bool Ctrl_Display::MessageError(std::shared_ptr<RI20::Message> reply)
{
    // An error answer to the piece under way ends the upload; the engine
    // bridge shows its text.
    if (reply && chunkId_ != 0 && reply->ID() == chunkId_)
        endUpload();
    return false;
}

void Ctrl_Display::MessageReceived(std::shared_ptr<RI20::Message> reply)
{
    if (IsCommand(*reply, "GetConfig")) {
        GetConfigArrived();
        return;
    }
    if (IsCommand(*reply, "TransferFont")) {
        uploadReply(*reply, true);
        Ctrl_Master::MessageReceived(reply);
        return;
    }
    if (IsCommand(*reply, "UploadPixImage")) {
        uploadReply(*reply, false);
        return;
    }
    Ctrl_Master::MessageReceived(reply);
}
