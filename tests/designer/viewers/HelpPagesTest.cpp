// The application's own help pages in the started application, offline:
// the help commands show them without a help site and a help site replaces
// them; every example of the language page runs on the engine and returns
// what the page says; the drivers page names every catalogue type and the
// settings of the desktop's types, which the link page's settings are among;
// without the pages installed the window says so.

#include "designer/catalogue/DriverCatalogue.h"
#include "designer/core/Globals.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/viewers/HelpCommands.h"
#include "designer/viewers/HelpDriversPage.h"
#include "designer/viewers/HelpSite.h"
#include "designer/viewers/winHTML.h"
#include "engine/host/RI20Classes.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/Eventually.h"
#include "tests/support/qt/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <set>

namespace {

QString helpFileText(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The text of HTML as the page shows it: entities replaced.
QString helpUnescaped(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

struct HelpExample {
    QString section;
    QString code;
    QString result;
};

// The examples of the language page, each with the section it stands in
// (the name of the section's anchor) and the result the page gives.
std::vector<HelpExample> helpExamples(QString const& page)
{
    std::vector<HelpExample> examples;
    QRegularExpression const pattern(
        QStringLiteral("<h2><a name=\"(\\w+)\">|<pre class=\"example\" data-result=\"([^\"]*)\">(.*?)</pre>"),
        QRegularExpression::DotMatchesEverythingOption);
    QString section;
    for (QRegularExpressionMatch const& match : pattern.globalMatch(page)) {
        if (!match.captured(1).isEmpty())
            section = match.captured(1);
        else
            examples.push_back({section, helpUnescaped(match.captured(3)), helpUnescaped(match.captured(2))});
    }
    return examples;
}

} // namespace

class HelpPagesTest : public StartedAppTest {
protected:
    ~HelpPagesTest() override { qvtest::closeAllWindows(); }

    std::shared_ptr<winHTML> shownHelp()
    {
        auto help = ravik::DesktopWindow::Implicit<winHTML>();
        EXPECT_TRUE(qvtest::eventually([&] {
            qvtest::flushEvents();
            return !help->HTMLViewer1()->IsLoading();
        }));
        return help;
    }
    QString siteFile(char const* page) const
    {
        return Globals::folderAppFiles->NativePath() + QStringLiteral("/Help/") + QLatin1String(page);
    }
};

TEST_F(HelpPagesTest, WithoutAHelpSiteTheHelpMenuShowsTheOwnPagesOfflineAndAHelpSiteReplacesThem)
{
    ASSERT_TRUE(started);
    ASSERT_FALSE(HelpSite::InstalledFolder().isEmpty());
    auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    struct Case {
        char const* item;
        char const* page;
        char const* begins;
    };
    Case const cases[] = {
        {"HelpQuickReference", HelpSite::LanguagePage, "The script language"},
        {"HelpDocumentation", HelpSite::StartPage, "Quorvel Designer Help"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.item);
        qvtest::chooseMenuEntry(*main, QLatin1String(c.item));
        auto help = shownHelp();
        EXPECT_EQ(help->Address(), QUrl::fromLocalFile(siteFile(c.page)).toString());
        EXPECT_TRUE(help->Text().startsWith(QLatin1String(c.begins))) << help->Text().left(200).toStdString();
    }
    qvtest::chooseMenuEntry(*main, QStringLiteral("HelpQuickReference"));
    auto help = shownHelp();
    for (char const* heading : {"Values", "Paths", "Statements", "Functions", "Events", "Messages", "Macros", "Libraries"})
        EXPECT_TRUE(help->Text().contains(QLatin1String(heading))) << heading;
    qvtest::screenshot(help->widget(), QStringLiteral("help-language-page"));

    // The pages link to one another and to the drivers page beside them.
    for (char const* page : {HelpSite::LinkPage, HelpSite::DriversPage}) {
        SCOPED_TRACE(page);
        help->Init(QStringLiteral("Quorvel"), QUrl::fromLocalFile(siteFile(page)).toString());
        EXPECT_FALSE(shownHelp()->Text().startsWith(QStringLiteral("This page could not be shown")));
    }

    // A help site in the preferences replaces the own pages.
    Globals::Prefs->SetString(QStringLiteral("HelpSite"), QStringLiteral("https://127.0.0.1:9/docs/"));
    qvtest::chooseMenuEntry(*main, QStringLiteral("HelpQuickReference"));
    EXPECT_EQ(ravik::DesktopWindow::Implicit<winHTML>()->Address(), QStringLiteral("https://127.0.0.1:9/docs/?page_id=411"));
}

TEST_F(HelpPagesTest, EveryExampleOfTheLanguagePageRunsOnTheEngineAndReturnsWhatThePageSays)
{
    ASSERT_TRUE(started);
    QString const page = helpFileText(HelpSite::InstalledFolder() + QLatin1Char('/') + QLatin1String(HelpSite::LanguagePage));
    ASSERT_FALSE(page.isEmpty());
    std::vector<HelpExample> const examples = helpExamples(page);
    std::set<QString> sections;
    for (HelpExample const& example : examples) {
        SCOPED_TRACE(example.code.toStdString());
        sections.insert(example.section);
        auto const code = std::make_shared<RI20::Value>(rvk::Variant((QStringLiteral(":") + example.code).toStdString()));
        ASSERT_NE(code->Type(), qv2core::V_ERROR) << code->toText();
        ASSERT_TRUE(code->IsExecutable());
        std::shared_ptr<RI20::Value> const result = code->Execute(true, {});
        ASSERT_TRUE(result);
        EXPECT_EQ(QString::fromStdString(result->toText()), example.result);
        // The page says what it returns, as the reader sees it.
        EXPECT_TRUE(page.contains(QStringLiteral("<p>Returns ") + example.result.toHtmlEscaped())
                    || page.contains(QStringLiteral("<p>Returns \"") + example.result.toHtmlEscaped() + QLatin1Char('"')));
    }
    // An example in each section the page names.
    EXPECT_EQ(sections, (std::set<QString>{"values", "paths", "statements", "functions", "events", "messages", "macros",
                                           "libraries"}));
    // The examples clean up after themselves on the desktop's engine.
    for (char const* left : {":return(lib.val.contains(drv.sys.evt, \"helpTooHigh\"))",
                             ":return(lib.val.contains(drv.sys, \"helpTimes\"))"}) {
        std::shared_ptr<RI20::Value> const found = std::make_shared<RI20::Value>(rvk::Variant(std::string(left)))->Execute(true, {});
        EXPECT_EQ(found ? found->toText() : std::string(), "false") << left;
    }
}

TEST_F(HelpPagesTest, TheDriversPageNamesEveryCatalogueTypeAndTheDesktopsSettingsWhichTheLinkPageUses)
{
    ASSERT_TRUE(started);
    Globals::Cmd_HelpDocumentation();
    shownHelp();
    QString const drivers = helpFileText(siteFile(HelpSite::DriversPage));
    ASSERT_FALSE(drivers.isEmpty());
    for (auto const& [id, row] : *Globals::dictDriverStruct)
        EXPECT_TRUE(drivers.contains(QStringLiteral("<td>%1</td>").arg(id))) << id;

    std::vector<HelpDriversPage::LoadableType> const types = HelpDriversPage::DesktopTypes();
    std::map<QString, std::set<QString>> settings;
    for (HelpDriversPage::LoadableType const& type : types) {
        EXPECT_TRUE(drivers.contains(QStringLiteral("<a name=\"%1\">%1</a>").arg(type.name))) << type.name.toStdString();
        for (HelpDriversPage::Setting const& setting : type.settings) {
            settings[type.name].insert(setting.key);
            EXPECT_TRUE(drivers.contains(QStringLiteral("<code>") + setting.key + QStringLiteral("</code>")));
        }
    }
    // The gates a device is linked by, with the settings a fresh one has.
    for (char const* gate : {"mqtt", "udp", "tcpServer", "tcpClient", "usb"})
        EXPECT_TRUE(settings.count(QLatin1String(gate))) << gate;
    EXPECT_TRUE(settings[QStringLiteral("mqtt")].count(QStringLiteral("url")));

    // Every setting the link page names is one its driver has.
    QString const link = helpFileText(HelpSite::InstalledFolder() + QLatin1Char('/') + QLatin1String(HelpSite::LinkPage));
    QRegularExpression const named(QStringLiteral("drv\\.(\\w+)\\.cfg\\.(\\w+)"));
    int checked = 0;
    for (QRegularExpressionMatch const& match : named.globalMatch(link)) {
        if (match.captured(1) == QLatin1String("sys"))
            continue;
        ++checked;
        EXPECT_TRUE(settings[match.captured(1)].count(match.captured(2))) << match.captured(0).toStdString();
    }
    EXPECT_GT(checked, 0);
}

TEST_F(HelpPagesTest, WithoutThePagesInstalledTheWindowSaysSoAndWhereToSetAHelpSite)
{
    ASSERT_TRUE(started);
    QTemporaryDir empty;
    QByteArray const installed = qgetenv(HelpSite::FolderVariable);
    qputenv(HelpSite::FolderVariable, QFile::encodeName(empty.path()));
    Globals::Cmd_HelpQuickReference();
    auto help = shownHelp();
    qputenv(HelpSite::FolderVariable, installed);
    EXPECT_TRUE(help->Text().startsWith(QStringLiteral("The help pages are not installed"))) << help->Text().toStdString();
    EXPECT_TRUE(help->Text().contains(winHTML::NoHelpSite));
    EXPECT_TRUE(help->Address().isEmpty());

    // Installed again, the next command shows them.
    Globals::Cmd_HelpQuickReference();
    EXPECT_TRUE(shownHelp()->Text().startsWith(QStringLiteral("The script language")));
}
