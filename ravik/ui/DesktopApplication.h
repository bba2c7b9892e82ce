#pragma once

#include <QApplication>

namespace ravik {

// The framework's application object. Every event Qt delivers passes the
// event guard: an exception that a handler let out goes to the
// application's unhandled-exception handler (SetUnhandledExceptionHandler)
// and never into the Qt event loop.
//
// The application quits when its last window closes, unless
// quitOnLastWindowClosed is switched off. When the object goes, the windows
// still open close and every window is released while it still exists.
class DesktopApplication : public QApplication {
public:
    DesktopApplication(int& argc, char** argv);
    ~DesktopApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace ravik
