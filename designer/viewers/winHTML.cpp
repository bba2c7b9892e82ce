#include "designer/viewers/winHTML.h"

#include "designer/dialogs/WindowSettings.h"

winHTML::winHTML()
    : SecondaryWindow(QStringLiteral("Help"))
{
    WindowSettings{QStringLiteral("Help"), Types::Document, 600, 400, 300, 150, true, true, Locations::Default}.applyTo(*this);
    lblAddress_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblAddress"), 20, 20, 560, 40);
    lblAddress_->LockRight(true);
    lblAddress_->Multiline(true);
    AddMenuHandler(QStringLiteral("FileClose"), [this] {
        Close();
        return true;
    });
}

void winHTML::Init(QString const& title, QString const& address)
{
    Title(title);
    address_ = address;
    lblAddress_->Text(address.isEmpty() ? NoHelpSite : address);
}
