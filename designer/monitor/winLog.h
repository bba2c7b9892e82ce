#pragma once

#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopWindow.h"

#include <QStringList>

// The log window, for now a single text of the engine (API), application,
// stream and serial log entries in arrival order. Every entry is kept with
// the passwords of user data calls masked.
class winLog : public ravik::DesktopWindow {
public:
    winLog();

    void Add_APILog(QString const& text);
    void Add_AppLog(QString const& text);
    void Add_SerialLog(QString const& text);
    void Add_SteamLog(QString const& stream, QString const& text);

    QStringList const& Entries() const { return entries_; }
    std::shared_ptr<ravik::DesktopTextArea> const& fldLog() const { return fldLog_; }

private:
    void add(QString const& entry);

    QStringList entries_;
    std::shared_ptr<ravik::DesktopTextArea> fldLog_;
};
