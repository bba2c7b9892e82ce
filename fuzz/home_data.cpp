// Reads a save folder's home data "data.dat" made of arbitrary bytes, as the
// engine does at start-up. A damaged file must be set aside whole (never
// deleted or half taken into "home"); a sound one becomes "home".
#include "engine/assembly/RegisterLib.h"
#include "engine/system/System.h"
#include "engine/value/DirHelper.h"
#include "fuzz/support/SaveFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

using namespace qv2core;

namespace {

class FuzzSystem : public System {
public:
    void initStdSystem() override {}
};

std::filesystem::path saveFolder;
std::shared_ptr<FuzzSystem> engine;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerLib();
    std::cerr.setstate(std::ios::failbit);
    std::clog.setstate(std::ios::failbit);
    saveFolder = fuzzsupport::makeSaveFolder("qv-home-data");
    engine = std::make_shared<FuzzSystem>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzsupport::emptySaveFolder();
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    std::ofstream(saveFolder / "data.dat", std::ios::binary) << bytes;

    System::globalVals = PNewValue(V_MAP);
    System::globalVals["home"] = 7;
    System::HomeRead read = engine->readHome();
    bool untouched = System::globalVals["home"].Type() != V_NONE && static_cast<int>(System::globalVals["home"]) == 7;
    if (read == System::HomeRead::Damaged) {
        std::ifstream aside(saveFolder / "data.dat.corrupt", std::ios::binary);
        std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
        if (kept != bytes || !untouched)
            std::abort();
    }
    System::globalVals = PNewValue(V_MAP);
    return 0;
}
