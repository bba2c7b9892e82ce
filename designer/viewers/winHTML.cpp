#include "designer/viewers/winHTML.h"

#include "designer/dialogs/WindowSettings.h"

winHTML::winHTML()
{
    WindowSettings{QStringLiteral("Help"), Types::Document, 600, 400, 300, 150, true, true, Locations::Default}.applyTo(*this);
    lblAddress_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblAddress"), 20, 20, 560, 20);
}

void winHTML::Init(QString const& title, QString const& address)
{
    Title(title);
    address_ = address;
    lblAddress_->Text(address.isEmpty() ? QStringLiteral("No help site is set.") : address);
}
