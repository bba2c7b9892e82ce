#pragma once

#include "designer/app/AppSettings.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/panes/ControlsFollower.h"
#include "designer/shell/App.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/support/qt/QtTest.h"

// A fixture with the application started offline in the test's private
// home, and shut down after the test. The Control page follows no device
// unless a test sets ControlsFollower::PeriodMs: its requests would come
// between the ones a test counts.
class StartedAppTest : public qvtest::QtTest {
protected:
    StartedAppTest()
    {
        enterEnginePluginOnce();
        AppSettings::networkAtStart = false;
        ControlsFollower::PeriodMs = 0;
        started = app.Cmd_Open();
    }
    ~StartedAppTest() override
    {
        app.Cmd_Close();
        Globals::qvSys.reset();
        Globals::Prefs.reset();
        ControlsFollower::PeriodMs = SavedFollowPeriodMs;
    }

    static inline int const SavedFollowPeriodMs = ControlsFollower::PeriodMs;

    App app;
    bool started = false;
};
