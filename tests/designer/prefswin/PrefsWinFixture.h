#pragma once

#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/prefs/CiPrefs.h"
#include "ravik/core/FolderItem.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QDir>

// A store on a preferences file in the test's home, made the application's
// store; restart() makes a new store that reads the same file, as the next
// start of the program does.
class PrefsWinTest : public qvtest::QtTest {
protected:
    PrefsWinTest()
    {
        Globals_lib::progName = QStringLiteral("Quorvel2");
        Globals_lib::progVersion = QStringLiteral("2.0.0");
        restart(false);
    }
    ~PrefsWinTest() override
    {
        // The windows close (and write) while the store still exists.
        qvtest::closeAllWindows();
        Globals::Prefs.reset();
    }

    // A new store for the same file; with the application's own description
    // unless told otherwise.
    CiPrefs& restart(bool applicationDescription = true)
    {
        prefs = std::make_shared<CiPrefs>(std::make_shared<ravik::FolderItem>(path()), false, QString());
        if (applicationDescription)
            registerApplicationPreferences(*prefs);
        EXPECT_TRUE(prefs->Run());
        Globals::Prefs = prefs;
        return *prefs;
    }

    // Renders a window into the "prefs" folder of the screenshots.
    static void screenshotPrefs(QWidget* widget, QString const& name)
    {
        QDir().mkpath(qvtest::screenshotFolder() + QStringLiteral("/prefs"));
        qvtest::screenshot(widget, QStringLiteral("prefs/") + name);
    }

    QString path() const { return home.file(QStringLiteral("Quorvel2.prefs")); }
    QByteArray fileText() const { return qvtest::readFile(path()); }

    std::shared_ptr<CiPrefs> prefs;
};
