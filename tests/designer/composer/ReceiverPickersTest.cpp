// The receiver pickers over a seeded device mirror: the popup of known
// devices and the cascade of the user, project, device and driver fields.

#include "tests/designer/composer/ComposerFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

QStringList rowsOf(ravik::DesktopComboBox const& box)
{
    QStringList rows;
    for (int row = 0; row < box.RowCount(); ++row)
        rows << box.RowTextAt(row);
    return rows;
}

QStringList rowsOf(ravik::DesktopPopupMenu const& popup)
{
    QStringList rows;
    for (int row = 0; row < popup.RowCount(); ++row)
        rows << popup.RowTextAt(row);
    return rows;
}

} // namespace

TEST_F(ComposerTest, ThePopupListsTheKnownDevicesAndAChoiceFillsTheReceiverAndItsLists)
{
    ASSERT_TRUE(started);
    seedMirror();
    auto window = composer(local(), "mqtt");
    QStringList const devicesBefore = keysAt({"dev"});
    EXPECT_EQ(rowsOf(*window->popDeviceOnline()), QStringList({local(), "LAB_esp3", "lab_esp1", "lab_esp2"}));
    EXPECT_EQ(window->popDeviceOnline()->SelectedRowIndex(), -1);

    // The local device: its own settings, its project and device first in
    // the lists, its drivers.
    window->popDeviceOnline()->SelectedRowIndex(0);
    EXPECT_EQ(window->fldUser()->Text(), localSetting("user"));
    EXPECT_EQ(window->fldProject()->Text(), localSetting("project"));
    EXPECT_EQ(window->fldDevice()->Text(), "designer");
    EXPECT_EQ(rowsOf(*window->fldProject()).value(0), localSetting("project"));
    EXPECT_EQ(rowsOf(*window->fldDevice()).value(0), "designer");
    EXPECT_EQ(rowsOf(*window->fldDriver()), QStringList({"mqtt", "sys", "udp", "usb"}));

    // A mirrored device: its mirrored settings; the project "lab" of two
    // users lists the devices of both; only plain driver names are offered.
    window->fldDriver()->Text("typed driver");
    window->popDeviceOnline()->SelectedRowIndex(2);
    EXPECT_EQ(window->fldUser()->Text(), "anna");
    EXPECT_EQ(window->fldProject()->Text(), "lab");
    EXPECT_EQ(window->fldDevice()->Text(), "esp1");
    EXPECT_EQ(rowsOf(*window->fldProject()), QStringList({"LAB"})); // anna's two projects, spelled as first met
    EXPECT_EQ(rowsOf(*window->fldDevice()), QStringList({"esp3", "esp1", "esp2"}));
    EXPECT_EQ(rowsOf(*window->fldDriver()), QStringList({"adc1", "led", "sys"}));
    EXPECT_EQ(window->fldDriver()->Text(), "");

    // A rebuild of the popup leaves it without a selection, which changes
    // no field.
    window->Init_New(local(), "mqtt");
    EXPECT_EQ(window->popDeviceOnline()->SelectedRowIndex(), -1);
    EXPECT_EQ(window->fldUser()->Text(), "anna");
    EXPECT_EQ(window->fldDevice()->Text(), "esp1");

    // A device typed by hand that the mirror does not know: no drivers, the
    // driver text stays.
    window->fldDriver()->Text("kept");
    window->fldDevice()->Text("ghost");
    EXPECT_EQ(window->fldDriver()->RowCount(), 0);
    EXPECT_EQ(window->fldDriver()->Text(), "kept");

    // Reading the tree added nothing to the mirror.
    EXPECT_EQ(keysAt({"dev"}), devicesBefore);
    EXPECT_EQ(keysAt({"dev", "lab_esp1", "drv"}), QStringList({"adc1", "bad name", "led", "sys"}));
}

TEST_F(ComposerTest, AUserTypedLetterByLetterRebuildsTheProjectsAndAnEmptiedUserKeepsTheLists)
{
    ASSERT_TRUE(started);
    seedMirror();
    auto window = composer(local(), "mqtt");
    window->popDeviceOnline()->SelectedRowIndex(3); // ben, lab, esp2
    window->Show();
    ASSERT_EQ(window->fldDevice()->Text(), "esp2");
    ASSERT_EQ(rowsOf(*window->fldDriver()), QStringList({"relay", "sys"}));

    QLineEdit* user = static_cast<QComboBox*>(window->fldUser()->widget())->lineEdit();
    ASSERT_NE(user, nullptr);
    user->clear();
    // Emptying the user changed nothing of the other fields.
    EXPECT_EQ(window->fldProject()->Text(), "lab");
    EXPECT_EQ(window->fldDevice()->Text(), "esp2");
    EXPECT_EQ(rowsOf(*window->fldProject()), QStringList({"lab"}));

    struct Step {
        char letter;
        QStringList projects;
    } const steps[] = {{'a', {}}, {'n', {}}, {'n', {}}, {'a', {"LAB"}}};
    for (Step const& step : steps) {
        SCOPED_TRACE(step.letter);
        window->fldDevice()->Text("esp2");
        window->fldDriver()->Text("relay");
        QTest::keyClick(user, step.letter);
        EXPECT_EQ(window->fldProject()->Text(), "");
        EXPECT_EQ(window->fldDevice()->Text(), "");
        EXPECT_EQ(window->fldDriver()->Text(), "");
        EXPECT_EQ(rowsOf(*window->fldProject()), step.projects);
        EXPECT_EQ(window->fldDevice()->RowCount(), 0);
        EXPECT_EQ(window->fldDriver()->RowCount(), 0);
    }
    EXPECT_EQ(window->fldUser()->Text(), "anna");

    // Choosing the project lists the devices of every user in it.
    window->fldProject()->SelectedRowIndex(0);
    EXPECT_EQ(window->fldProject()->Text(), "LAB");
    EXPECT_EQ(rowsOf(*window->fldDevice()), QStringList({"esp3", "esp1", "esp2"}));

    // Nothing typed reached the mirror.
    EXPECT_EQ(keysAt({"dev"}), QStringList({"LAB_esp3", "lab_esp1", "lab_esp2"}));
}
