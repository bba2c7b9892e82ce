#pragma once

#include "tests/support/qt/QtPrinters.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

class QApplication;

namespace qvtest {

// The one QApplication of a test process, made on first use.
QApplication& qtApp();

// A private home for one test: HOME, XDG_DATA_HOME and XDG_CONFIG_HOME point
// into a fresh temporary folder and XDG_DOCUMENTS_DIR is cleared; everything
// is restored and removed when the object goes.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(TempHome const&) = delete;
    TempHome& operator=(TempHome const&) = delete;

    QString path() const { return dir_.path(); }
    QString file(QString const& name) const { return dir_.filePath(name); }

private:
    void set(char const* name, std::optional<QByteArray> value);

    QTemporaryDir dir_;
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

// Dialogs answer from a script for the object's lifetime (see ravik::Dialogs).
class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(ScriptedDialogs const&) = delete;
    ScriptedDialogs& operator=(ScriptedDialogs const&) = delete;
};

// Drags are recorded instead of run for the object's lifetime (see
// ravik::Drags).
class ScriptedDrags {
public:
    ScriptedDrags();
    ~ScriptedDrags();
    ScriptedDrags(ScriptedDrags const&) = delete;
    ScriptedDrags& operator=(ScriptedDrags const&) = delete;
};

// Closes every open window and lets the event loop release them.
void closeAllWindows();
// Runs what the event loop has pending, deferred deletions included.
void flushEvents();

// A fixture with the application object, a private home, scripted dialogs
// and drags, and secrets kept in memory instead of the user's credential
// store; the windows a test leaves open are closed after it.
class QtTest : public ::testing::Test {
protected:
    QtTest();
    ~QtTest() override;

    TempHome home;
    ScriptedDialogs dialogs;
    ScriptedDrags drags;
};

// Makes a file or folder unchangeable for the object's lifetime, so that
// removing it, or anything in a folder, fails: by clearing its write
// permission for an ordinary user, by the immutable flag for root. active()
// is false where neither works (the test should then skip).
class Unchangeable {
public:
    explicit Unchangeable(QString path);
    ~Unchangeable();
    Unchangeable(Unchangeable const&) = delete;
    Unchangeable& operator=(Unchangeable const&) = delete;

    bool active() const { return active_; }

private:
    QString path_;
    bool active_ = false;
    bool immutable_ = false;
    unsigned mode_ = 0;
};

// Writes bytes into a file, creating the folders on the way.
void writeFile(QString const& path, QByteArray const& bytes);
QByteArray readFile(QString const& path);

} // namespace qvtest
