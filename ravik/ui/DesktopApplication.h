#pragma once

#include <QApplication>

namespace ravik {

// The framework's application object. Every event Qt delivers passes the
// event guard: an exception that a handler let out goes to the
// application's unhandled-exception handler (SetUnhandledExceptionHandler)
// and never into the Qt event loop.
class DesktopApplication : public QApplication {
public:
    DesktopApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace ravik
