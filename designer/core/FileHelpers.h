#pragma once

#include "ravik/core/FolderItem.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Whole files between disk and memory, backups, and removal of trees.
// Written files replace their old versions only once complete. Failures other
// than a cancelled dialog or a missing file to read raise the framework's
// exceptions to the caller.
namespace Globals {

using FolderItemPtr = std::shared_ptr<ravik::FolderItem>;

// The whole content as bytes; empty for an absent or missing file.
QByteArray Read_BS(FolderItemPtr const& file);
// Asks for a file to open; empty on cancel.
QByteArray Read_BS_OpenDLOG(QString const& filter);
// Asks where to save and writes the data there; false on cancel.
bool Write_BS_SaveAsDLOG(QString const& filter, QString const& suggestedName, QByteArray const& data,
                         FolderItemPtr const& initialFolder);
// The text as a plain file name: every character but an ASCII letter, a
// digit, "-", "_" and "." becomes "-", and so does a leading "."; the
// empty text gives "-". Names that come from devices are made so before
// they name a file or a folder.
QString PlainFileName(QString const& text);
// Files a backup named A_B_... as A/B/A_B_... under the backups folder.
// False when the name does not give two plain folder names that stay inside
// the backups folder.
bool Write_BS_Save(QString const& backupFileName, QByteArray const& data);

// The whole content as UTF-8 text; empty for an absent or missing file.
QString Read_Text(FolderItemPtr const& file);
// Asks for one file (of any type: the filter is not applied); empty on cancel.
QString Read_Text_OpenDLOG(QString const& filter, FolderItemPtr const& initialFolder);
// Writes the text exactly as given, appending or replacing.
void Write_FileText(FolderItemPtr const& file, QString const& text, bool append);
// Asks where to save and writes the text there; false on cancel.
bool Write_Text_SaveAsDLOG(QString const& filter, QString const& suggestedName, QString const& text, bool append);

// Removes a file or a folder tree without following symbolic links. 0 when
// everything went or nothing existed, else the error number of the first
// failure; with continueOnError every other entry is still tried. A failure
// that is not an I/O error is shown in a message box and also answered with
// a number other than 0.
int FolderItem_Remove(FolderItemPtr const& item, bool continueOnError);

} // namespace Globals
