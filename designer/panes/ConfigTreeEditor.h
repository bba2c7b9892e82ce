#pragma once

#include <QString>

#include <memory>

namespace qv2core::RI20 {
class Value;
}
namespace ravik {
class DesktopUIControl;
}

// What the configuration pane asks of each of its two value tree editors:
// show a path of the engine's global tree, let go of it, and hand back the
// element it works on, with an edit still open in a cell written into the
// tree first. The value tree editor (RI20ValueEdit) takes this place; until
// it does, newConfigTreeEditor gives a read-only list of the element's
// first level.
class ConfigTreeEditor {
public:
    virtual ~ConfigTreeEditor() = default;

    // The control the pane places.
    virtual std::shared_ptr<ravik::DesktopUIControl> control() const = 0;
    // Shows the element at the path of the global tree (":" is put in front
    // when missing); edits change that tree in place.
    virtual void Init(QString const& rootPath) = 0;
    // Empty, holding no tree.
    virtual void Reset() = 0;
    // The path with its ":"; empty after Reset.
    virtual QString rootPath() const = 0;
    // The element at rootPath, after any open edit was committed; nullptr
    // while the editor holds no tree.
    virtual std::shared_ptr<qv2core::RI20::Value> edited() = 0;
};

// The editor the configuration pane places; the one point to change when
// the value tree editor comes.
std::unique_ptr<ConfigTreeEditor> newConfigTreeEditor();
