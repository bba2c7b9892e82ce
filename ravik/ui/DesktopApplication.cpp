#include "ravik/ui/DesktopApplication.h"

#include "ravik/core/UnhandledException.h"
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

} // namespace ravik
