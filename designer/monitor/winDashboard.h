#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/ui/SecondaryWindow.h"

#include <QString>

#include <cstdint>
#include <memory>

class CPane;
class CPageProject;

namespace ravik {
class FolderItem;
}

// The dashboard runner: one page of a page design at a time on a page
// canvas in run mode, which draws every element with its live value and
// carries out an element's action on a press. Every engine message that
// comes in asks for a repaint, and the engine's and the devices' log text
// goes into the log elements of the page shown; repaints asked for in one
// turn of the event loop make one paint.
//
// The page designer runs its design in the one shared runner (Shared, made
// hidden), which holds the designer's own project object. File > Open
// Dashboard opens each dashboard design file in a runner of its own. The
// space bar switches a runner between full screen and its window. It shows
// the application's menu bar and opens where a runner was last left
// ("Dashboard_Left", "Dashboard_Top"), else beside the main window.
class winDashboard : public SecondaryWindow {
public:
    winDashboard();
    ~winDashboard() override;

    // How many runners there are (open, hidden or closing): where there is
    // none, a message that comes in looks through no windows for one.
    static int Count() { return count_; }

    // The shared runner, made hidden when there is none open.
    static std::shared_ptr<winDashboard> Shared();

    // Shows the page at the index of the project (that very object), the
    // window sized to the design; a page index outside the design shows no
    // page.
    void Run(std::shared_ptr<CPageProject> const& project, std::int64_t pageIndex);
    // Asks for a dashboard design with the open dialog and shows its first
    // page; false when the user cancels or the file gives no design to run
    // (said in a message box that names the file). A design of another kind
    // is refused with a message, and the window stays empty.
    bool Cmd_DesignOpen();
    // Called for every engine message that comes in.
    void Update(std::shared_ptr<RI20::Message> const& msg);
    // Appends the text as it came to every log element of the page shown.
    void UpdateLog(QString const& text);

    std::shared_ptr<CPane> const& Pane() const { return pane_; }
    // The file the design shown came from; nullptr for a design that Run
    // gave.
    std::shared_ptr<ravik::FolderItem> const& DesignFile() const { return file_; }

    bool Event_KeyDown(QString const& key);
    bool _FileClose_Action();
    bool _FileOpenDashboard_Action();

    static inline QString const WindowTitle = QStringLiteral("Dashboard");

private:
    void Init_Dashboard();
    void showPage(std::shared_ptr<CPageProject> const& project, std::int64_t pageIndex);
    void sizeToDesign(CPageProject const& project);
    void refused(ravik::FolderItem const& file, QString const& reason);

    std::shared_ptr<CPane> pane_;
    std::shared_ptr<ravik::FolderItem> file_;
    // Runners are made and dropped on the GUI thread only.
    static inline int count_ = 0;
};
