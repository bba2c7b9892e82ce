// A user installs a display design on a device: Designer > Display, a
// rectangle dragged onto the page, the device and display driver chosen in
// the settings, File > Install Design..., the review confirmed; the device
// double draws the rectangle (also under Xvfb).

#include "tests/designer/pagedesign/DisplayInstallFixture.h"

#include "designer/mainwindow/winQVDesigner.h"
#include "designer/pagedesign/winDesignUpload.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/pagedesign/PaletteDrag.h"
#include "tests/support/DisplayCallsPainter.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>

using namespace displayanswers;

// Takes the user's way through the windows, where load() of the base class would set the designer
// up by code. A kind dragged from the palette becomes an element of the present page, the device
// and then its driver are picked from lists that fill as the double answers, and the File menu
// starts the install. Answers to the questions raised are queued beforehand. The macro that
// reached the double is then run and its recorded calls are compared with the element's own
// geometry.
class DisplayInstallJourneyTest : public DisplayInstallTest {
protected:
    // Gives -1 for a text that is not listed yet, so a wait can poll with it until the list has
    // filled.
    static int rowOf(ravik::DesktopComboBox const& box, QString const& text)
    {
        for (int row = 0; row < box.RowCount(); ++row)
            if (box.RowTextAt(row) == text)
                return row;
        return -1;
    }
};

TEST_F(DisplayInstallJourneyTest, ARectangleInstalledFromTheFileMenuIsDrawnByTheDevice)
{
    ASSERT_TRUE(started);
    qvtest::DoubleOptions options;
    options.offered = {{"tft", 8221}};
    options.drivers = {{"disp", 8221}};
    ASSERT_TRUE(startDouble(options));
    key = QString::fromStdString(device->deviceKey());
    ASSERT_TRUE(qvtest::activate(main->widget()));
    qvtest::chooseMenuEntry(*main, QStringLiteral("DesignerDisplay"));
    designer = ravik::DesktopWindow::Implicit<winDesignerDisplay>();
    ASSERT_TRUE(qvtest::activate(designer->widget()));
    ASSERT_TRUE(dragKind(*designer, QStringLiteral("Rectangle"), QPoint(120, 90)));
    ASSERT_EQ(designer->Pane()->presentPage->arrayElements.size(), 1u);
    // The shared pointer stays on the element in the page, so the colour set here is installed and
    // its geometry can be read again after the install.
    auto const rectangle = designer->Pane()->presentPage->arrayElements[0];
    rectangle->backColor = ravik::Color::RGB(200, 30, 30);
    designer->Pane()->Refresh(true);

    // The settings: the device, then its display driver.
    ASSERT_TRUE(endToEndUntil([&] { return rowOf(*designer->fldMacroDevices(), key) >= 0; }));
    designer->fldMacroDevices()->SelectedRowIndex(rowOf(*designer->fldMacroDevices(), key));
    ASSERT_TRUE(endToEndUntil([&] { return rowOf(*designer->fldMacroDrivers(), QStringLiteral("disp")) >= 0; }));
    designer->fldMacroDrivers()->SelectedRowIndex(rowOf(*designer->fldMacroDrivers(), QStringLiteral("disp")));
    // The driver's configuration request has had its answer.
    ASSERT_TRUE(roundTrip() && roundTrip());

    // Not on the SD card; the review sends the message to the device.
    press(QStringLiteral("No"));
    // Queued before the menu entry is chosen, since the review opens during that command. Only the
    // device column is ticked, which leaves one MacroInstall to send.
    ravik::Dialogs::QueueWindowAnswer([](ravik::DesktopWindow& w) {
        auto& review = static_cast<winDesignUpload&>(w);
        review.Check_All(winDesignUpload::DeviceColumn, true);
        review.Check_All(winDesignUpload::HomeColumn, false);
        review.btnUpload()->Press();
    });
    device->forget();
    ASSERT_TRUE(qvtest::chooseBarItem(*designer, QStringLiteral("FileInstallDesign")));
    ASSERT_TRUE(endToEndUntil([&] { return designer->dictMessages().Completed(); }));
    // Fails if one of the two queued answers was left over, that is, if a question never came up.
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    EXPECT_EQ(device->commands(), std::vector<std::string>{"MacroInstall"});

    // The page was never renamed, so its macro goes by the name Untitled.
    std::vector<std::string> const calls = drawn("{drv.disp.Untitled();}");
    std::string const box = std::to_string(rectangle->left) + "," + std::to_string(rectangle->top) + ","
                            + std::to_string(rectangle->width) + "," + std::to_string(rectangle->height);
    // Looked up rather than compared as a whole list, because clearing, background and update
    // calls surround these two.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "disp.setPen(200,30,30,1)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "disp.fillRect(" + box + ",false)"), calls.end());

    // The device's picture beside the designer's page.
    QWidget pair;
    auto* layout = new QHBoxLayout(&pair);
    auto* onDevice = new QLabel;
    // The calls are still those of the macro run above, as drawn() forgets earlier ones before it
    // runs the script.
    onDevice->setPixmap(QPixmap::fromImage(qvtest::paintDisplayCalls(device->calls(), 320, 240)));
    auto* onCanvas = new QLabel;
    onCanvas->setPixmap(designer->Pane()->widget()->grab());
    layout->addWidget(onDevice, 0, Qt::AlignTop);
    layout->addWidget(onCanvas, 0, Qt::AlignTop);
    pair.adjustSize();
    qvtest::screenshot(&pair, QStringLiteral("display-install-device-beside-canvas"));
}
