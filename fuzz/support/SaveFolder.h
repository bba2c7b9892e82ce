#pragma once

// A private save folder for targets that read or write engine files: made
// once, installed as the engine's save folder, removed when the run ends.

#include "engine/system/System.h"
#include "engine/value/DirHelper.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzsupport {

inline std::filesystem::path& saveFolder()
{
    static std::filesystem::path folder;
    return folder;
}

// Makes the folder (named after `prefix`) and makes it the save folder.
inline std::filesystem::path const& makeSaveFolder(char const* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    saveFolder() = pattern;
    qv2core::System::savePath = pattern;
    qv2core::System::dh = qv2core::DirHelper::Create(pattern);
    qv2core::System::canSave = true;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(saveFolder(), ignored);
    });
    return saveFolder();
}

// Removes everything in the save folder but the entry `keep`.
inline void emptySaveFolder(std::string const& keep = {})
{
    std::error_code ignored;
    for (auto const& entry : std::filesystem::directory_iterator(saveFolder(), ignored))
        if (keep.empty() || entry.path().filename() != keep)
            std::filesystem::remove_all(entry.path(), ignored);
}

} // namespace fuzzsupport
