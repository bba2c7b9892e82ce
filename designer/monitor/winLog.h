#pragma once

#include "designer/mainwindow/SecondaryWindow.h"
#include "ravik/ui/DesktopTextArea.h"

#include <QStringList>

// The log window ("Log Manager"), for now a single text of the engine (API),
// application, stream and serial log entries in arrival order. Every entry
// is kept with the passwords of user data calls masked. It shows the
// application's menu bar (File > Close, Edit > Clear All), opens beside the
// main window at the place it was left, and clears the Tools > Log check
// mark when it closes.
class winLog : public SecondaryWindow {
public:
    winLog();

    static inline QString const WindowTitle = QStringLiteral("Log Manager");

    void Add_APILog(QString const& text);
    void Add_AppLog(QString const& text);
    void Add_SerialLog(QString const& text);
    void Add_SteamLog(QString const& stream, QString const& text);

    bool _FileClose_Action();
    bool _EditClearAll_Action();

    QStringList const& Entries() const { return entries_; }
    std::shared_ptr<ravik::DesktopTextArea> const& fldLog() const { return fldLog_; }

protected:
    // Beside the main window's right edge with their tops aligned, where
    // that fits on the main screen.
    QPoint DefaultPlace() const override;
    void Event_Closing() override;

private:
    void add(QString const& entry);

    QStringList entries_;
    std::shared_ptr<ravik::DesktopTextArea> fldLog_;
};
