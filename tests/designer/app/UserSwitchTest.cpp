#include "designer/shell/App.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/AppSettings.h"
#include "designer/app/CAccountStore.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/monitor/winRecorder.h"
#include "engine/host/pmain.h"
#include "engine/system/System.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/qt/QtTest.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/Dialogs.h"

#include <QFileInfo>

namespace {

std::string switchEngineText(char const* path)
{
    return static_cast<std::string>(Globals::qvGlobals->Subscript(rvk::Variant(path))->value());
}

} // namespace

class UserSwitchTest : public StartedAppTest {
protected:
    UserSwitchTest() { login = Globals::accountStore->CurrentUser(); }

    QString folderOf(QString const& user) const { return home.path() + "/.local/share/Quorvel2/" + user + "_designer"; }

    QString login;
};

TEST_F(UserSwitchTest, ALocalSwitchMovesTheApplicationToTheAccountAndBack)
{
    ASSERT_TRUE(started);
    auto const firstRoot = Globals::qvSys;
    auto asking = std::make_shared<NotingHandler>();
    std::uint32_t const pending = firstRoot->SendMessage(std::make_shared<RI20::Message>(), asking);
    ASSERT_TRUE(Globals::accountStore->AddAccount("anna", "pw"));

    Globals::Switch_User(Globals::deviceDefault().toUpper(), "anna");
    EXPECT_NE(Globals::qvSys, firstRoot);
    EXPECT_TRUE(Globals::qvSys->Running());
    EXPECT_FALSE(firstRoot->Running());
    EXPECT_TRUE(Globals::qvSys->HandlerDict.empty());
    EXPECT_FALSE(Globals::qvSys->HandlerDict.contains(pending));
    EXPECT_EQ(Globals::folderDesigner->NativePath(), folderOf("anna"));
    EXPECT_EQ(switchEngineText(":drv.sys.cfg.user"), "anna");
    EXPECT_TRUE(QFileInfo(folderOf("anna") + "/Quorvel2.prefs").exists());
    EXPECT_EQ(qv2core::System::savePath, folderOf("anna").toStdString());
    auto dev = Globals::qvGlobals->Subscript(rvk::Variant("dev"));
    EXPECT_EQ(dev->Type(), qv2core::V_MAP);
    EXPECT_EQ(dev->Size(), 0);

    Globals::Switch_User(Globals::deviceDefault(), login);
    EXPECT_EQ(Globals::accountStore->CurrentUser(), login);
    EXPECT_EQ(Globals::folderDesigner->NativePath(), folderOf(login));
    EXPECT_EQ(switchEngineText(":drv.sys.cfg.user"), login.toStdString());
    EXPECT_TRUE(Globals::qvSys->Running());
}

TEST_F(UserSwitchTest, ASwitchThatFailsHalfWayReturnsToThePreviousAccountOnAWorkingEngine)
{
    ASSERT_TRUE(started);
    auto const prefsBefore = Globals::Prefs;
    ASSERT_TRUE(Globals::accountStore->AddAccount("bob", "pw"));
    // A file where bob's engine folder belongs: his engine cannot start.
    qvtest::writeFile(folderOf("bob"), "in the way");

    Globals::Switch_User(Globals::deviceDefault(), "bob");
    EXPECT_EQ(Globals::accountStore->CurrentUser(), login);
    EXPECT_EQ(Globals::folderDesigner->NativePath(), folderOf(login));
    EXPECT_EQ(Globals::Prefs, prefsBefore);
    EXPECT_TRUE(Globals::qvSys->Running());
    EXPECT_EQ(qv2core::System::savePath, folderOf(login).toStdString());
    EXPECT_EQ(switchEngineText(":drv.sys.cfg.user"), login.toStdString());
    EXPECT_EQ(qvtest::readFile(folderOf("bob")), "in the way");
}

TEST_F(UserSwitchTest, ARemoteSwitchSendsTheScriptAndForgetsExactlyThatDevice)
{
    ASSERT_TRUE(started);
    auto capture = std::make_shared<CapturingRoot>();
    auto const running = Globals::qvSys;
    Globals::qvSys = capture;
    std::string const key = "la\"b_x\"]=1;dev[\"y";
    qv2core::System::globalVals["dev"][key]["drv"]["sys"]["cfg"]["device"] = std::string("x");
    qv2core::System::globalVals["dev"]["lab_other"]["drv"] = std::string("kept");

    ravik::DesktopWindow::Implicit<winRecorder>()->Show();
    Globals::Switch_User(QString::fromStdString(key),
                         R"({drv.sys.setUserData("u","p","d","oldSecret","newSecret"); drv.sys.reset();})");
    ASSERT_EQ(capture->sent.size(), 1u);
    RI20::Value& sent = *capture->sent[0].copy;
    EXPECT_EQ(static_cast<std::string>(sent.Subscript(rvk::Variant("cmd"))->value()), "SetUserData");
    EXPECT_EQ(static_cast<std::string>(sent.Subscript(rvk::Variant(":receiver.device"))->value()), "x");

    // The response script, run as the reply would run it.
    auto response = sent.Subscript(rvk::Variant("onResponse"));
    ASSERT_TRUE(response->IsExecutable());
    response->Execute(true, {});
    EXPECT_FALSE(qv2core::System::globalVals["dev"].contains(key));
    EXPECT_TRUE(qv2core::System::globalVals["dev"].contains(std::string("lab_other")));
    EXPECT_FALSE(qv2core::System::globalVals["dev"].contains(std::string("y")));

    // The recorder lists the request (newest first) with its passwords
    // masked, in the row and in the tree of its entries.
    auto const recorder = ravik::DesktopWindow::Implicit<winRecorder>();
    ravik::DesktopListBox& rows = *recorder->BoxQVM();
    ASSERT_GE(rows.RowCount(), 1);
    rows.SelectedRowIndex(0);
    ravik::DesktopListBox const& tree = *recorder->BoxMessage();
    QStringList shown;
    for (int row = 0; row < tree.RowCount(); ++row)
        shown << tree.CellTextAt(row, 0) << tree.CellTextAt(row, 1);
    for (int column = 0; column < rows.ColumnCount(); ++column)
        shown << rows.CellTextAt(0, column);
    EXPECT_TRUE(shown.join('|').contains("setUserData")) << shown.join('|').toStdString();
    EXPECT_FALSE(shown.join('|').contains("Secret")) << shown.join('|').toStdString();
    Globals::qvSys = running;
}
