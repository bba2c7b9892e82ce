#include "designer/app/CKeynoteDriver.h"

#include "designer/core/MessageHandler.h"
#include "engine/host/RavikFunc.h"
#include "engine/system/Driver.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Dialogs.h"

namespace {

// The published functions: member name, method, parameter list.
struct KeynoteFunction {
    char const* member;
    char const* method;
    char const* params;
};
KeynoteFunction const KeynoteFunctions[] = {
    {"launchKeynote", "Cmd_Launch", "avalue"}, {"nextSlide", "Cmd_Next", ""},  {"prevSlide", "Cmd_Prev", ""},
    {"firstSlide", "Cmd_First", ""},          {"lastSlide", "Cmd_Last", ""},  {"quitKeynote", "Cmd_Quit", ""},
};

} // namespace

std::shared_ptr<rvk::TypeDescription const> CKeynoteDriver::describe() const
{
    static auto const type = [] {
        auto t = std::make_shared<rvk::TypeDescription>();
        t->name = "CKeynoteDriver";
        rvk::MethodDescription launch;
        launch.name = "Cmd_Launch";
        launch.parameterTypes = {"RI20.Value"};
        launch.returnType = "RI20.Value";
        launch.invoke = [](rvk::Object* self, std::vector<rvk::Variant> const& args) -> rvk::Variant {
            auto* driver = dynamic_cast<CKeynoteDriver*>(self);
            if (!driver)
                return {};
            auto val = args.empty() ? nullptr : args[0].ObjectValue<RI20::Value>();
            return rvk::Variant(driver->Cmd_Launch(val));
        };
        t->methods.push_back(launch);
        for (char const* name : {"Cmd_First", "Cmd_Quit", "Cmd_Next", "Cmd_Prev", "Cmd_Last"}) {
            rvk::MethodDescription none;
            none.name = name;
            none.invoke = [](rvk::Object*, std::vector<rvk::Variant> const&) { return rvk::Variant(); };
            t->methods.push_back(none);
        }
        return t;
    }();
    return type;
}

std::shared_ptr<RI20::Driver> CKeynoteDriver::getDriver()
{
    if (!driver)
        driver = std::make_shared<RI20::SuperDriver>();
    return driver;
}

RI20::SuperDriver& CKeynoteDriver::engineDriver()
{
    if (!driver)
        throw ravik::NilObjectException(QStringLiteral("The driver is not there yet"));
    return *driver;
}

void CKeynoteDriver::Init(std::shared_ptr<RI20::Driver> const& fromFile)
{
    if (fromFile) {
        driver = std::dynamic_pointer_cast<RI20::SuperDriver>(fromFile);
        if (!driver)
            throw ravik::IllegalCastException(QStringLiteral("The restored driver is no SuperDriver"));
    } else {
        auto path = std::make_shared<RI20::Value>();
        path->setText("kynote_file");
        engineDriver().Subscript(rvk::Variant(":cfg.filePath"), path);
    }
    // A driver's map is closed to new keys; it is opened while the
    // functions go in.
    auto self = shared_from_this();
    auto engine = RI20::gClassData<qv2core::Driver>(&engineDriver());
    if (!engine)
        throw ravik::NilObjectException(QStringLiteral("The driver has no engine driver"));
    qv2core::Register& own = *engine;
    bool const closed = own.isClosed();
    own.setClosed(false);
    // The driver's keys are views: the member names are literals.
    // The functions hold the driver weakly: they live in its own engine
    // driver, which the driver holds.
    for (KeynoteFunction const& f : KeynoteFunctions) {
        qv2core::PNewValue function = RI20::Value::ObjFunction(self, f.method, f.params)->value();
        if (auto* method = dynamic_cast<qv2core::RavikFunc*>(function.Indirect(false).data.exec))
            method->holdCallerWeakly();
        engine->member(f.member) = function;
    }
    own.setClosed(closed);
}

std::shared_ptr<RI20::Value> CKeynoteDriver::Enable(bool fromPlugin)
{
    return fromPlugin ? RI20::Value::OK() : engineDriver().Enable();
}

std::shared_ptr<RI20::Value> CKeynoteDriver::Disable(bool fromPlugin)
{
    return fromPlugin ? RI20::Value::OK() : engineDriver().Disable();
}

std::shared_ptr<RI20::Value> CKeynoteDriver::Update(bool fromPlugin)
{
    return fromPlugin ? RI20::Value::OK() : engineDriver().Update();
}

std::shared_ptr<RI20::Value> CKeynoteDriver::Cmd_Launch(std::shared_ptr<RI20::Value> const& val)
{
    std::shared_ptr<RI20::Value> arg = val ? val->Subscript(rvk::Variant("avalue")) : nullptr;
    ravik::MessageBox(QStringLiteral("Hello ") + QString::fromStdString(arg ? arg->toText() : std::string()));
    return RI20::Value::OK();
}
