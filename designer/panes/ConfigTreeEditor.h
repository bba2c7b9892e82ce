#pragma once

#include <QString>

#include <memory>

class RI20ValueEdit;

namespace qv2core::RI20 {
class Value;
}

// One of the configuration pane's two value tree editors (RI20ValueEdit),
// on the engine's global tree and transparent: it shows a path of that
// tree, lets go of it, and hands back the element it works on with an edit
// still open in a cell written into the tree first.
class ConfigTreeEditor {
public:
    ConfigTreeEditor();
    ~ConfigTreeEditor();

    // The editor itself, the control the pane places.
    std::shared_ptr<RI20ValueEdit> const& control() const { return editor_; }
    // Shows the element at the path of the global tree (":" is put in front
    // when missing); edits change that tree in place.
    void Init(QString const& rootPath);
    // Empty, holding no tree.
    void Reset();
    // The path with its ":"; empty after Reset.
    QString rootPath() const;
    // The element at rootPath, after a cell still open and the code editor
    // over a value were stored; nullptr while the editor holds no tree, or
    // a script typed into the code editor does not compile (its errors are
    // listed there).
    std::shared_ptr<qv2core::RI20::Value> edited();
    // Stores what the code editor holds (see RI20ValueEdit); false for a
    // script that does not compile.
    bool storeTypedCode();
    // The path of the value with code typed but not stored; empty for none.
    QString unstoredCodePath() const;

private:
    std::shared_ptr<RI20ValueEdit> editor_;
};
