// Loads a driver folder of the save folder whose files are arbitrary bytes:
// its configuration "cfg.dat" (class UID and settings) and one macro file
// "m.bin", through the loader the engine runs at start-up. Damaged files
// must be refused, set aside or installed without code, never crash the
// engine or make it take what they merely announce.
//
// Input: two bytes n (little-endian), then n bytes of "cfg.dat" (fewer when
// the input ends first); the rest is "m.bin".
#include "engine/assembly/RegisterLib.h"
#include "engine/system/Driver.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DirHelper.h"
#include "fuzz/support/SaveFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

using namespace qv2core;

namespace {

std::filesystem::path saveFolder;

void writeFile(std::filesystem::path const& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerLib();
    debugLog.store(false);
    std::cerr.setstate(std::ios::failbit); // the loader's reports of damaged files
    std::clog.setstate(std::ios::failbit);
    saveFolder = fuzzsupport::makeSaveFolder("qv-stored-state");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::size_t cfgSize = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    std::string_view input(reinterpret_cast<char const*>(data + 2), size - 2);

    // Every input starts from a save folder with just this driver folder.
    fuzzsupport::emptySaveFolder();
    std::filesystem::path folder = saveFolder / "f.drv";
    std::filesystem::create_directory(folder);
    writeFile(folder / "cfg.dat", input.substr(0, cfgSize));
    writeFile(folder / "m.bin", input.substr(cfgSize));

    std::shared_ptr<Driver> driver = Driver::loadFromFile("f.drv", 0);
    if (driver)
        driver->getName();
    return 0;
}
