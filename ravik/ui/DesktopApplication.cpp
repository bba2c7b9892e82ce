#include "ravik/ui/DesktopApplication.h"

#include "ravik/core/FolderItem.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "ravik/ui/DesktopWindow.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QFileOpenEvent>

#include <algorithm>
#include <vector>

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

bool DesktopApplication::event(QEvent* event)
{
    if (event->type() == QEvent::Quit) {
        // Qt's own quit asks each shown window to close and gives up at the
        // first that refuses; a DesktopWindow refuses the window system's
        // close and closes itself instead. So every window closes here, the
        // newest first, and then the loop ends.
        std::vector<std::shared_ptr<DesktopWindow>> const open = DesktopWindow::Windows();
        for (auto window = open.rbegin(); window != open.rend(); ++window)
            Guard([&window] { (*window)->Close(); });
        return QCoreApplication::event(event);
    }
    if (event->type() == QEvent::FileOpen) {
        auto item = std::make_shared<FolderItem>(static_cast<QFileOpenEvent*>(event)->file());
        Guard([&] { DocumentOpened.Raise(item); });
        return true;
    }
    return QApplication::event(event);
}

void DesktopApplication::DoEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(std::max(0, milliseconds), &loop, &QEventLoop::quit);
    loop.exec();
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
