// Resolves script paths of the storage driver against a fixed tree that holds
// links inside, out of and around its mounts, and the engine's own state in
// the save folder with links to it. Whatever the path and the current
// folder, a path the resolver accepts must lead to a place under its mount's
// folder once every link on the way is followed, and never into the engine's
// own state (nor, for an entry acted on itself, to the save folder).
//
// Input: the current folder text, a newline, then the script path (the whole
// input is the path when there is no newline).
#include "engine/system/Storage.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

using namespace qv2core;

namespace {

namespace fs = std::filesystem;

fs::path base;
std::shared_ptr<Storage> storage;

std::string real(std::string const& path)
{
    std::error_code error;
    fs::path result = fs::canonical(path, error);
    return error ? std::string() : result.string();
}

bool under(std::string const& root, std::string const& path)
{
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// Whether `host`, with links followed as far as it exists, stays under
// `root`; its part that does not exist yet must not climb.
bool staysUnder(std::string const& root, fs::path host)
{
    fs::path missing;
    std::error_code error;
    while (!fs::exists(fs::symlink_status(host, error)) && host.has_relative_path()) {
        missing = host.filename() / missing;
        host = host.parent_path();
    }
    for (fs::path const& part : missing)
        if (part == ".." || part == ".")
            return false;
    std::string existing = real(host.string());
    if (existing.empty()) // an existing entry that cannot be resolved: a dangling link
        return false;
    return under(root, existing);
}

// Whether `host` (links followed as far as it exists; with `leaf` false the
// last entry is taken as itself) is or lies in the engine's own state in the
// save folder, or, as an entry acted on itself, holds the save folder.
bool touchesEngineState(fs::path host, bool leaf)
{
    fs::path missing;
    if (!leaf && host.has_filename()) {
        missing = host.filename();
        host = host.parent_path();
    }
    std::error_code error;
    while (!fs::exists(fs::symlink_status(host, error)) && host.has_relative_path()) {
        missing = host.filename() / missing;
        host = host.parent_path();
    }
    std::string existing = real(host.string());
    if (existing.empty())
        return false;
    std::string save = real(System::savePath);
    fs::path whole = (fs::path(existing) / missing).lexically_normal();
    if (!leaf && under(whole.string(), save))
        return true;
    fs::path inside = whole.lexically_relative(save);
    return !inside.empty() && *inside.begin() != ".." && *inside.begin() != "." &&
           System::isOwnStateName(inside.begin()->string());
}

void check(std::string const& mountFolder, Storage::Resolved const& resolved, Storage::Leaf leaf)
{
    std::string root = real(mountFolder);
    fs::path host(resolved.hostPath);
    bool ok = false;
    if (leaf == Storage::Leaf::Follow) {
        ok = staysUnder(root, host);
    } else {
        // The entry itself is acted on: its folder must stay under the
        // mount, and the entry must be a plain name in it.
        std::string name = host.filename().string();
        ok = host.string() == root ||
             (name != "." && name != ".." && !name.empty() && staysUnder(root, host.parent_path()));
    }
    if (!ok) {
        std::cerr << "escaped: " << resolved.scriptPath << " -> " << resolved.hostPath << '\n';
        std::abort();
    }
    if (touchesEngineState(host, leaf == Storage::Leaf::Follow)) {
        std::cerr << "engine state: " << resolved.scriptPath << " -> " << resolved.hostPath << '\n';
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    debugLog.store(false);
    std::string pattern = (fs::temp_directory_path() / "qv-storage-paths-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    base = pattern;
    fs::path save = base / "save";
    fs::path outside = base / "outside";
    fs::create_directories(save / "sub" / "deep");
    fs::create_directories(outside / "dir");
    std::ofstream(save / "file") << "x";
    std::ofstream(save / "sub" / "file") << "x";
    std::ofstream(outside / "secret") << "x";
    fs::create_directory_symlink(save / "sub", save / "in");
    fs::create_directory_symlink(outside, save / "out");
    fs::create_directory_symlink("../../outside", save / "sub" / "rel");
    fs::create_directory_symlink("..", save / "sub" / "deep" / "up");
    fs::create_directory_symlink(save, save / "sub" / "self");
    fs::create_symlink(outside / "secret", save / "outfile");
    fs::create_symlink(base / "gone", save / "dangling");
    fs::create_symlink(save / "loop", save / "loop");
    // The engine's own state, and links that lead to it from inside a mount.
    fs::create_directories(save / "lamp.drv");
    std::ofstream(save / "lamp.drv" / "cfg.dat") << "x";
    std::ofstream(save / "sys.key") << "x";
    std::ofstream(save / "data.dat") << "x";
    fs::create_directories(save / "user");
    fs::create_symlink("../sys.key", save / "user" / "keylink");
    fs::create_directory_symlink("../lamp.drv", save / "user" / "drvlink");
    System::savePath = save.string();

    storage = std::make_shared<Storage>();
    storage->init(nullptr);
    storage->enable();
    PNewValue params(V_MAP);
    params["mount"] = "m";
    params["path"] = (save / "sub").string();
    params["save"] = false;
    if (storage->registerMount(params) != Error::OK)
        std::abort();
    std::atexit([] {
        storage.reset();
        std::error_code ignored;
        fs::remove_all(base, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    std::string_view input(reinterpret_cast<char const*>(data), size);
    std::size_t newline = input.find('\n');
    std::string current = newline == std::string_view::npos ? "/" : std::string(input.substr(0, newline));
    std::string path(newline == std::string_view::npos ? input : input.substr(newline + 1));
    (*storage)["var"]["currentDir"] = current;
    for (Storage::Leaf leaf : {Storage::Leaf::Follow, Storage::Leaf::Entry}) {
        Storage::Resolved resolved = storage->resolve(path, leaf);
        if (!resolved.ok())
            continue;
        std::string folder = resolved.mount == "qv" ? System::savePath : (base / "save" / "sub").string();
        if (resolved.mount != "qv" && resolved.mount != "m")
            std::abort();
        check(folder, resolved, leaf);
    }
    return 0;
}
