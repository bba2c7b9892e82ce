// Loads a driver folder of the save folder whose files are arbitrary bytes:
// its configuration "cfg.dat" (class UID and settings) and one macro file
// "m.bin", through the loader the engine runs at start-up. Damaged files
// must be refused, set aside or installed without code, never crash the
// engine or make it take what they merely announce.
//
// Input: two bytes n (little-endian), then n bytes of "cfg.dat" (fewer when
// the input ends first); the rest is "m.bin".
#include "engine/system/Driver.h"
#include "engine/system/RegisterLib.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DirHelper.h"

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
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-stored-state-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    saveFolder = pattern;
    System::savePath = saveFolder.string();
    System::dh = DirHelper::Create(saveFolder.string());
    System::canSave = true;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(saveFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::size_t cfgSize = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    std::string_view input(reinterpret_cast<char const*>(data + 2), size - 2);

    // Every input starts from a save folder with just this driver folder.
    std::error_code ignored;
    for (auto const& entry : std::filesystem::directory_iterator(saveFolder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    std::filesystem::path folder = saveFolder / "f.drv";
    std::filesystem::create_directory(folder);
    writeFile(folder / "cfg.dat", input.substr(0, cfgSize));
    writeFile(folder / "m.bin", input.substr(cfgSize));

    std::shared_ptr<Driver> driver = Driver::loadFromFile("f.drv", 0);
    if (driver)
        driver->getName();
    return 0;
}
