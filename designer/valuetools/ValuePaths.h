#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace qv2core::RI20 {
class Value;
}

// The ":" paths by which the value tools name elements of a value tree, and
// reading elements without changing the tree. After the ":" map keys are
// joined by "." and an element of an array or list is "[n]" with no "."
// before it (":cfg.items[3].name"); keys go in as they stand.
//
// The binding's own subscript read adds a key that a map lacks, so looking
// at a tree with it would grow the tree. Everything here only reads.
namespace ValuePaths {

// Whether a key survives the path format: a key with ".", "[" or "]", one
// that begins with ":" and the empty key would name another element.
bool keyFitsPath(QString const& key);

// The path of a map's child: the parent's path, "." and the key; directly
// below ":" the "." is left out.
QString childPath(QString const& parentPath, QString const& key);
// The path of an array's or list's element: the parent's path and "[n]".
QString indexPath(QString const& parentPath, std::int64_t index);

// The element that the path names, read from `from`: `from` itself for ":"
// (and the empty path); nullptr when the path names nothing. Nothing is
// added to the tree.
std::shared_ptr<qv2core::RI20::Value> lookUp(std::shared_ptr<qv2core::RI20::Value> const& from, QString const& path);

// A map's child by its exact key, or an array's or list's element by its
// index; nullptr when there is none. The key is never read as a path. A
// child whose key the binding cannot name (the empty key, one that begins
// with ":") comes as a copy for looking at: changing it changes nothing.
std::shared_ptr<qv2core::RI20::Value> childOf(std::shared_ptr<qv2core::RI20::Value> const& container, QString const& key);
std::shared_ptr<qv2core::RI20::Value> elementOf(std::shared_ptr<qv2core::RI20::Value> const& container,
                                                std::int64_t index);

} // namespace ValuePaths
