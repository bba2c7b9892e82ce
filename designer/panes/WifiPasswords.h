#pragma once

#include <QString>

// The passwords the Wi-Fi pane last used, one per network name, kept in the
// credential store only. Their accounts carry a prefix of their own, so that
// a network named like another secret of the application (the map key, the
// engine's password) never reads or replaces that secret.
namespace WifiPasswords {

// The credential store account of the network's password.
QString Account(QString const& network);

// The password stored for the network; the empty text when none is. A
// password that older versions kept in the preferences file under the
// network's name is moved into the store on this first read and blanked in
// the file. Preferences of the application's own (its secrets, and what
// the preferences window describes) are never taken for such an entry.
QString Read(QString const& network);

// Stores the password for the network, replacing an earlier one.
void Write(QString const& network, QString const& password);

} // namespace WifiPasswords
