#pragma once

#include <optional>
#include <string>

namespace qv2core {

// The canonical form of an existing path, as realpath gives it: absolute,
// every symbolic link resolved, no "." or ".." segment. A path already in
// that form (the usual save and mount folders) is confirmed by one walk of
// the kernel that refuses any link on the way, in place of one readlink per
// segment; any other path goes through realpath.
std::optional<std::string> canonicalPath(std::string const& path);

} // namespace qv2core
