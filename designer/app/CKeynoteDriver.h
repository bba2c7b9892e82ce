#pragma once

#include "designer/core/MessageHandler.h"
#include "engine/host/RavikDriver.h"
#include "ravik/rvk/Object.h"

#include <memory>

// The engine driver written in the application: meant to remote-control a
// presentation program from scripts. Only its launch function does
// something (a greeting box); the slide and quit functions do nothing.
// Scripts reach them as drv.<name>.launchKeynote(...) and so on.
class CKeynoteDriver : public rvk::Object, public RI20::DriverInterface {
public:
    std::string className() const override { return "CKeynoteDriver"; }
    std::shared_ptr<rvk::TypeDescription const> describe() const override;

    std::shared_ptr<RI20::Driver> getDriver() override;
    void Init(std::shared_ptr<RI20::Driver> const& fromFile) override;
    std::string Name() override { return "Keynote"; }
    std::shared_ptr<RI20::Value> Enable(bool fromPlugin) override;
    std::shared_ptr<RI20::Value> Disable(bool fromPlugin) override;
    std::shared_ptr<RI20::Value> Update(bool fromPlugin) override;

    std::shared_ptr<RI20::Value> Cmd_Launch(std::shared_ptr<RI20::Value> const& val);
    void Cmd_First() {}
    void Cmd_Quit() {}
    void Cmd_Next() {}
    void Cmd_Prev() {}
    void Cmd_Last() {}

    // The engine driver this object drives; none until getDriver or Init.
    std::shared_ptr<RI20::SuperDriver> driver;

private:
    // The engine driver, or the framework's nil-object exception.
    RI20::SuperDriver& engineDriver();
};
