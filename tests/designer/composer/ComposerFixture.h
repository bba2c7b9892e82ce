#pragma once

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/composer/winMessenger.h"
#include "designer/core/Globals.h"
#include "engine/host/RI20Classes.h"
#include "engine/script/Macro2.h"
#include "engine/system/System.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/Eventually.h"

#include <QStringList>

#include <initializer_list>
#include <memory>
#include <string>

// The application started offline, with the composer opened as the driver
// list's "Messenger" command opens it.
class ComposerTest : public StartedAppTest {
protected:
    ComposerTest() { started = started && standardDriversLoaded(); }
    ~ComposerTest() override
    {
        if (restarted)
            restarted->Cmd_Close();
    }

    // Closes the application and starts it again on the same folders, as
    // the user quitting and starting it does; true when it started.
    bool restartApp()
    {
        App& running = restarted ? *restarted : app;
        running.Cmd_Close();
        Globals::qvSys.reset();
        Globals::Prefs.reset();
        qvtest::flushEvents();
        restarted = std::make_unique<App>();
        return restarted->Cmd_Open() && standardDriversLoaded();
    }

    // The engine's standard drivers are loaded by a script that the pump
    // runs after the start: the tests use its "mqtt" as the local driver.
    static bool standardDriversLoaded()
    {
        return qvtest::eventually([] {
            qvtest::flushEvents();
            return Commands::KeysOf(Commands::TreeValue({"drv"})).contains("mqtt");
        });
    }

    // The composer prepared for the driver of the device and shown.
    std::shared_ptr<winMessenger> composer(QString const& device, QString const& driver)
    {
        auto window = ravik::DesktopWindow::Implicit<winMessenger>();
        window->Init_New(device, driver);
        window->Show();
        return window;
    }
    static QString local() { return Globals::deviceDefault(); }
    static QString localSetting(char const* name)
    {
        return Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", name}));
    }

    // Sets "dev.<key>" followed by the plain keys (made as needed). Each
    // step is a temporary: assigning to a value that refers into the tree
    // would overwrite the tree.
    template <class T>
    static void mirror(std::string const& key, std::initializer_list<char const*> path, T const& value)
    {
        put(qv2core::System::globalVals["dev"][key], path.begin(), path.end(), value);
    }
    template <class T>
    static void put(qv2core::PNewValue&& node, char const* const* step, char const* const* end, T const& value)
    {
        if (step == end)
            node = value;
        else
            put(node[std::string(*step)], step + 1, end, value);
    }
    // A device as a scan leaves it in the mirror, with drivers of its own.
    static void mirroredDevice(std::string const& user, std::string const& project, std::string const& device)
    {
        std::string const key = project + "_" + device;
        mirror(key, {"drv", "sys", "cfg", "user"}, user);
        mirror(key, {"drv", "sys", "cfg", "project"}, project);
        mirror(key, {"drv", "sys", "cfg", "device"}, device);
    }
    // A command of a mirrored driver, as a configuration reply leaves it: a
    // function whose parameter list is known, or a macro.
    static void mirroredCommand(std::string const& key, std::string const& driver, std::string const& name,
                                std::string const& params, bool asMacro = false)
    {
        std::shared_ptr<RI20::Value> value;
        if (asMacro) {
            auto made = std::make_shared<RI20::Macro>();
            auto engineMacro = RI20::gClassData<qv2core::Macro2>(made.get());
            engineMacro->descriptor = "(" + params + ")";
            engineMacro->isExtern = true;
            value = made;
        } else {
            auto data = std::make_shared<RI20::FunctionData>();
            data->Params = params;
            value = std::make_shared<RI20::Value>(rvk::Variant(data));
        }
        Globals::qvGlobals->Subscript(rvk::Variant(":dev." + key + ".drv." + driver))->Subscript(rvk::Variant(name), value);
    }

    // The seeded mirror: two users sharing the project "lab", and two
    // projects of anna that differ only in letter case; a driver name and a
    // parameter list that are not plain.
    void seedMirror()
    {
        mirroredDevice("anna", "lab", "esp1");
        mirroredDevice("ben", "lab", "esp2");
        mirroredDevice("anna", "LAB", "esp3");
        mirroredCommand("lab_esp1", "led", "blink", "count,delay");
        mirroredCommand("lab_esp1", "led", "toggle", "");
        // A parameter list that would carry script of its own into a call.
        mirroredCommand("lab_esp1", "led", "evil", "a);drv.sys.reset(");
        mirroredCommand("lab_esp1", "adc1", "sample", "channel", true);
        mirror("lab_esp1", {"drv", "adc1", "cfg", "pin"}, 34LL);
        mirror("lab_esp1", {"drv", "bad name", "cfg", "pin"}, 3LL);
        mirroredCommand("lab_esp2", "relay", "switchOn", "");
    }

    // The keys of a map of the value tree, walked by plain keys.
    static QStringList keysAt(QStringList const& keys) { return Commands::KeysOf(Commands::TreeValue(keys)); }
    // The text of the last message box, or "" when none was shown since
    // `since`.
    static QString shownSince(std::size_t since)
    {
        auto const& requests = ravik::Dialogs::Requests();
        return requests.size() > since ? requests.back().text : QString();
    }
    static std::size_t shownCount() { return ravik::Dialogs::Requests().size(); }

    // The application started again by restartApp.
    std::unique_ptr<App> restarted;
};
