#include "ravik/ui/DesktopApplication.h"

#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/DesktopWindow.h"

namespace ravik {

DesktopApplication::DesktopApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

DesktopApplication::~DesktopApplication()
{
    DesktopWindow::closeAll();
}

bool DesktopApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    Guard([&] { result = QApplication::notify(receiver, event); });
    return result;
}

DesktopApplication* DesktopApplication::Current()
{
    return dynamic_cast<DesktopApplication*>(QCoreApplication::instance());
}

void DesktopApplication::AddMenuHandler(QString const& itemName, std::function<bool()> handler)
{
    menuHandlers_.Add(itemName, std::move(handler));
}

void DesktopApplication::AddMenuHandler(QString const& itemName, std::function<bool(int)> handler)
{
    menuHandlers_.Add(itemName, std::move(handler));
}

} // namespace ravik
