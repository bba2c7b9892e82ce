#pragma once

// The application started offline in the test's home with its settings
// pointing at the designer service on loopback; the service and its
// settings are in place before the start, so the start-up check asks it.

#include "designer/app/AppSettings.h"
#include "designer/core/Globals.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/panes/ControlsFollower.h"
#include "designer/shell/App.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/designer/cloud/CloudTestSupport.h"

class StartedWithService : public qvtest::QtTest {
protected:
    StartedWithService() : savedFollow(ControlsFollower::PeriodMs)
    {
        enterEnginePluginOnce();
        AppSettings::networkAtStart = false;
        ControlsFollower::PeriodMs = 0;
    }
    ~StartedWithService() override
    {
        if (app)
            app->Cmd_Close();
        app.reset();
        Globals::qvSys.reset();
        Globals::Prefs.reset();
        ControlsFollower::PeriodMs = savedFollow;
    }

    // The open main window, or nullptr.
    static std::shared_ptr<winQVDesigner> openMain()
    {
        for (auto const& window : ravik::DesktopWindow::Windows())
            if (auto main = std::dynamic_pointer_cast<winQVDesigner>(window); main && !main->IsClosed())
                return main;
        return nullptr;
    }

    static QString programFolder() { return ravik::SpecialFolder::ApplicationData()->Child("Quorvel2")->NativePath(); }

    // Starts the service with these replies and points the program at it.
    void serve(QJsonObject const& designerReply, QJsonObject const& osReply, std::vector<std::string> extra = {})
    {
        service = std::make_unique<cloudtest::DesignerService>(designerReply, osReply, std::move(extra));
        service->pointAt(programFolder());
    }
    bool start()
    {
        app = std::make_unique<App>();
        return app->Cmd_Open();
    }

    int savedFollow;
    std::unique_ptr<cloudtest::DesignerService> service;
    std::unique_ptr<App> app;
};
