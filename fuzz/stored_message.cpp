// Loads a driver folder whose stored message "m.bms" is arbitrary bytes,
// then asks the driver for the message and sends it, as scripts do. A
// damaged file must leave the message installed by name only and the file
// as it was; nothing may crash, hang or take what the bytes merely announce.
#include "engine/assembly/RegisterLib.h"
#include "engine/system/Driver.h"
#include "engine/system/Message.h"
#include "engine/system/System.h"
#include "engine/value/DirHelper.h"
#include "engine/value/IOCon.h"
#include "fuzz/support/SaveFolder.h"

#include "tests/support/MachineReset.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

using namespace qv2core;

namespace {

class FuzzSystem : public System {
public:
    void initStdSystem() override {}
};

class FuzzDriver : public Driver {
public:
    std::string Idf() const override { return "fuzzdriver"; }
};

std::filesystem::path saveFolder;
std::shared_ptr<FuzzSystem> engine;
std::string configBytes;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerLib();
    IOObject::registerClass<FuzzDriver>(0xF0F0);
    std::cerr.setstate(std::ios::failbit);
    std::clog.setstate(std::ios::failbit);
    saveFolder = fuzzsupport::makeSaveFolder("qv-stored-message");
    engine = std::make_shared<FuzzSystem>();
    System::sys = engine;
    engine->init(nullptr);
    std::ostringstream config(std::ios::binary);
    {
        IOCon connection(config);
        connection.write(static_cast<std::uint32_t>(0xF0F0));
        PNewValue(V_MAP).toIOCon(connection);
    }
    configBytes = config.str();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::error_code ignored;
    std::filesystem::path folder = saveFolder / "f.drv";
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "cfg.dat", std::ios::binary) << configBytes;
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    std::ofstream(folder / "m.bms", std::ios::binary) << bytes;

    std::shared_ptr<Driver> driver = Driver::loadFromFile("f.drv", 0);
    if (!driver)
        std::abort(); // its configuration is sound
    engine->enterDriver("f", driver);
    PNewValue stored = (*driver)[":msg.m"];
    auto message = static_cast<std::shared_ptr<Message>>(stored);
    if (!message)
        std::abort(); // every listed file is installed
    PNewValue args(V_LIST);
    message->execute(false, PNewValue(), args);
    // Sending reads the file only: it stays as it was.
    std::ifstream after(folder / "m.bms", std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
    if (kept != bytes)
        std::abort();
    driver->setName(nullptr);
    System::globalVals["drv"].erase("f");
    qvtest::stopAllRuns();
    qvtest::forgetNotificationsAndResults();
    return 0;
}
