#pragma once

#include <QString>

#include <memory>

namespace ravik {
class FolderItem;
}

// Where each script editor of the application keeps the recovery files of
// its documents: a folder of its own, "Recovery/<host>" in the application's
// data folder, named after the control that hosts the editor. Hosts set it
// as the editor's TempFolder before the editor opens, so that edits not yet
// stored come back after a crash.
namespace EditorRecoveryFolder {

// The folder of the editor of that host, made when missing; none while the
// application has no data folder, or when the folder cannot be made (which
// is logged): the editor then keeps no recovery files.
std::shared_ptr<ravik::FolderItem> of(QString const& host);

} // namespace EditorRecoveryFolder
