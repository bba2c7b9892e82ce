#pragma once

#include "designer/monitor/DailyLogFile.h"
#include "designer/ui/SecondaryWindow.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopSearchField.h"
#include "ravik/ui/DesktopTabPanel.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopWindow.h"

#include <array>
#include <memory>

namespace ravik {
class DesktopMenuItem;
}

// The log window: the application's own log (tab "App"), the serial log of
// USB devices (tab "Serial") and the engine's log (tab "API"), each in a
// text area with a filter for new entries and a search that marks what it
// finds. One instance, reached with Implicit and made hidden; hiding it
// keeps the logs, closing it discards them and stores its place and the
// auto-scrolling flag.
//
// Each entry is shown with the passwords of user data calls masked, and,
// when the kind's preference asks for it, appended to that day's file of
// its kind. A file that cannot be written costs no entry: the reason is
// said once in the App tab and the next entry tries again. Each tab keeps
// at most the preference number of lines, and at most LongestLine
// characters for each of them; the files keep everything. Text that comes
// without line ends (a device's serial output, say) goes on in a new line
// once its line has LongestLine characters, so that an entry costs the same
// however long the log has run.
class winLog : public ravik::DesktopWindow {
public:
    winLog();

    static inline QString const WindowTitle = QStringLiteral("Log Manager");
    // The lines each tab keeps, and the size past which a day's file goes on
    // in the next one; both read when the window opens.
    static inline QString const LinesKey = QStringLiteral("Log Manager_MaxLines");
    static constexpr int DefaultLines = 200000;
    static inline QString const FileSizeCapKey = QStringLiteral("Log Manager_FileSizeCap");
    // How long a line grows from entries before the next entry starts a new
    // one, and the characters a tab keeps at most whatever the number of
    // lines.
    static constexpr int LongestLine = 1000;
    static constexpr int MostCharacters = 32 * 1024 * 1024;

    // The tabs, by their index.
    enum Tab { TabApp = 0, TabSerial = 1, TabAPI = 2 };

    void Layout();
    void CreateControls();
    void _CreateControls0();

    std::shared_ptr<ravik::DesktopTabPanel> const& TabPanel1() const { return tabPanel_; }
    std::shared_ptr<ravik::DesktopTextArea> const& fldAppLog() const { return tabs_[TabApp].log; }
    std::shared_ptr<ravik::DesktopTextArea> const& fldSerialLog() const { return tabs_[TabSerial].log; }
    std::shared_ptr<ravik::DesktopTextArea> const& fldAPILog() const { return tabs_[TabAPI].log; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldAppFilter() const { return tabs_[TabApp].filter; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldSerialFilter() const { return tabs_[TabSerial].filter; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldAPIFilter() const { return tabs_[TabAPI].filter; }
    std::shared_ptr<ravik::DesktopSearchField> const& fldAppSearch() const { return tabs_[TabApp].search; }
    std::shared_ptr<ravik::DesktopSearchField> const& fldSerialSearch() const { return tabs_[TabSerial].search; }
    std::shared_ptr<ravik::DesktopSearchField> const& fldAPISearch() const { return tabs_[TabAPI].search; }
    std::shared_ptr<ravik::DesktopLabel> const& Label1() const { return tabs_[TabAPI].label; }
    std::shared_ptr<ravik::DesktopLabel> const& Label2() const { return tabs_[TabApp].label; }
    std::shared_ptr<ravik::DesktopLabel> const& Label3() const { return tabs_[TabSerial].label; }

    // The contextual menus of the three text areas: "Clear Log",
    // "Snapshot" and "Auto Scrolling".
    bool fldAppLog_ConstructContextualMenu(ravik::DesktopMenuItem& base);
    bool fldAppLog_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);
    bool fldSerialLog_ConstructContextualMenu(ravik::DesktopMenuItem& base);
    bool fldSerialLog_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);
    bool fldAPILog_ConstructContextualMenu(ravik::DesktopMenuItem& base);
    bool fldAPILog_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);
    void fldAPISearch_TextChanged();
    void fldAppSearch_TextChanged();
    void fldSerialSearch_TextChanged();

    void AddMenuHandlers();
    void Event_Opening();
    void Event_Closing();
    bool _FileClose_Action();
    bool _EditClearAll_Action();

    // One entry of each kind. Entries carry their own line ends.
    void Add_APILog(QString const& text);
    void Add_AppLog(QString const& text);
    // Stream data in the App tab: the source in bold, a space, the data;
    // never filtered or written to a file, always scrolled into view.
    void Add_SteamLog(QString const& source, QString const& data);
    void Add_SerialLog(QString const& text);

    // One flag for the three tabs: whether a new entry scrolls its tab to
    // the end.
    bool autoScrolling = true;

protected:
    // Where it was left, else beside the main window where the screen has
    // room, else where it covers the least of it. A window made before the
    // main window opened is placed when it is first shown.
    void PlaceWindow() override;

private:
    struct LogTab {
        std::shared_ptr<ravik::DesktopTextArea> log;
        std::shared_ptr<ravik::DesktopComboBox> filter;
        std::shared_ptr<ravik::DesktopSearchField> search;
        std::shared_ptr<ravik::DesktopLabel> label;
        std::unique_ptr<DailyLogFile> file;
        // Whether the last write of this kind's file failed: its reason has
        // been said.
        bool fileFailing = false;
    };

    void createTab(Tab tab);
    bool constructMenu(ravik::DesktopMenuItem& base);
    bool menuItemSelected(Tab tab, ravik::DesktopMenuItem& item);
    // Marks the hits of the tab's search text, the selection left as it was.
    void search(Tab tab);
    void addEntry(Tab tab, QString const& text);
    void writeDailyFile(Tab tab, QDateTime const& moment, QString const& text);
    void scrollToEnd(ravik::DesktopTextArea& area);
    // Appends to the tab's area, a new line first when its last line is full.
    static void append(ravik::DesktopTextArea& area, QString const& text);
    void fileFailed(Tab tab, QString const& reason);

    std::shared_ptr<ravik::DesktopTabPanel> tabPanel_;
    std::array<LogTab, 3> tabs_;
    std::int64_t fileSizeCap_ = DailyLogFile::DefaultSizeCap;
    // Where the window was placed: a place the screen forced is not kept
    // unless the user moves the window.
    SecondaryWindow::AccompanyingPlacement placement_;
};
