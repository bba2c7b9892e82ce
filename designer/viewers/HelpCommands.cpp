/*
 * Opens the help window for the three help commands. Each passes a title, a page id for a
 * configured help site and a page of the application's own, and showHelp chooses between the two
 * sources.
 */
#include "designer/viewers/HelpCommands.h"

#include "designer/core/Globals.h"
#include "designer/viewers/HelpSite.h"
#include "designer/viewers/winHTML.h"
#include "ravik/ui/DesktopWindow.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// A help site set in the preferences shows its page of that id; without
// one the application's own pages show, at that page.
void showHelp(QString const& title, QString const& pageId, char const* ownPage)
{
    QString address = Globals::Prefs ? Globals::Prefs->GetString(QStringLiteral("HelpSite"), QString()) : QString();
    auto window = ravik::DesktopWindow::Implicit<winHTML>();
    // A preference of nothing but spaces counts as unset. If the application's own page has no
    // address either, the window still opens and shows the problem text.
    if (address.trimmed().isEmpty()) {
        QString problem;
        address = HelpSite::PageAddress(QLatin1String(ownPage), &problem);
        if (address.isEmpty()) {
            window->InitProblem(title, problem);
            window->Show();
            return;
        }
    } else if (!pageId.isEmpty()) {
        QUrl url(address);
        QUrlQuery query(url);
        // The id is added to whatever query the configured address already has: "?lang=en" becomes
        // "?lang=en&page_id=411".
        query.addQueryItem(QStringLiteral("page_id"), pageId);
        url.setQuery(query);
        address = url.toString();
    }
    window->Init(title, address);
    window->Show();
}

} // namespace

namespace Globals {

void Cmd_HelpDocumentation()
{
    showHelp(QStringLiteral("Quorvel Help"), QStringLiteral("578"), HelpSite::StartPage);
}

void Cmd_HelpHomepage()
{
    // The empty id leaves a configured address exactly as it was entered.
    showHelp(QStringLiteral("Quorvel"), QString(), HelpSite::StartPage);
}

void Cmd_HelpQuickReference()
{
    showHelp(QStringLiteral("Quorvel Quick Reference"), QStringLiteral("411"), HelpSite::LanguagePage);
}

} // namespace Globals
