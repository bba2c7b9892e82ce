// The help page window and its page viewer: pages and pictures from a
// local HTTPS service on loopback that the test authority vouches for, and
// local files. What the viewer fetches is read back from the service's log.

#include "designer/menus/MenuBars.h"
#include "designer/shell/AppConnections.h"
#include "designer/viewers/HelpCommands.h"
#include "designer/viewers/winHTML.h"
#include "engine/io/IOSocket.h"
#include "ravik/ui/DesktopMenuBar.h"
#include "tests/designer/dialogs/DialogTestSupport.h"
#include "tests/designer/viewers/ViewerTestSupport.h"
#include "tests/support/Eventually.h"
#include "tests/support/ServiceFake.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

using ravik::DesktopWindow;
using namespace viewertest;

namespace {

// Encodes a picture of one colour as PNG in memory. The buffer writes straight into data, so the
// bytes are complete once save returns.
QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

} // namespace

// Each test gets its own service over a fresh folder, and an index page that names more than the
// viewer may take: a style sheet, a script file, an inline script, a plain http picture and a
// local picture. Tests load a page through Init, wait with loaded(), then compare what the window
// shows with what the service logged.
class HelpWindowTest : public qvtest::QtTest {
protected:
    HelpWindowTest()
    {
        connectApplication();
        // The members exist before this body runs, so the service already has this folder as its
        // root; the files only have to be there before the first request.
        qvtest::writeFile(site.filePath(QStringLiteral("logo.png")), pngOf(QSize(40, 30), Qt::blue));
        qvtest::writeFile(site.filePath(QStringLiteral("map.png")), pngOf(QSize(60, 60), Qt::green));
        qvtest::writeFile(site.filePath(QStringLiteral("style.css")), "h1 { color: red; }");
        qvtest::writeFile(site.filePath(QStringLiteral("app.js")), "alert(1);");
        // Kept outside the service's root, so only a file address reaches it.
        qvtest::writeFile(local.filePath(QStringLiteral("local.png")), pngOf(QSize(20, 10), Qt::red));
        qvtest::writeFile(site.filePath(QStringLiteral("index.html")),
                          "<html><head><link rel=\"stylesheet\" href=\"style.css\">"
                          "<script src=\"app.js\"></script><script>document.write('SCRIPTED')</script></head>"
                          "<body><h1>Quorvel Help</h1><p>Welcome to the help pages.</p>"
                          "<img src=\"logo.png\"><img src=\"http://127.0.0.1:9/plain.png\">"
                          "<img src=\"" + QUrl::fromLocalFile(local.filePath(QStringLiteral("local.png"))).toEncoded()
                              + "\"></body></html>");
    }
    // Undoes the swap of the trust file even when a failed ASSERT leaves a test before its own
    // restore. The members are still alive here, so trusted can be read.
    ~HelpWindowTest() override { qv2core::IOSocket::setTrustFile(trusted); }

    // Takes the path without a leading slash, as the format supplies it: "index.html" appears in
    // the log as "/index.html".
    QString address(char const* path) const
    {
        return QStringLiteral("https://localhost:%1/%2").arg(service.port).arg(QLatin1String(path));
    }
    // The paths the service was asked for, in order.
    QStringList requested() const
    {
        // Built anew from the whole log at each call, so the list covers everything since the
        // test's service started, not just the latest load.
        QStringList paths;
        for (std::string const& entry : service.entries())
            paths.append(QString::fromStdString(qvtest::ServiceFake::field(entry, "path")));
        return paths;
    }
    static bool loaded(winHTML& window)
    {
        // Flushes events on each round so that queued work can go on while it polls. A refused or
        // failed load counts as loaded too, because only the end of loading is awaited; callers
        // check the text or the errors afterwards.
        return qvtest::eventually([&] {
            qvtest::flushEvents();
            return !window.HTMLViewer1()->IsLoading();
        });
    }

    InstalledPrefs prefs;
    qvtest::TrustedTestCA trust;
    // Declaration order matters from here: trusted is read from trust, and service takes both
    // trust.ca and the path of site, so those must be constructed first. Destruction runs in
    // reverse, which ends the service before its folder goes.
    std::string const trusted = trust.ca.caFile();
    QTemporaryDir site;
    QTemporaryDir local;
    qvtest::ServiceFake service{trust.ca, "http", true, {"--root", site.path().toStdString()}};
};


TEST_F(HelpWindowTest, APageShowsWithItsImagesAndNothingElseItNamesIsFetched)
{
    ASSERT_TRUE(service.listening);
    auto help = DesktopWindow::Implicit<winHTML>();
    int completed = 0;
    // Added before Init, so that a completion is counted however early it comes.
    help->HTMLViewer1()->DocumentComplete.AddHandler([&](ravik::DesktopHTMLViewer&) { ++completed; });
    help->Init(QStringLiteral("Quorvel Help"), address("index.html"), QString());
    help->Show();
    ASSERT_TRUE(loaded(*help));
    // One completion stands for the page together with its picture, not one for each fetch.
    EXPECT_EQ(completed, 1);
    QString const shown = help->Text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Quorvel Help"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Welcome to the help pages.")));
    // SCRIPTED would show up if the script ran or if its source were shown as text; document.write
    // only in the second case.
    EXPECT_FALSE(shown.contains(QStringLiteral("SCRIPTED")));
    EXPECT_FALSE(shown.contains(QStringLiteral("document.write")));
    // The https image; neither the plain http one nor the local file.
    EXPECT_EQ(help->HTMLViewer1()->ImagesShown(), 1);
    // Compares the full log in order, so a request for style.css or app.js would fail here
    // although both files are there to be served.
    EXPECT_EQ(requested(), (QStringList{"/index.html", "/logo.png"}));
    EXPECT_TRUE(help->lblInfo()->Text().isEmpty());
    qvtest::screenshot(help->widget(), QStringLiteral("help-window"));
}

TEST_F(HelpWindowTest, APictureAddressShowsThePictureAndTheAddressWithItsKeyIsShownNowhere)
{
    ASSERT_TRUE(service.listening);
    auto help = DesktopWindow::Implicit<winHTML>();
    QString const key = QStringLiteral("MAPKEY-1234");
    // The address leads to a picture instead of an HTML page, and the viewer still counts it as
    // one image shown.
    help->Init(QStringLiteral("Map"), address("map.png") + QStringLiteral("?size=600x600&key=") + key, QString());
    ASSERT_TRUE(loaded(*help));
    EXPECT_EQ(help->HTMLViewer1()->ImagesShown(), 1);
    EXPECT_EQ(help->Title(), "Map");

    // A failure names the reason, never the address.
    QStringList errors;
    // Added after the first load, so errors holds only what the second one reports. No missing.png
    // was written, hence the 404.
    help->HTMLViewer1()->Error.AddHandler([&](ravik::DesktopHTMLViewer&, QString const& reason) { errors.append(reason); });
    help->Init(QStringLiteral("Map"), address("missing.png") + QStringLiteral("?key=") + key, QString());
    ASSERT_TRUE(loaded(*help));
    // Has to be an ASSERT, because errors[0] below needs an entry.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "This page could not be shown: the server answered 404.");
    for (QString const& seen : {help->Text(), help->Title(), help->lblInfo()->Text(), errors[0]})
        EXPECT_FALSE(seen.contains(key)) << seen.toStdString();
}

TEST_F(HelpWindowTest, OnlyTrustedHttpsAndLocalFilesLoad)
{
    ASSERT_TRUE(service.listening);
    auto help = DesktopWindow::Implicit<winHTML>();
    QStringList errors;
    // Stays attached for the whole test, so errors is cleared before each load whose failures are
    // compared.
    help->HTMLViewer1()->Error.AddHandler([&](ravik::DesktopHTMLViewer&, QString const& reason) { errors.append(reason); });

    // The shown text is expected twice, as the page's text and as the reason passed to Error.
    struct Case {
        QString address;
        char const* shown;
    } const refused[] = {
        {QStringLiteral("http://127.0.0.1:%1/index.html").arg(service.port),
         "This page could not be shown: only https addresses and local files are shown here."},
        {QStringLiteral("javascript:alert(1)"), "This page could not be shown: only https addresses and local files are shown here."},
        {QStringLiteral("ftp://localhost/index.html"), "This page could not be shown: only https addresses and local files are shown here."},
    };
    for (Case const& c : refused) {
        errors.clear();
        help->Init(QStringLiteral("Quorvel"), c.address);
        ASSERT_TRUE(loaded(*help));
        EXPECT_EQ(help->Text(), c.shown) << c.address.toStdString();
        EXPECT_EQ(errors, QStringList{c.shown});
    }
    // Still empty after all three cases, though the http one names the port of the running
    // service: no page request was logged for a refused scheme.
    EXPECT_TRUE(requested().isEmpty());

    // A server whose certificate the CA bundle does not vouch for.
    qv2core::IOSocket::setTrustFile(trust.ca.otherCaFile());
    errors.clear();
    // The same page and the same running service as in the other tests, so only the CA bundle
    // decides the outcome.
    help->Init(QStringLiteral("Quorvel"), address("index.html"));
    ASSERT_TRUE(loaded(*help));
    EXPECT_EQ(errors, QStringList{"This page could not be shown: the server's certificate is not trusted."});
    EXPECT_FALSE(help->Text().contains(QStringLiteral("Welcome")));
    qv2core::IOSocket::setTrustFile(trusted);

    // A local page shows with its local image.
    qvtest::writeFile(local.filePath(QStringLiteral("page.html")), "<p>Offline help</p><img src=\"local.png\">");
    // The relative local.png is resolved against the page's own file address. The same picture is
    // not shown when a page from https names it.
    help->Init(QStringLiteral("Quorvel"), QUrl::fromLocalFile(local.filePath(QStringLiteral("page.html"))).toString());
    ASSERT_TRUE(loaded(*help));
    EXPECT_TRUE(help->Text().contains(QStringLiteral("Offline help")));
    EXPECT_EQ(help->HTMLViewer1()->ImagesShown(), 1);

    // A page beyond the viewer's limit is not taken.
    qvtest::writeFile(local.filePath(QStringLiteral("huge.html")),
                      QByteArray(int(ravik::DesktopHTMLViewer::MaxPageBytes) + 1, 'x'));
    // The file is one byte over MaxPageBytes, the smallest size that must be refused.
    errors.clear();
    help->Init(QStringLiteral("Quorvel"), QUrl::fromLocalFile(local.filePath(QStringLiteral("huge.html"))).toString());
    ASSERT_TRUE(loaded(*help));
    EXPECT_EQ(errors, QStringList{"This page could not be shown: it is larger than 4 MB."});

    // No address: nothing loads, the viewer says how to set one.
    help->Init(QStringLiteral("Quorvel"), QString());
    // Checked without waiting, since an empty address starts no load.
    EXPECT_EQ(help->Text(), winHTML::NoHelpSite);
    EXPECT_FALSE(help->HTMLViewer1()->IsLoading());
}

TEST_F(HelpWindowTest, AFollowedLinkLoadsUnderTheSameRulesAndOneThatMayNotLoadIsIgnored)
{
    ASSERT_TRUE(service.listening);
    // Written while the service is already running, which works because it comes before the first
    // request for it.
    qvtest::writeFile(site.filePath(QStringLiteral("second.html")), "<p>The second page</p>");
    auto help = DesktopWindow::Implicit<winHTML>();
    help->Init(QStringLiteral("Quorvel Help"), address("index.html"));
    ASSERT_TRUE(loaded(*help));
    QWidget* browser = help->HTMLViewer1()->widget();
    // Emits the browser widget's anchorClicked as a click on a link would. The signal is looked up
    // by name at run time, so this relies on the viewer's widget having one that takes a QUrl.
    auto follow = [&](QString const& link) {
        QMetaObject::invokeMethod(browser, "anchorClicked", Q_ARG(QUrl, QUrl(link)));
        return loaded(*help);
    };

    // A link that may not load leaves the present page standing, unlike Init with such an address,
    // which replaces the page with the reason. This link names a page that exists, so following it
    // would change the text.
    ASSERT_TRUE(follow(QStringLiteral("http://localhost:%1/second.html").arg(service.port)));
    ASSERT_TRUE(follow(QStringLiteral("mailto:help@example.invalid")));
    EXPECT_TRUE(help->Text().contains(QStringLiteral("Welcome")));
    // A relative link is resolved against the page shown, so from index.html it becomes
    // /second.html on the https service.
    ASSERT_TRUE(follow(QStringLiteral("second.html")));
    EXPECT_EQ(help->Text(), "The second page");
    EXPECT_EQ(requested().back(), "/second.html");
    // Exactly one request: the http link to the same page earlier did not reach the log.
    EXPECT_EQ(requested().count(QStringLiteral("/second.html")), 1);
}

TEST_F(HelpWindowTest, TheHelpCommandsShareOneWindowThatComesBackAtItsDesignSize)
{
    ASSERT_TRUE(service.listening);
    // The site is the index page itself, so the homepage command, which adds nothing to it, opens
    // exactly that page.
    prefs.store->SetString(QStringLiteral("HelpSite"), address("index.html"));
    Globals::Cmd_HelpDocumentation();
    Globals::Cmd_HelpHomepage();
    auto windows = openWindowsOf<winHTML>();
    // One window after two commands; the title and address below are those of the later command.
    // The ASSERT also guards windows[0].
    ASSERT_EQ(windows.size(), 1u);
    auto help = windows[0];
    EXPECT_EQ(help->Title(), "Quorvel");
    EXPECT_EQ(help->Address(), address("index.html"));
    ASSERT_TRUE(loaded(*help));
    EXPECT_TRUE(help->Text().contains(QStringLiteral("Welcome")));
    EXPECT_EQ(QSize(help->Width(), help->Height()), QSize(1116, 620));

    // At its smallest the viewer keeps 20 pixels free for the strip below.
    help->Width(100);
    help->Height(100);
    // Lets the layout follow the new size before it is measured. The 100 by 100 asked for is
    // raised to the minimum of 300 by 150.
    qvtest::flushEvents();
    EXPECT_EQ(QSize(help->Width(), help->Height()), QSize(300, 150));
    auto viewer = help->HTMLViewer1();
    auto info = help->lblInfo();
    // The viewer takes the full width and 150 - 20 = 130 of the height. The strip starts at 130
    // and is inset by 20 on both sides, which leaves 300 - 40 = 260.
    EXPECT_EQ(QRect(viewer->Left(), viewer->Top(), viewer->Width(), viewer->Height()), QRect(0, 0, 300, 130));
    EXPECT_EQ(QRect(info->Left(), info->Top(), info->Width(), info->Height()), QRect(20, 130, 260, 20));

    EXPECT_TRUE(help->MenuAction(QStringLiteral("FileClose")));
    EXPECT_TRUE(help->IsClosed());
    qvtest::flushEvents();
    Globals::Cmd_HelpQuickReference();
    auto again = DesktopWindow::Implicit<winHTML>();
    // help still holds the closed window, so the two pointers can differ only if a new window was
    // made.
    EXPECT_NE(again, help);
    EXPECT_EQ(again->Title(), "Quorvel Quick Reference");
    // The design size again, although the closed window was last 300 by 150.
    EXPECT_EQ(QSize(again->Width(), again->Height()), QSize(1116, 620));
}

TEST_F(HelpWindowTest, TheEditItemsServeThePageViewerWhileItHasTheFocus)
{
    auto help = DesktopWindow::Implicit<winHTML>();
    // Needs no service: without an address the viewer shows its own notice, which gives Select All
    // some text to select.
    help->Init(QStringLiteral("Quorvel"), QString());
    help->Show();
    // The bar the application gives every window without one of its own.
    auto bar = MBDesigner::Instance();
    help->MenuBar(bar);
    // Focus can only be relied on in an active window, so the test stops here if activation fails.
    ASSERT_TRUE(qvtest::activate(help->widget()));
    help->HTMLViewer1()->SetFocus();
    ASSERT_TRUE(help->HTMLViewer1()->HasFocus());
    // The items are brought up to date by this call, so it is repeated after each change of focus.
    bar->Update(help.get());
    for (char const* name : {"EditCopy", "EditCut", "EditPaste", "EditSelectAll"})
        EXPECT_TRUE(bar->FindItem(QLatin1String(name))->Enabled()) << name;
    // Chosen only after the loop, so Copy was enabled by the focus alone, before the test had
    // selected anything.
    EXPECT_TRUE(help->MenuAction(QStringLiteral("EditSelectAll")));
    EXPECT_TRUE(help->HTMLViewer1()->HasSelection());

    // Moves the focus to the strip and then to the window itself. Where it ends up does not matter
    // as long as the viewer loses it, which the ASSERT confirms before the items are updated.
    help->lblInfo()->widget()->setFocus();
    help->widget()->setFocus();
    ASSERT_FALSE(help->HTMLViewer1()->HasFocus());
    bar->Update(help.get());
    EXPECT_FALSE(bar->FindItem(QStringLiteral("EditCopy"))->Enabled());
}
