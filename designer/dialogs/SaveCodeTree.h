#pragma once

#include <QString>

#include <vector>

// What the save-code dialog needs of the engine's value tree. Paths begin
// with ":" and name values by dot-separated keys (":home.evt.garden").
class SaveCodeTree {
public:
    struct Entry {
        QString key;
        bool isFolder = false;
    };

    virtual ~SaveCodeTree() = default;

    // The entries stored directly under the folder at path, in tree order;
    // none when path is no folder.
    virtual std::vector<Entry> entries(QString const& path) const = 0;
    // Makes an empty folder at path, with the folders on the way.
    virtual void makeFolder(QString const& path) = 0;
    // Writes the home part of the tree to the engine's save folder.
    virtual void saveHome() = 0;
};
