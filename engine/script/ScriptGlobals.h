#pragma once

#include "engine/value/DirHelper.h"
#include "engine/value/PNewValue.h"

#include <random>
#include <string>

namespace qv2core {

// What every script of the engine shares. The system sets it up and names
// the same objects (System::globalVals, generator, savePath, dh); it lives
// here, below the system, because the machine and the script libraries read
// it directly, the global namespace at the start of every run.
struct ScriptGlobals {
    // The global namespace every script sees as its root names.
    static inline PNewValue globalVals{V_MAP};
    // The scripts' random numbers (lib.math.random); seeded once from the
    // operating system.
    static inline std::mt19937_64 generator{std::random_device{}()};
    // The save folder; empty until a host chooses one.
    static inline std::string savePath;
    // A helper on the save folder.
    static inline DirHelper saveFolder;
};

} // namespace qv2core
