#pragma once

#include <QString>

namespace Globals {

// The key of the designer's own installer in a designer update's list.
inline QString const DesignerInstallerName = QStringLiteral("Quorvel_Zerivora2_Linux_amd64.deb");

// The start-up check: the designer update, then the device OS update.
void Init_Upgrade();
// Offers a newer designer in the upgrade window, modally; nothing when
// there is none.
void Cmd_DevUpdateDesigner();
// Offers a newer device OS in the upgrade window, modally; nothing when
// there is none.
void Cmd_DevNewOS();

} // namespace Globals
