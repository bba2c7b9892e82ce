#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace qv2core {

// The canonical form of an existing path, as realpath gives it: absolute,
// every symbolic link resolved, no "." or ".." segment. A path already in
// that form (the usual save and mount folders) is confirmed by one walk of
// the kernel that refuses any link on the way, in place of one readlink per
// segment; any other path goes through realpath.
std::optional<std::string> canonicalPath(std::string const& path);

// The same answer for `path` when `canonical` is a canonical form just
// obtained and `path`, written in that form, is a leading part of it: each
// segment of `path` is then one of `canonical`'s, none of them a link, so no
// walk is made. Otherwise as canonicalPath.
std::optional<std::string> canonicalPathWithin(std::string const& path, std::string const& canonical);

// The status of what `path` leads to when `path` is written in canonical
// form and the whole of it exists with no symbolic link on the way (the
// last segment included): the path is then its own canonical form, and each
// of its leading parts is too. Nothing otherwise, also where the kernel
// cannot tell.
std::optional<struct stat> linkFreeStatus(std::string const& path);

} // namespace qv2core
