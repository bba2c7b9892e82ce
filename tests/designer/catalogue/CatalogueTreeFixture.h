#pragma once

#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "engine/script/Macro2.h"
#include "engine/system/System.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "tests/support/HostEngine.h"
#include "tests/support/qt/QtTest.h"

#include <QStringList>

#include <memory>
#include <string>

// The texts of a menu's items, in order.
inline QStringList catalogueMenuTexts(std::shared_ptr<ravik::DesktopMenuItem> const& menu)
{
    QStringList texts;
    for (int i = 0; i < menu->Count(); ++i)
        texts << menu->MenuAt(i)->Text();
    return texts;
}

// The Qt application exists before the host of the engine fixture.
struct CatalogueQtFirst {
    CatalogueQtFirst() { qvtest::qtApp(); }
};

// A test engine entered as the plug-in of the application's host, whose
// global tree the tests fill with the entries a scan would mirror.
class CatalogueTreeTest : public CatalogueQtFirst, public qvtest::HostEngineFixture<ravik::QtHost> {
protected:
    std::shared_ptr<qv2core::RI20::Value> tree = qv2core::RI20::GlobalData();

    static qv2core::PNewValue globals() { return qv2core::PNewValue(&qv2core::System::globalVals); }

    // Stores a value at the dotted path (":..." form) of the global tree.
    void put(std::string const& path, std::shared_ptr<qv2core::RI20::Value> const& value)
    {
        auto const dot = path.rfind('.');
        tree->Subscript(rvk::Variant(path.substr(0, dot)))->Subscript(rvk::Variant(path.substr(dot + 1)), value);
    }
    void put(std::string const& path, rvk::Variant const& plain)
    {
        put(path, std::make_shared<qv2core::RI20::Value>(plain));
    }

    // A function value with a native entry and the given parameter list.
    static std::shared_ptr<qv2core::RI20::Value> function(std::string const& params)
    {
        return qv2core::RI20::Value::StaticFunction(reinterpret_cast<void const*>(&catalogueNoEntry), params);
    }
    // A function as mirrored from another engine: without a native entry it
    // prints "extern(...)".
    static std::shared_ptr<qv2core::RI20::Value> mirroredFunction(std::string const& params)
    {
        auto data = std::make_shared<qv2core::RI20::FunctionData>();
        data->Params = params;
        return std::make_shared<qv2core::RI20::Value>(rvk::Variant(data));
    }
    // A macro whose parameter descriptor is `descriptor` ("(count,delay)");
    // an external one is a macro mirrored from another engine.
    static std::shared_ptr<qv2core::RI20::Value> macro(std::string const& descriptor, bool external = false)
    {
        auto made = std::make_shared<qv2core::RI20::Macro>();
        auto engineMacro = qv2core::RI20::gClassData<qv2core::Macro2>(made.get());
        engineMacro->descriptor = descriptor;
        engineMacro->isExtern = external;
        return made;
    }

private:
    static void catalogueNoEntry() {}
};
