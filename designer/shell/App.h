#pragma once

#include "ravik/core/Exceptions.h"

#include <QString>

#include <memory>
#include <vector>

namespace ravik {
class FolderItem;
}

// The application object: gives the running application the main designer
// bar and its menu handlers when it is made, runs the start-up sequence when
// the application opens and the shut-down when it closes, and reports
// exceptions that no handler caught.
//
// A start-up that fails (a step answers false or raises) tells the user,
// shuts down and ends the run with a non-zero exit code, so that no
// process lingers without a window.
class App {
public:
    App();
    ~App();
    App(App const&) = delete;
    App& operator=(App const&) = delete;

    // Version data of the application.
    static constexpr int MajorVersion = 2;
    static constexpr int MinorVersion = 0;
    static constexpr int BugVersion = 0;
    static constexpr int NonReleaseVersion = 1633;

    // The Opening event: the start-up sequence; false when it failed.
    bool Cmd_Open();
    // The Closing event and the end of a failed start: closes the open
    // windows, writes the preferences (unless they failed to load) and stops
    // the engine, once.
    void Cmd_Close();
    // Runs the event loop until the application quits (the Quit item, the
    // last window closed, the error report), then the closing; the exit
    // code of the run.
    int Run();
    // Shows the crash report; the exception counts as handled.
    bool UnhandledException(ravik::RuntimeException const& error);
    // A document given on the command line or opened by the desktop: display,
    // mobile and dashboard designs go to the page designer, ".pix" pictures
    // to the picture viewer, anything else nowhere. Documents that come
    // before the start-up has finished wait for it.
    void DocumentOpened(std::shared_ptr<ravik::FolderItem> const& item);

    int ExitCode() const { return exitCode_; }

private:
    void routeDocument(ravik::FolderItem const& item);

    bool opened_ = false;
    bool closed_ = false;
    int exitCode_ = 0;
    std::vector<std::shared_ptr<ravik::FolderItem>> pendingDocuments_;
};
