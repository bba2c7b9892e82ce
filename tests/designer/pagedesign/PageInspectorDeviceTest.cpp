// The inspector's device, driver and value choosers against the device
// double on loopback: what they offer from the device mirror and the
// configuration requests they send.

#include "designer/catalogue/GlobalPickers.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/winDesignerDisplay.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/qt/RealInput.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>

using ravik::Dialogs;

// Runs the Display designer's property inspector against a device double, end to end. openOnText
// puts a Text element on the page by a synthetic drag, choose plays a click on a property's value
// cell, and configsAsked reads back which GetConfig requests the double received. The tests queue
// a dialog answer, click, then check three places: the choices offered, the element's field and
// the requests. Both tests need the application started and the double running before they open
// the designer.
class PageInspectorDeviceTest : public AppWithDeviceDouble {
protected:
    // The Display designer from the Designer menu, a text element dropped
    // on its page and inspected.
    std::shared_ptr<winDesignerDisplay> openOnText()
    {
        EXPECT_TRUE(qvtest::activate(main->widget()));
        qvtest::chooseMenuEntry(*main, QStringLiteral("DesignerDisplay"));
        auto designer = ravik::DesktopWindow::Implicit<winDesignerDisplay>();
        auto const& palette = designer->BoxElements();
        for (int row = 0; row < palette->RowCount(); ++row) {
            if (palette->CellTextAt(row, 0) != QLatin1String("Text"))
                continue;
            // The drag events keep only a raw pointer to this data, so it has to outlive both
            // sendEvent calls, which deliver synchronously.
            std::unique_ptr<QMimeData> const data = palette->rowMimeData(row);
            QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(designer->Pane()->widget(), &enter);
            QDropEvent drop(QPointF(50, 50), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(designer->Pane()->widget(), &drop);
        }
        return designer;
    }
    // A click on the value cell of the property's row.
    static void choose(winDesignerDisplay& designer, QString const& name)
    {
        ravik::DesktopListBox& list = *designer.BoxInspector();
        int const row = designer.BoxInspector_PropertyRow(name);
        // The release is raised only when a handler claimed the press, so an unclaimed press ends
        // the click here.
        if (list.CellPressed.Raise(list, row, 1, 5, 5))
            list.CellReleased.Raise(list, row, 1);
    }
    // The GetConfig requests that reached the double, by driver.
    std::vector<std::string> configsAsked()
    {
        std::vector<std::string> drivers;
        // A request without a driver field is kept as an empty string rather than skipped, so it
        // still makes an exact comparison with an expected list fail.
        for (qvtest::RecordedRequest const& each : device->requests())
            if (each.cmd == "GetConfig")
                drivers.push_back(each.fields.count("driver") ? each.fields.at("driver") : std::string());
        return drivers;
    }
};

// Walks one element from no device to device, driver and variable in that order, since each
// chooser depends on the choice before it. The request record is cleared before each step, so
// every comparison covers that step's requests alone.
TEST_F(PageInspectorDeviceTest, ADeviceChosenAsksForItsDriversAndADriverForItsValues)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    std::shared_ptr<winDesignerDisplay> const designer = openOnText();
    ASSERT_FALSE(designer->Pane()->presentPage->arrayElements.empty());
    std::shared_ptr<CPageElement> const text = designer->Pane()->presentPage->arrayElements.back();
    ravik::DesktopListBox& list = *designer->BoxInspector();
    QString const key = QString::fromStdString(device->deviceKey());

    // An empty device: the driver chooser does nothing at all.
    std::size_t const asked = Dialogs::Requests().size();
    choose(*designer, "driver");
    EXPECT_EQ(Dialogs::Requests().size(), asked);
    EXPECT_EQ(list.EditedRow(), -1);

    ASSERT_TRUE(device->forget());
    // The answer must be queued before the click, because the chooser takes it while choose is
    // still running.
    Dialogs::QueueChoice(key);
    choose(*designer, "device");
    EXPECT_TRUE(Dialogs::Requests().back().choices.contains(key));
    EXPECT_EQ(text->device, key);
    ASSERT_TRUE(endToEndUntil([&] { return configsAsked() == std::vector<std::string>{"sys"}; }));

    // The drivers the mirror now holds, then "-" and "Custom".
    ASSERT_TRUE(device->forget());
    // The answer arrives asynchronously, so the poll pumps events until the menu exists. Two
    // entries are the fixed "-" and "Custom", so a count above 2 means at least one driver is
    // listed.
    ASSERT_TRUE(endToEndUntil([&] {
        QCoreApplication::processEvents();
        auto const menu = Globals::Menu_Drivers(key);
        return menu && menu->Count() > 2;
    }));
    Dialogs::QueueChoice("adc1");
    choose(*designer, "driver");
    QStringList const drivers = Dialogs::Requests().back().choices;
    EXPECT_TRUE(drivers.contains("led") && drivers.contains("adc1")) << drivers.join(',').toStdString();
    // Takes the last two entries: with 5 choices, mid(3) yields the fourth and fifth.
    EXPECT_EQ(drivers.mid(drivers.size() - 2), QStringList({"-", "Custom"}));
    EXPECT_EQ(text->driver, "adc1");
    ASSERT_TRUE(endToEndUntil([&] { return configsAsked() == std::vector<std::string>{"adc1"}; }));

    // A value chosen sends nothing; "Custom" opens the cell for typing.
    ASSERT_TRUE(device->forget());
    ASSERT_TRUE(endToEndUntil([&] {
        QCoreApplication::processEvents();
        return Globals::Menu_DriverValues(key, "adc1") != nullptr;
    }));
    Dialogs::QueueChoice("Custom");
    choose(*designer, "variable");
    EXPECT_EQ(list.EditedRow(), designer->BoxInspector_PropertyRow("variable"));
    // Moves the edit off the variable cell before the chooser is opened again.
    list.EditCellAt(0, 0);
    QStringList const values = Dialogs::Requests().back().choices;
    ASSERT_GE(values.size(), 3);
    Dialogs::QueueChoice(values.front());
    choose(*designer, "variable");
    EXPECT_EQ(text->variable, values.front());
    // An absence proves nothing while a request may still be under way, so a full exchange with
    // the double comes before the empty check.
    EXPECT_TRUE(roundTrip());
    EXPECT_TRUE(configsAsked().empty());

    // A device the mirror holds no map for: the cells open for typing.
    list.CellTextAt(designer->BoxInspector_PropertyRow("device"), 1, "elsewhere");
    choose(*designer, "driver");
    // Unlike the empty device above, which left EditedRow at -1, an unknown device still lets the
    // driver be entered by hand.
    EXPECT_EQ(list.EditedRow(), designer->BoxInspector_PropertyRow("driver"));
    list.EditCellAt(0, 0);
}

TEST_F(PageInspectorDeviceTest, ASilentDeviceLeavesTheChoosersResponsive)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    std::shared_ptr<winDesignerDisplay> const designer = openOnText();
    ASSERT_FALSE(designer->Pane()->presentPage->arrayElements.empty());
    std::shared_ptr<CPageElement> const text = designer->Pane()->presentPage->arrayElements.back();
    QString const key = QString::fromStdString(device->deviceKey());
    qvtest::DoubleFault silent;
    silent.kind = "silent";
    silent.cmd = "GetConfig";
    // The fault has to be in place before the device is chosen, since that choice is what sends
    // the GetConfig.
    ASSERT_TRUE(device->setFault(silent));

    Dialogs::QueueChoice(key);
    choose(*designer, "device");
    EXPECT_EQ(text->device, key);
    // The answer never comes; the window goes on taking edits.
    EXPECT_TRUE(endToEndUntil([&] {
        // Matching the fault as well as the command shows that the request arrived and was left
        // unanswered, not merely that nothing was sent.
        for (qvtest::RecordedRequest const& each : device->requests())
            if (each.cmd == "GetConfig" && each.fault == "silent")
                return true;
        return false;
    }));
    ravik::DesktopListBox& list = *designer->BoxInspector();
    list.CellTextAt(designer->BoxInspector_PropertyRow("width"), 1, "77");
    // Setting the cell text stands for the typing; this call ends the edit and carries 77 into the
    // element's width.
    designer->BoxInspector_Action(designer->BoxInspector_PropertyRow("width"), 1);
    EXPECT_EQ(text->width, 77);
}
