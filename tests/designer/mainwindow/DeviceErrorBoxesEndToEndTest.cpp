// Error replies of the device double reach the user as a box that names
// the device and the request and shows the device's own text as text: a
// reply that begins with a tag is neither rendered nor followed, on every
// path a reply takes (the Event and Macro pages, the engine bridge for the
// Config page, the main window's loading chain). A screenshot of such a box
// goes to the build folder.

#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/winMsg.h"
#include "designer/editors/Ctrl_Events.h"
#include "designer/macropage/Ctrl_Macros.h"
#include "designer/panes/Ctrl_Config.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/qt/Screenshot.h"

#include <QLabel>
#include <QMessageBox>

#include <functional>

namespace {

// What a device might answer to have its box show a picture from the
// user's disk and a link of its choosing.
std::string const TaggedReply = "<img src=\"file:///etc/hostname\"> <a href=\"http://example.invalid/\">Update</a>";

void pressOk()
{
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& window) {
        auto& box = static_cast<winMsg&>(window);
        if (box.btnOk()->Visible())
            box.btnOk()->Press();
        else
            box.Close();
    });
}

// What the box built for a message showed: its labels' texts, and whether
// every one of them is plain text.
struct ShownBox {
    bool seen = false;
    QStringList texts;
    bool plain = true;
};

} // namespace

class DeviceErrorBoxesEndToEndTest : public AppWithDeviceDouble {
protected:
    bool loadDouble()
    {
        if (!startDouble())
            return false;
        key = QString::fromStdString(device->deviceKey());
        devices().SelectedRowIndex(deviceRow());
        if (!chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}))
            return false;
        drivers().SelectedRowIndex(int(driverNames().indexOf(QStringLiteral("led"))));
        return endToEndUntil([&] {
            return control<Ctrl_Events>("CtrlEvents").driverName == QLatin1String("led")
                   && control<Ctrl_Config>("CtrlConfig").driverName() == QLatin1String("led");
        });
    }
    // Queues a look at the next plain message box, which fills `shown`.
    void lookAtNextBox(ShownBox& shown, QString const& screenshot = {})
    {
        ravik::Dialogs::QueueMessageBoxLook([&shown, screenshot](QMessageBox& box) {
            shown.seen = true;
            for (QLabel* label : box.findChildren<QLabel*>()) {
                if (label->text().isEmpty())
                    continue;
                shown.texts << label->text();
                shown.plain = shown.plain && label->textFormat() == Qt::PlainText;
            }
            if (!screenshot.isEmpty())
                qvtest::screenshot(&box, screenshot);
        });
    }

    void installEvent()
    {
        Ctrl_Events& page = control<Ctrl_Events>("CtrlEvents");
        page.Init(key, QStringLiteral("led"));
        page.Cmd_EventNew();
        page.fldEventName()->Text(QStringLiteral("hot"));
        page.fldVariable()->Text(QStringLiteral("temp"));
        page.popCondition()->SelectedRowIndex(int(Ctrl_Events::ConditionNames().indexOf(QStringLiteral("Above"))));
        page.fldValue()->Text(QStringLiteral("25"));
        page.fldCode()->SetCurrentText(QStringLiteral("{x = 1;}"));
        page.btnInstall()->Press();
    }
    void installMacro()
    {
        Ctrl_Macros& page = control<Ctrl_Macros>("CtrlMacros");
        page.Cmd_MacroNew();
        page.fldMacroName()->Text(QStringLiteral("blink"));
        page.fldCode()->SetCurrentText(QStringLiteral("{x = 1;}"));
        Pop_Select(page.popDeviceOnline().get(), key);
        Pop_Select(page.popDeviceDriver().get(), QStringLiteral("led"));
        page.Cmd_MacroInstall();
    }

    QString key;
};

TEST_F(DeviceErrorBoxesEndToEndTest, ATaggedErrorReplyIsShownAsTextNamingTheDeviceAndTheRequest)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(loadDouble());
    struct Path {
        char const* cmd;
        bool confirmed; // a question comes before the request goes
        std::function<void()> request;
    };
    std::vector<Path> const paths = {
        {"EventInstall", true, [&] { installEvent(); }},
        {"MacroInstall", true, [&] { installMacro(); }},
        {"SaveConfig", false, [&] { control<Ctrl_Config>("CtrlConfig").btnSaveConfig()->Press(); }},
        {"GetConfig", false, [&] { reselect(); }},
    };
    for (Path const& path : paths) {
        SCOPED_TRACE(path.cmd);
        ASSERT_TRUE(device->setFault({"error", path.cmd, 0, 1, TaggedReply}));
        if (path.confirmed)
            pressOk();
        ShownBox shown;
        lookAtNextBox(shown, path.cmd == std::string("EventInstall") ? QStringLiteral("device-reply-as-text") : QString());
        path.request();
        ASSERT_TRUE(endToEndUntil([&] { return shown.seen; }));
        QString const expected = QStringLiteral("Device ") + key + QStringLiteral(" answered ") + QLatin1String(path.cmd)
                                 + QStringLiteral(" with an error:\r") + QString::fromStdString(TaggedReply);
        EXPECT_EQ(shown.texts, QStringList{expected});
        EXPECT_TRUE(shown.plain);
        EXPECT_FALSE(messageBoxTexts().back().contains(QStringLiteral("ErrorCode")));
        EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    }
}
