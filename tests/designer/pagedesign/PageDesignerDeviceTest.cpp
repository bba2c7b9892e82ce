// The page designer with a device on loopback: its install target box lists
// the devices the engine knows each time the window becomes active.

#include "designer/pagedesign/winDesignerDisplay.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/qt/RealInput.h"

class PageDesignerDeviceTest : public AppWithDeviceDouble {};

TEST_F(PageDesignerDeviceTest, ActivatingTheWindowListsTheLinkedDeviceAsAnInstallTarget)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    QString const key = QString::fromStdString(device->deviceKey());
    ASSERT_TRUE(qvtest::activate(main->widget()));
    qvtest::chooseMenuEntry(*main, QStringLiteral("DesignerDisplay"));
    auto designer = ravik::DesktopWindow::Implicit<winDesignerDisplay>();
    ASSERT_TRUE(qvtest::activate(designer->widget()));
    ASSERT_TRUE(endToEndUntil([&] {
        auto const& box = *designer->fldMacroDevices();
        for (int row = 0; row < box.RowCount(); ++row)
            if (box.RowTextAt(row) == key)
                return true;
        return false;
    })) << key.toStdString();
    EXPECT_TRUE(designer->gbMacro()->Visible());
    EXPECT_EQ(designer->fldMacroDevices()->Text(), QString());
}
