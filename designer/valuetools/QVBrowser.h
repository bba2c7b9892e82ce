#pragma once

#include "ravik/core/Event.h"
#include "ravik/ui/DesktopListBox.h"

#include <QString>

// The data browser: a list that shows one folder (map) of the engine's
// global value tree. In the home tree (a path beginning with ":home") it
// lists sub-folders as expandable rows, and stored events, messages, macros
// and texts as items; elsewhere (a driver's folder of a device, say) only
// events, messages and macros. Each row's tag is the entry's full path: the
// listed folder's path, "." and the key.
//
// The browser handles the list's DoublePressed (moving into the selected
// folder, then raising DirectoryChanged) and RowExpanded (listing a folder
// beneath its row) itself. Hosts call Init to show a folder, follow
// DirectoryChanged with their location popup, read the selected row's tag,
// and call Cmd_DeleteFolder from their "Delete Folder" entry, then Init with
// the parent path.
//
// Listing never changes the tree. An entry whose key does not survive the
// path format is listed, but the browser neither opens nor deletes it, since
// its tag names another element.
class QVBrowser : public ravik::DesktopListBox {
public:
    QVBrowser();

    virtual void Event_DoublePressed();
    virtual void Event_RowExpanded(int row);
    // Shows the folder at the path, in a list emptied first.
    virtual void Init(QString const& path);
    // Erases the selected row's entry from the global tree and writes the
    // home data; a failed write is shown. The list stays as it is.
    virtual void Cmd_DeleteFolder();

    // The browser moved into the folder at the path.
    ravik::Event<void(QString const& path)> DirectoryChanged;

private:
    void BoxData_Show(QString const& path, bool clear);
    // False, after saying so, for a row whose tag names another element.
    bool actsOn(int row) const;

    QString openPath;
};
