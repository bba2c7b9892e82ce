#pragma once

namespace Globals {

// The help window on the documentation, home and quick-reference pages of
// the help site (the preference "HelpSite", empty by default).
void Cmd_HelpDocumentation();
void Cmd_HelpHomepage();
void Cmd_HelpQuickReference();

} // namespace Globals
