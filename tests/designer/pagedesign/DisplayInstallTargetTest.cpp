// The install target in the page designer's settings: the device's display
// and touch drivers listed apart, their sizes taken from their replies
// (a late reply for an earlier choice changes nothing), and the choices
// kept with the design.

#include "tests/designer/pagedesign/DisplayInstallFixture.h"

#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopTextField.h"
#include "tests/support/qt/Screenshot.h"

#include <QTemporaryDir>

namespace {

// Drives the settings fields of the designer and checks that fields, design and device reply stay
// in step. Choosing a driver sends a request whose answer fills the size fields and the design
// later, so the checks wait for the text or for round trips. The last part saves the design,
// clears the touch choice and opens the file again to see the target return. Steps build on each
// other: the sizes reached early are the ones expected after reopening.
std::vector<QString> rowsOf(ravik::DesktopComboBox const& box)
{
    std::vector<QString> rows;
    for (int row = 0; row < box.RowCount(); ++row)
        rows.push_back(box.RowTextAt(row));
    return rows;
}

} // namespace

TEST_F(DisplayInstallTest, TheTargetListsItsDriversApartAndTakesTheirSizes)
{
    ASSERT_TRUE(started);
    // The touch driver is left unchosen, so its list can be checked before a choice brings its
    // size.
    ASSERT_TRUE(load(false));
    ASSERT_TRUE(device->run("{drv.disp.cfg.width = 320; drv.disp.cfg.height = 240;}"));
    ASSERT_TRUE(endToEndUntil([&] { return designer->fldMacroTouch()->RowCount() > 0; }));
    EXPECT_EQ(rowsOf(*designer->fldMacroDrivers()), std::vector<QString>{QStringLiteral("disp")});
    EXPECT_EQ(rowsOf(*designer->fldMacroTouch()), std::vector<QString>{QStringLiteral("touch")});
    EXPECT_EQ(design()->macroDevice, key);

    // Emptying the field first makes the next line a new choice, which fetches the width and
    // height set on the double after load().
    designer->fldMacroDrivers()->Text({});
    designer->fldMacroDrivers()->Text(QStringLiteral("disp"));
    ASSERT_TRUE(endToEndUntil([&] { return designer->fldSizeWidth()->Text() == QLatin1String("320"); }));
    EXPECT_EQ(designer->fldSizeHeight()->Text(), QStringLiteral("240"));
    designer->fldMacroTouch()->Text(QStringLiteral("touch"));
    ASSERT_TRUE(endToEndUntil([&] { return designer->fldheightTouch()->Text() == QLatin1String("280"); }));
    EXPECT_EQ(designer->fldwidthTouch()->Text(), QStringLiteral("320"));
    EXPECT_EQ(design()->macroDriver, QStringLiteral("disp"));
    EXPECT_EQ(design()->macroTouch, QStringLiteral("touch"));
    // The screen is 320 by 240 and the touch area 320 by 280; the design itself ends at 320 by
    // 280, so it reaches down to the taller of the two.
    EXPECT_EQ((std::vector<std::int64_t>{design()->widthScreen, design()->heightScreen, design()->widthTouch,
                                         design()->heightTouch, design()->width, design()->height}),
              (std::vector<std::int64_t>{320, 240, 320, 280, 320, 280}));
    qvtest::screenshot(designer->widget(), "display-install-settings");

    // The reply for "disp" arrives after "other" was chosen.
    ASSERT_TRUE(device->run("{drv.disp.cfg.width = 400;}"));
    designer->fldMacroDrivers()->Text({});
    designer->fldMacroDrivers()->Text(QStringLiteral("disp"));
    designer->fldMacroDrivers()->Text(QStringLiteral("other"));
    // Gives the late reply time to arrive; without this the checks below could pass before it
    // came.
    ASSERT_TRUE(roundTrip() && roundTrip());
    EXPECT_EQ(designer->fldSizeWidth()->Text(), QStringLiteral("320"));
    EXPECT_EQ(design()->widthScreen, 320);
    EXPECT_EQ(design()->macroDriver, QStringLiteral("other"));

    // Touch sizes typed by the user.
    struct Typed {
        char const* text;
        std::int64_t stored;
    };
    // Fractions are cut toward zero (12.9 gives 12), a negative size is kept, and text that is no
    // number or exceeds 64 bits gives 0.
    for (Typed const typed : {Typed{"12.9", 12}, Typed{"-20", -20}, Typed{"0.5", 0}, Typed{"0", 0}, Typed{"abc", 0},
                              Typed{"1e30", 0}}) {
        SCOPED_TRACE(typed.text);
        design()->widthTouch = 0;
        designer->fldwidthTouch()->Text(QString::fromLatin1(typed.text));
        // Called directly, because setting the text from code moves no focus.
        designer->fldwidthTouch_FocusLost();
        EXPECT_EQ(design()->widthTouch, typed.stored);
    }
    // The last typed case left 0; the reopened design is expected to show 320.
    designer->fldwidthTouch()->Text(QStringLiteral("320"));
    designer->fldwidthTouch_FocusLost();

    // The choices come back with the design.
    designer->fldMacroDrivers()->Text(QStringLiteral("disp"));
    QTemporaryDir folder;
    auto const file = std::make_shared<ravik::FolderItem>(folder.filePath(QStringLiteral("target.disp")));
    ravik::Dialogs::QueueFileAnswer(file);
    ASSERT_TRUE(designer->Cmd_DesignSaveAs());
    ASSERT_TRUE(designer->Cmd_DesignNew());
    // Emptied so that the touch driver found after opening can only come from the file.
    designer->fldMacroTouch()->Text({});
    ASSERT_TRUE(designer->Cmd_DesignOpen(file));
    EXPECT_EQ(designer->fldMacroDevices()->Text(), key);
    EXPECT_EQ(designer->fldMacroDrivers()->Text(), QStringLiteral("disp"));
    EXPECT_EQ(designer->fldMacroTouch()->Text(), QStringLiteral("touch"));
    EXPECT_EQ(designer->fldwidthTouch()->Text(), QStringLiteral("320"));
    EXPECT_EQ(designer->fldheightTouch()->Text(), QStringLiteral("280"));
}
