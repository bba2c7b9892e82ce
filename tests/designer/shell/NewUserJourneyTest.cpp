// A new user's first hour, through the windows as they show: the
// application started from an empty home, the help's page on linking a
// device read from the Help menu, a board joined over a serial cable (a
// socat pty pair, the device double on its far end) from the USB pane's gear
// menu, an event installed from the Event page, and the Control page
// following what the event changes on the board. Screenshots go to the
// build folder.

#include "designer/app/Commands.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/editors/Ctrl_Events.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/panes/Ctrl_Controls.h"
#include "designer/panes/Ctrl_Master.h"
#include "designer/panes/Ctrl_USB.h"
#include "designer/ui/conBtn.h"
#include "designer/valuetools/QVBrowser.h"
#include "designer/viewers/winHTML.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopHTMLViewer.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/PagePanel.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/designer/mainwindow/LinkedDouble.h"
#include "tests/support/DeviceDouble.h"
#include "tests/support/SocatDevice.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCA.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

using ravik::DesktopWindow;

class NewUserJourneyTest : public StartedAppTest {
protected:
    // Runs the event loop until the condition holds.
    static bool until(std::function<bool()> const& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        return appEventually(condition, limit);
    }

    template <class T>
    std::shared_ptr<T> control(char const* name)
    {
        std::shared_ptr<T> found;
        main->ForEachControl([&](ravik::DesktopUIControl& each) {
            if (!found && each.Name() == QLatin1String(name))
                found = std::dynamic_pointer_cast<T>(each.shared_from_this());
        });
        return found;
    }
    ravik::DesktopListBox& devices() { return *control<ravik::DesktopListBox>("BoxDevices"); }
    ravik::DesktopListBox& drivers() { return *control<ravik::DesktopListBox>("BoxDriver"); }
    Ctrl_Events& events() { return *control<Ctrl_Events>("CtrlEvents"); }

    static int rowOf(ravik::DesktopListBox& list, QString const& text)
    {
        for (int row = 0; row < list.RowCount(); ++row)
            if (list.CellTextAt(row, 0) == text)
                return row;
        return -1;
    }
    // Clicks the row of the list whose first cell shows the text.
    static void clickRow(ravik::DesktopListBox& list, QString const& text)
    {
        int const row = rowOf(list, text);
        ASSERT_GE(row, 0) << text.toStdString();
        auto& view = *static_cast<QTreeView*>(list.widget());
        QRect const cell = view.visualRect(view.model()->index(row, 0));
        qvtest::click(view.viewport(), QPoint(cell.left() + 20, cell.center().y()));
        ASSERT_EQ(list.SelectedRowIndex(), row) << text.toStdString();
    }
    static void clickMiddle(ravik::DesktopUIControl& control)
    {
        qvtest::click(control.widget(), control.widget()->rect().center());
    }
    // Clicks into the field and types the text in place of what it holds.
    static void typeInto(ravik::DesktopUIControl& field, QString const& text)
    {
        clickMiddle(field);
        qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+A")));
        QTest::keyClicks(field.widget(), text);
    }

    // Clicks the toolbar's button of that caption.
    void clickToolbar(QString const& caption)
    {
        std::shared_ptr<conBtn> found;
        main->ForEachControl([&](ravik::DesktopUIControl& each) {
            if (auto button = dynamic_cast<conBtn*>(&each); !found && button && button->BtnText()->Text() == caption)
                found = std::static_pointer_cast<conBtn>(button->shared_from_this());
        });
        ASSERT_TRUE(found) << caption.toStdString();
        clickMiddle(*found->BtnTool());
    }

    // The help window once its page has arrived.
    static bool helpShown(winHTML& help)
    {
        return until([&] { return !help.HTMLViewer1()->IsLoading(); });
    }
    // Clicks the first link of the shown page whose text is `text`.
    static void clickLink(winHTML& help, QString const& text)
    {
        QWidget* const viewer = help.HTMLViewer1()->widget();
        auto* browser = qobject_cast<QTextBrowser*>(viewer);
        if (!browser)
            browser = viewer->findChild<QTextBrowser*>();
        ASSERT_NE(browser, nullptr);
        QTextCursor const found = browser->document()->find(text);
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        ASSERT_TRUE(found.charFormat().isAnchor()) << text.toStdString();
        QTextCursor middle(browser->document());
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        qvtest::click(browser->viewport(), browser->cursorRect(middle).center());
    }

    template <class Pane>
    std::shared_ptr<Pane> pane(QString const& driver)
    {
        for (auto const& each : control<Ctrl_Controls>("CtrlControls")->arrayCtrl)
            if (each->driverName == driver)
                if (auto typed = std::dynamic_pointer_cast<Pane>(each))
                    return typed;
        return nullptr;
    }
    // The value a pane's list shows for the parameter; empty for none.
    static QString shownValue(Ctrl_Master& pane, QString const& param)
    {
        ravik::DesktopListBox& list = *pane.BoxData();
        int const row = rowOf(list, param);
        return row < 0 ? QString() : list.CellTextAt(row, 1);
    }

    // The board with the application's user on the cable's far end, with a
    // driver that has no pane of its own, so that its pane lists its values.
    bool startBoard()
    {
        if (!until([&] { return qvtest::SocatDevice::exists(appEnd) && qvtest::SocatDevice::exists(boardEnd); }))
            return false;
        qvtest::DoubleOptions options;
        options.user = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"})).toStdString();
        options.serialPort = boardEnd;
        options.offered.push_back({"climate", 8247});
        options.drivers = {{"led", 8247, 2}};
        board = std::make_unique<qvtest::DeviceDouble>(options);
        return board->start();
    }
    QString boardKey() const { return QString::fromStdString(board->deviceKey()); }

    std::shared_ptr<winQVDesigner> main = DesktopWindow::Implicit<winQVDesigner>();
    qvtest::TempDir dir;
    std::string const appEnd = dir.file("ttyBoard");
    std::string const boardEnd = dir.file("ttyBoard-device");
    qvtest::ChildProcess socat{{"socat", "pty,rawer,link=" + appEnd, "pty,rawer,link=" + boardEnd}};
    std::unique_ptr<qvtest::DeviceDouble> board;
};

TEST_F(NewUserJourneyTest, TheHelpLeadsToABoardJoinedOverAPtyWhoseInstalledEventThePaneFollows)
{
    // The Control page follows the selected device, as it does for a user.
    ControlsFollower::PeriodMs = 200;
    ASSERT_TRUE(started);
    // The home was empty: nothing is known but the desktop itself.
    EXPECT_EQ(devices().RowCount(), 1);
    EXPECT_TRUE(main->lblNoDevices()->Visible());
    ASSERT_TRUE(qvtest::activate(main->widget()));

    // Help > Documentation, then the contents' link to the page on linking.
    qvtest::chooseMenuEntry(*main, QStringLiteral("HelpDocumentation"));
    auto help = DesktopWindow::Implicit<winHTML>();
    ASSERT_TRUE(helpShown(*help));
    ASSERT_TRUE(help->Text().startsWith(QStringLiteral("Quorvel Designer Help"))) << help->Text().toStdString();
    ASSERT_TRUE(qvtest::activate(help->widget()));
    clickLink(*help, QStringLiteral("Linking a device"));
    ASSERT_TRUE(until([&] {
        return !help->HTMLViewer1()->IsLoading() && help->Text().startsWith(QStringLiteral("Linking a device"));
    })) << help->Text().left(200).toStdString();
    QString const page = help->Text();
    for (QString const& told : {QStringLiteral("USB serial"), Ctrl_USB::ConnectPathEntry, QStringLiteral("Scan")})
        EXPECT_TRUE(page.contains(told)) << told.toStdString();
    qvtest::screenshot(help->widget(), QStringLiteral("journey-help-link-page"));

    // As the page says: the desktop's USB pane on the Control page, its gear
    // menu's Connect Port..., the pty's path typed.
    ASSERT_TRUE(startBoard());
    ASSERT_TRUE(qvtest::activate(main->widget()));
    clickRow(devices(), devices().CellTextAt(0, 0));
    clickToolbar(QStringLiteral("Control"));
    ASSERT_EQ(main->PagePanel1()->SelectedPanelIndex(), int(winQVDesigner::PageControl));
    std::shared_ptr<Ctrl_USB> usb;
    ASSERT_TRUE(until([&] { return (usb = pane<Ctrl_USB>(QStringLiteral("usb"))) != nullptr; }));
    QString const path = QString::fromStdString(appEnd);
    ravik::Dialogs::QueueChoice(Ctrl_USB::ConnectPathEntry);
    ravik::Dialogs::QueueWindowAnswer([&](DesktopWindow& window) {
        auto& ask = dynamic_cast<winAsk&>(window);
        ASSERT_TRUE(qvtest::activate(ask.widget()));
        typeInto(*ask.fldAnswer(), path);
        qvtest::pressKeys(QKeySequence(Qt::Key_Return));
        EXPECT_TRUE(ask.IsClosed()) << "Return did not answer the dialog";
        if (!ask.IsClosed())
            ask.Close();
    });
    clickMiddle(*usb->btnFunctions());
    ASSERT_TRUE(ravik::Dialogs::AllAnswered());
    int const port = rowOf(*usb->BoxData(), path);
    ASSERT_GE(port, 0);
    EXPECT_TRUE(usb->BoxData()->CellBoldAt(port, 0));
    qvtest::screenshot(main->widget(), QStringLiteral("journey-usb-port-connected"));

    // Scan from the toolbar, and again a little later, as the page says to
    // once the link is up, until the board shows; selecting it loads its
    // drivers.
    ASSERT_TRUE(qvtest::activate(main->widget()));
    for (int scan = 0; scan < 20 && rowOf(devices(), boardKey()) < 0; ++scan) {
        ASSERT_TRUE(until([&] { return !usb->Settling(); }));
        clickToolbar(QStringLiteral("Scan"));
        until([&] { return rowOf(devices(), boardKey()) >= 0; }, std::chrono::seconds(3));
    }
    ASSERT_GE(rowOf(devices(), boardKey()), 0);
    EXPECT_FALSE(main->lblNoDevices()->Visible());
    clickRow(devices(), boardKey());
    ASSERT_TRUE(until([&] { return rowOf(drivers(), QStringLiteral("led")) >= 0; }));

    // The Event page on the board's led: a new event that counts the
    // seconds on the board, its code pasted into the editor.
    clickRow(drivers(), QStringLiteral("led"));
    ASSERT_TRUE(until([&] {
        return events().driverName == QLatin1String("led") && events().deviceName == boardKey();
    }));
    qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+3")));
    ASSERT_EQ(main->PagePanel1()->SelectedPanelIndex(), int(winQVDesigner::PageEvent));
    clickMiddle(*events().btnNew());
    typeInto(*events().fldEventName(), QStringLiteral("tick"));
    events().popCondition()->SelectedRowIndex(int(Ctrl_Events::ConditionNames().indexOf(QStringLiteral("Timer"))));
    typeInto(*events().fldValue(), QStringLiteral("1000"));
    if (!events().fldStartEnabled()->Value())
        clickMiddle(*events().fldStartEnabled());
    EXPECT_TRUE(events().fldStartEnabled()->Value());
    QString const code = QStringLiteral("{drv.led.var.ticks = drv.led.var.ticks + 1;}");
    ravik::Clipboard().Text(code);
    clickMiddle(*events().fldCode());
    qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+A")));
    qvtest::pressKeys(QKeySequence(QStringLiteral("Ctrl+V")));
    EXPECT_EQ(events().fldCode()->GetCurrentCode(QString()), QLatin1Char(':') + code);
    ravik::Dialogs::QueueWindowAnswer([](DesktopWindow& window) {
        auto& box = dynamic_cast<winMsg&>(window);
        ASSERT_TRUE(qvtest::activate(box.widget()));
        clickMiddle(*box.btnOk());
        EXPECT_TRUE(box.IsClosed()) << "the click on OK did not answer the box";
        if (!box.IsClosed())
            box.Close();
    });
    clickMiddle(*events().btnInstall());
    ASSERT_TRUE(ravik::Dialogs::AllAnswered());
    EXPECT_TRUE(until([&] { return board->get(":drv.led.evt.tick.enabled").value_or("") == "true"; }));
    EXPECT_TRUE(until([&] { return rowOf(*events().BoxEvents(), QStringLiteral("tick")) >= 0; }));
    qvtest::screenshot(main->widget(), QStringLiteral("journey-event-installed"));

    // The Control page: the led's pane follows the count without a Read.
    board->forget();
    ASSERT_TRUE(qvtest::activate(main->widget()));
    clickToolbar(QStringLiteral("Control"));
    std::shared_ptr<Ctrl_Master> led;
    ASSERT_TRUE(until([&] { return (led = pane<Ctrl_Master>(QStringLiteral("led"))) != nullptr; }));
    int first = 0;
    ASSERT_TRUE(until([&] { return (first = shownValue(*led, QStringLiteral("ticks")).toInt()) > 0; }));
    EXPECT_TRUE(until([&] { return shownValue(*led, QStringLiteral("ticks")).toInt() >= first + 2; }))
        << shownValue(*led, QStringLiteral("ticks")).toStdString();
    std::vector<std::string> const asked = board->commands();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "Read"), 0) << ::testing::PrintToString(asked);
    qvtest::screenshot(main->widget(), QStringLiteral("journey-pane-follows-the-event"));
}
