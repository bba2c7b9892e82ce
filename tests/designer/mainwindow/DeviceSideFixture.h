#pragma once

#include "designer/app/AppGlobals.h"
#include "designer/catalogue/DriverCatalogue.h"
#include "designer/core/Globals.h"
#include "designer/shell/AppConnections.h"
#include "engine/host/RI20Classes.h"
#include "engine/system/System.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/designer/dialogs/DialogTestSupport.h"
#include "tests/support/TestEngine.h"
#include "tests/support/qt/QtTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <initializer_list>
#include <string>

// The device side of the main window over an engine in this process: the
// local device is "home_desktop", the device mirror "dev" starts empty,
// sends are captured, preferences live in memory and the driver catalogue
// is empty (every type shows the placeholder icon).
class DeviceSideTest : public qvtest::QtTest {
protected:
    DeviceSideTest()
    {
        connectApplication();
        qv2core::PNewValue& sys = *qv2core::System::sys;
        sys["cfg"]["project"] = std::string("home");
        sys["cfg"]["device"] = std::string("desktop");
        sys["cfg"]["user"] = std::string("anna");
        Globals::qvGlobals = RI20::GlobalData();
        Globals::qvSys = root;
        Globals::qvGlobals->Subscript(rvk::Variant(":home.smsg"), RI20::RestoreSmsg());
        Globals::dictDriverStruct = std::make_shared<Globals::DriverCatalogue>();
        firmwareImage("2.0.5");
        Globals::folderOS = std::make_shared<ravik::FolderItem>(osFolder.path());
    }
    ~DeviceSideTest() override
    {
        Globals::folderOS.reset();
        Globals::dictDriverStruct.reset();
        Globals::qvSys.reset();
        Globals::qvGlobals.reset();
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
    // A remote device as a scan leaves it.
    static void scanned(std::string const& project, std::string const& device, std::string const& env,
                        std::string const& version = "2.0.5")
    {
        std::string const key = project + "_" + device;
        mirror(key, {"drv", "sys", "cfg", "project"}, project);
        mirror(key, {"drv", "sys", "cfg", "device"}, device);
        mirror(key, {"drv", "sys", "cfg", "user"}, std::string("anna"));
        mirror(key, {"drv", "sys", "env"}, env);
        mirror(key, {"drv", "sys", "version"}, version);
    }
    // A driver entry of a remote device's mirror as its configuration reply
    // leaves it.
    static void mirroredDriver(std::string const& key, std::string const& name, long long typeId, bool startEnabled,
                               bool enabled)
    {
        mirror(key, {"drv", name.c_str(), "driverID"}, typeId);
        mirror(key, {"drv", name.c_str(), "cfg", "startEnabled"}, startEnabled);
        mirror(key, {"drv", name.c_str(), "var", "enabled"}, enabled);
    }

    // The firmware image the application carries, with its version tag.
    void firmwareImage(QByteArray const& version)
    {
        QDir(osFolder.path()).mkpath(QStringLiteral("Devices/std"));
        QFile image(osFolder.filePath(QStringLiteral("Devices/std/firmware.bin")));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(QByteArray("\x01\x02header Xy*_&;") + version + QByteArray(8, '\0') + QByteArray("tail"));
    }

    // The engine library entered with the application's host before the
    // engine starts, so that maps convert to the framework's dictionaries.
    struct EnteredHost {
        EnteredHost() { enterEnginePluginOnce(); }
    };

    QTemporaryDir osFolder;
    EnteredHost enteredHost;
    qvtest::TestEngine engine;
    InstalledPrefs prefs;
    std::shared_ptr<CapturingRoot> root = std::make_shared<CapturingRoot>();
};
