#pragma once

#include <QString>

// The application's own help pages, the help window's site while the
// preferences name none. The pages are files installed with the program: the
// folder the environment variable QUORVEL_HELP_DIR names, when set (a program
// run from elsewhere, such as the tests), else the folder "help" beside the
// program (the build tree), else "share/quorvel-designer/help" beside its
// "bin" folder (an installed program). The site the window shows is put
// together in the
// application data folder, "Help": the installed pages, and the page of the
// drivers made from the driver catalogue (HelpDriversPage), so that it lies
// beside the pages that link to it.
namespace HelpSite {

inline constexpr char const* FolderVariable = "QUORVEL_HELP_DIR";
// The page each help command opens.
inline constexpr char const* StartPage = "index.html";
inline constexpr char const* LanguagePage = "language.html";
inline constexpr char const* LinkPage = "link.html";
inline constexpr char const* DriversPage = "drivers.html";

// The folder of the installed pages: the first of the places above that
// holds the start page; empty when none does.
QString InstalledFolder();

// Puts the site together (once a run; again when its folder went missing)
// and returns the local address of the page; empty, with the reason for a
// user in `problem`, when the pages are not installed or cannot be copied.
QString PageAddress(QString const& page, QString* problem);

} // namespace HelpSite
