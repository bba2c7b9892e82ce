#pragma once

#include <QString>
#include <QStringList>

// The desktop folders the user picked for mounts of the desktop engine's
// storage. The engine takes a mount only under an allowed root (so that a
// peer's script cannot mount an arbitrary folder); a folder picked here
// becomes one, is kept in the preference "StorageMountRoots" (one folder a
// line) and is allowed again at every start before the engine's drivers
// start.
namespace StorageMountRoots {

inline QString const PrefKey = QStringLiteral("StorageMountRoots");

// The folders kept in the preferences.
QStringList Kept();
// Allows the folder in the engine and keeps it (the preferences file is
// written at once). False for a folder that cannot be kept (not absolute,
// or with a line break in its name).
bool Allow(QString const& folder);
// Takes the folder back from the engine and the preferences.
void Forget(QString const& folder);
// Allows every kept folder in the engine.
void AllowKept();

} // namespace StorageMountRoots
