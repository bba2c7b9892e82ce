#pragma once

#include "designer/app/App.h"
#include "designer/app/AppSettings.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/support/qt/QtTest.h"

// A fixture with the application started offline in the test's private
// home, and shut down after the test.
class StartedAppTest : public qvtest::QtTest {
protected:
    StartedAppTest()
    {
        enterEnginePluginOnce();
        AppSettings::networkAtStart = false;
        started = app.Cmd_Open();
    }
    ~StartedAppTest() override
    {
        app.Cmd_Close();
        Globals::qvSys.reset();
        Globals::Prefs.reset();
    }

    App app;
    bool started = false;
};
