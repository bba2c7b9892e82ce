// The cloud login dialog through File > Cloud Login, against the designer
// service on loopback: every kind of answer, and what the account store
// holds after it.

#include "designer/app/CAccountStore.h"
#include "designer/cloud/winCloudLogin.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/cloud/StartedWithService.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QDirIterator>

using namespace cloudtest;
using ravik::DesktopWindow;
using ravik::Dialogs;

namespace {

// Whether any file below the folder holds the text.
bool anyFileHolds(QString const& folder, QByteArray const& text)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (qvtest::readFile(it.next()).contains(text))
            return true;
    return false;
}

} // namespace

class CloudLoginTest : public StartedWithService {};

TEST_F(CloudLoginTest, EveryAnswerOfTheServiceLeavesTheStoreAsItSays)
{
    ASSERT_TRUE(start());
    auto& store = *Globals::accountStore;
    ASSERT_TRUE(store.AddAccount(QStringLiteral("carol"), QStringLiteral("carols-own")));
    QString const folderUser = store.CurrentUser();

    struct Case {
        char const* what;
        QByteArray reply; // empty: a service that never answers
        QString message;  // the message shown; empty: none
        bool signedIn;    // token, user and password of alice
        bool refused;     // the old token emptied
    };
    Case const cases[] = {
        {"token", R"({"token":"tok-1"})", "Access granted!", true, false},
        {"error", R"({"error":"wrong password"})", "Error:wrong password", false, true},
        {"array", R"([{"token":"tok-1"}])", "Access granted!", true, false},
        {"both", R"({"error":"locked","token":"tok-1"})", "Error:locked", false, true},
        {"neither", R"({"other":1})", "", false, false},
        {"empty array", "[]", "The designer service sent an answer to the sign-in that is not understood.", false, false},
        {"not JSON", "<html>502 Bad Gateway</html>",
         "The designer service sent an answer to the sign-in that is not understood.", false, false},
        {"silent", "", "The sign-in could not reach the designer service.", false, false},
    };
    qvtest::TempDir replies;
    for (Case const& c : cases) {
        store.SignIn(QStringLiteral("bob"), QStringLiteral("bobs-pw"), QStringLiteral("tok-old"));
        qvtest::writeFile(QString::fromStdString(replies.file("login.json")), c.reply);
        std::vector<std::string> extra = {"--login-reply", replies.file("login.json")};
        if (c.reply.isEmpty())
            extra.push_back("--silent");
        serve({}, {}, extra);
        service->pointAt(programFolder(), QJsonObject{{"loginTimeoutSeconds", 1}});
        Dialogs::EndScript();
        Dialogs::BeginScript();

        bool closedBySignIn = false;
        Dialogs::QueueWindowAnswer([&](DesktopWindow& window) {
            auto& login = dynamic_cast<winCloudLogin&>(window);
            // Opened with the known names and the signed-in user, no password.
            EXPECT_EQ(login.fldUsername()->Text(), "bob") << c.what;
            EXPECT_EQ(login.fldPassword()->Text(), "") << c.what;
            EXPECT_TRUE(login.fldPassword()->Password());
            login.fldUsername()->Text(QStringLiteral("alice"));
            login.fldPassword()->Text(QStringLiteral("secret-pw"));
            if (std::string(c.what) == "token")
                qvtest::screenshot(login.widget(), QStringLiteral("cloud-login-dialog"));
            ASSERT_TRUE(qvtest::activate(window.widget()));
            qvtest::pressKeys(QKeySequence(Qt::Key_Return)); // Login is the default button
            closedBySignIn = window.IsClosed();
            if (!window.IsClosed()) {
                EXPECT_EQ(login.fldUsername()->Text(), "alice") << c.what; // the fields stay
                login.btnCancel()->Press();
            }
        });
        qvtest::chooseMenuEntry(*openMain(), QStringLiteral("FileCloudLogin"));
        EXPECT_TRUE(Dialogs::AllAnswered()) << c.what;

        QStringList messages;
        for (auto const& request : Dialogs::Requests())
            if (request.kind == ravik::DialogRequest::Kind::Message)
                messages << request.text;
        EXPECT_EQ(messages.size(), c.message.isEmpty() ? 0 : 1) << c.what;
        if (!messages.isEmpty()) {
            EXPECT_TRUE(messages[0].startsWith(c.message)) << c.what << " " << messages[0].toStdString();
        }
        EXPECT_EQ(closedBySignIn, c.signedIn) << c.what;
        if (c.signedIn) {
            EXPECT_EQ(store.CloudUser(), "alice");
            EXPECT_EQ(store.CloudToken().value_or(""), "tok-1");
            EXPECT_EQ(store.Password(QStringLiteral("alice")).value_or(""), "secret-pw");
            EXPECT_FALSE(store.UserNames().contains("alice")); // no account is added
        } else {
            EXPECT_EQ(store.CloudUser(), "bob") << c.what;
            EXPECT_EQ(store.CloudToken().value_or("?"), c.refused ? "" : "tok-old") << c.what;
            EXPECT_EQ(store.Password(QStringLiteral("bob")).value_or(""), "bobs-pw") << c.what;
        }
        EXPECT_EQ(store.CurrentUser(), folderUser) << c.what;
        if (!c.reply.isEmpty()) {
            auto const entries = service->entries();
            ASSERT_EQ(entries.size(), 1u) << c.what;
            EXPECT_EQ(qvtest::ServiceFake::field(entries[0], "path"), "/login.php");
            EXPECT_EQ(qvtest::ServiceFake::field(entries[0], "body"), R"({"UserName":"alice","UserPassword":"secret-pw"})");
        }
    }
    EXPECT_FALSE(anyFileHolds(home.path(), "secret-pw"));
    EXPECT_FALSE(anyFileHolds(home.path(), "tok-1"));
}

TEST_F(CloudLoginTest, ReopeningShowsTheSignedInUserAndAnEmptyPassword)
{
    ASSERT_TRUE(start());
    Globals::accountStore->SignIn(QStringLiteral("dave"), QStringLiteral("pw"), QStringLiteral("t"));
    ASSERT_TRUE(Globals::accountStore->AddAccount(QStringLiteral("erin"), QStringLiteral("x")));
    Dialogs::QueueWindowAnswer([&](DesktopWindow& window) {
        auto& login = dynamic_cast<winCloudLogin&>(window);
        EXPECT_EQ(login.fldUsername()->Text(), "dave");
        EXPECT_EQ(login.fldUsername()->RowCount(), 1);
        EXPECT_EQ(login.fldPassword()->Text(), "");
        EXPECT_EQ(QSize(window.Width(), window.Height()), QSize(296, 121));
        window.MenuAction(QStringLiteral("FileClose"));
    });
    qvtest::chooseMenuEntry(*openMain(), QStringLiteral("FileCloudLogin"));
    EXPECT_TRUE(Dialogs::AllAnswered());
    // With no service address the dialog says so and sends nothing.
    Dialogs::QueueWindowAnswer([&](DesktopWindow& window) {
        dynamic_cast<winCloudLogin&>(window).Cmd_Login();
        window.Close();
    });
    qvtest::chooseMenuEntry(*openMain(), QStringLiteral("FileCloudLogin"));
    ASSERT_GE(Dialogs::Requests().size(), 3u);
    EXPECT_TRUE(Dialogs::Requests().back().text.startsWith("No address of the designer service is set"));
}
