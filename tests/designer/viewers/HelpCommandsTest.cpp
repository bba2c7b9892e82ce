/*
 * Runs the help commands against an installed preference store and reads title, address and
 * visibility back from the implicit help window, first without a help site and then with one on
 * loopback.
 */
#include "designer/viewers/HelpCommands.h"

#include "designer/viewers/winHTML.h"
#include "tests/designer/dialogs/DialogTestSupport.h"
#include "tests/support/FreePort.h"
#include "tests/support/qt/QtTest.h"

#include <functional>

using ravik::DesktopWindow;

class HelpCommandsTest : public qvtest::QtTest {
protected:
    InstalledPrefs prefs;
};

TEST_F(HelpCommandsTest, OpenTheHelpWindowOnTheirPages)
{
    Globals::Cmd_HelpHomepage();
    EXPECT_TRUE(DesktopWindow::Implicit<winHTML>()->Address().isEmpty()); // no site is built in

    // A site on loopback where nothing listens: the pages load nowhere else.
    QString const site = QStringLiteral("https://127.0.0.1:%1/").arg(qvtest::freeLoopbackPort());
    // Set only now, since the check above needs a store without a site.
    prefs.store->SetString("HelpSite", site);
    struct Case {
        std::function<void()> command;
        char const* title;
        char const* page;
    };
    // The page is appended to the site unchanged, so the site must end in a slash; the homepage's
    // empty page leaves the bare site.
    Case const cases[] = {
        {Globals::Cmd_HelpDocumentation, "Quorvel Help", "?page_id=578"},
        {Globals::Cmd_HelpHomepage, "Quorvel", ""},
        {Globals::Cmd_HelpQuickReference, "Quorvel Quick Reference", "?page_id=411"},
    };
    for (Case const& c : cases) {
        c.command();
        auto window = DesktopWindow::Implicit<winHTML>();
        EXPECT_EQ(window->Title(), c.title);
        EXPECT_EQ(window->Address(), site + QLatin1String(c.page));
        EXPECT_TRUE(window->Visible());
    }
}
