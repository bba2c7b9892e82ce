// The Event page's form: its controls and layout, opening on a device and
// driver, the selection and field handlers, and the form's state after
// Init, Reset and New.

#include "tests/designer/editors/EventPaneFixture.h"

#include "designer/app/AppGlobals.h"
#include "ravik/ui/DesktopLabel.h"

// Drives the Event page without device replies and reads it back as text: form() for the fields,
// buttons() for New, Test, Install and Save, popupRows() and listRows() for the lists. Init opens
// a device and driver and fills the lists; selecting, typing or New then changes the form, and the
// buttons follow it. Setting a control from a test runs the page's handlers unless isSetControl is
// raised, so the order of calls within a test matters. Dialog answers have to be queued before the
// call that asks.
TEST_F(EventPaneTest, BuildingShowsTheBlankFormWithChangeSelectedAndNoHandlerRun)
{
    EXPECT_EQ(pane->popCondition()->RowCount(), 12);
    // The row index doubles as the type number of a stored event: type 1 loads as Below, 3 as
    // Above and 11 as Timer. Moving a row would change the meaning of events already saved.
    EXPECT_EQ(pane->popCondition()->SelectedRowIndex(), 10);
    EXPECT_EQ(pane->popCondition()->RowTextAt(10), QStringLiteral("Change"));
    EXPECT_EQ(pane->popCondition()->RowTextAt(11), QStringLiteral("Timer"));
    EXPECT_EQ(buttons(), QStringLiteral("----"));
    EXPECT_EQ(form(), QStringLiteral("||Change||off"));
    EXPECT_EQ(pane->deviceName, QString());
    EXPECT_FALSE(pane->isSetControl);
    EXPECT_EQ(pane->fldEventName()->MaximumCharactersAllowed(), 12);
    EXPECT_EQ(pane->fldValue()->MaximumCharactersAllowed(), 0);
    EXPECT_EQ(pane->GroupBox1()->Caption(), QStringLiteral("Events"));
    EXPECT_EQ(pane->GroupBox2()->Caption(), QStringLiteral("Code"));
    EXPECT_EQ(pane->GroupBox3()->Caption(), QStringLiteral("Install event to"));
    for (auto const& [name, caption] : {std::pair{"Label7", "Location"}, std::pair{"Label1", "If Variable"},
                                        std::pair{"Label2", "condition"}, std::pair{"Label3", "Value"},
                                        std::pair{"Label8", "Device"}, std::pair{"Label9", "Driver"},
                                        std::pair{"Label4", "Name"}}) {
        ASSERT_TRUE(pane->label(name)) << name;
        EXPECT_EQ(pane->label(name)->Text(), QString::fromLatin1(caption));
    }
    EXPECT_EQ(pane->fldCode()->TabulatorLength, 4);
    EXPECT_EQ(pane->fldCode()->KeywordColor, ravik::Color(0xFF00FF));
    EXPECT_EQ(pane->fldCode()->CompleteBoxColor, ravik::Color(0x606060));
}

TEST_F(EventPaneTest, TheLayoutHoldsAtTheDesignSizeAndFollowsTheHostsGrowth)
{
    // Window positions of the controls: groups and the buttons on the pane.
    struct Place {
        std::shared_ptr<ravik::DesktopUIControl> control;
        int left, top, width, height;
        // Each factor is multiplied by the growth d: 0 holds the value, 1 follows the host. With d
        // at 40, btnInstall moves from 487, 466 to 527, 506 and keeps its size.
        int dLeft, dTop, dWidth, dHeight; // per pixel of growth in both axes
    };
    // Uses window coordinates because fields in the groups and buttons on the pane have different
    // parents. They equal positions on the pane, which the fixture embeds at 0, 0.
    auto placeOf = [](ravik::DesktopUIControl& c) {
        QPoint const at = c.widget()->mapTo(c.widget()->window(), QPoint(0, 0));
        return QRect(at, QSize(c.Width(), c.Height()));
    };
    std::vector<Place> const places = {
        {pane->GroupBox1(), 10, 0, 449, 163, 0, 0, 1, 0},
        {pane->GroupBox3(), 464, 0, 212, 163, 1, 0, 0, 0},
        {pane->GroupBox2(), 10, 208, 666, 250, 0, 0, 1, 1},
        {pane->btnNew(), 20, 466, 80, 20, 0, 1, 0, 0},
        {pane->btnTest(), 120, 466, 80, 20, 0, 1, 0, 0},
        {pane->btnInstall(), 487, 466, 80, 20, 1, 1, 0, 0},
        {pane->btnSave(), 587, 466, 80, 20, 1, 1, 0, 0},
        {pane->popCondition(), 263, 176, 120, 20, 0, 0, 0, 0},
        {pane->fldValue(), 434, 175, 100, 22, 0, 0, 0, 0},
        {pane->popLocation(), 80, 26, 180, 20, 0, 0, 0, 0},
        {pane->BoxEvents(), 20, 55, 240, 99, 0, 0, 0, 0},
        {pane->BoxVariables(), 272, 26, 177, 129, 0, 0, 1, 0},
        {pane->fldEventName(), 520, 76, 145, 22, 1, 0, 0, 0},
        {pane->fldCode(), 19, 238, 649, 210, 0, 0, 1, 1},
    };
    window->Show();
    for (int d : {0, 40}) {
        SCOPED_TRACE(d);
        pane->SetBounds(0, 0, Ctrl_Events::DesignWidth + d, Ctrl_Events::DesignHeight + d);
        for (Place const& p : places) {
            SCOPED_TRACE(p.control->Name().toStdString());
            EXPECT_EQ(placeOf(*p.control), QRect(p.left + p.dLeft * d, p.top + p.dTop * d, p.width + p.dWidth * d,
                                                 p.height + p.dHeight * d));
        }
    }
}

TEST_F(EventPaneTest, InitListsTheDriversWithEventsTheHomeAndTheDevices)
{
    // Local: lamp has no events yet, so the page opens at home.
    pane->Init("home_desktop", "lamp");
    // The fixture gives lamp an empty evt map, which earns no row. What remains is the blank
    // separator in row 0 and home in row 1, the one selected.
    EXPECT_EQ(popupRows(*pane->popLocation()), (QStringList{"=", "home=:home.evt"}));
    EXPECT_EQ(pane->popLocation()->SelectedRowIndex(), 1);
    EXPECT_EQ(pane->BoxEvents()->ColumnCount(), 1);
    EXPECT_EQ(pane->GroupBox1()->Caption(), QStringLiteral("Events stored in home.evt"));
    EXPECT_EQ(popupRows(*pane->popDeviceOnline()).first(), QStringLiteral("home_desktop="));
    EXPECT_EQ(pane->popDeviceOnline()->RowCount(), 2);
    EXPECT_EQ(pane->popDeviceOnline()->RowTextAt(1), QStringLiteral("lab_esp"));
    QStringList drivers;
    for (int row = 0; row < pane->popDeviceDriver()->RowCount(); ++row)
        drivers << pane->popDeviceDriver()->RowTextAt(row);
    EXPECT_EQ(drivers, Commands::KeysOf(Commands::TreeValue({"drv"})));
    EXPECT_EQ(pane->popDeviceDriver()->RowTextAt(pane->popDeviceDriver()->SelectedRowIndex()), QStringLiteral("lamp"));
    EXPECT_EQ(buttons(), QStringLiteral("N---"));

    // Remote: led holds blink, so its row is chosen with the installed
    // layout and the driver's caption.
    pane->Init("lab_esp", "led");
    // The row of led now comes before the separator, which moves home to row 2 and makes row 0 the
    // selection.
    EXPECT_EQ(popupRows(*pane->popLocation()), (QStringList{"led=:dev.lab_esp.drv.led.evt", "=", "home=:home.evt"}));
    EXPECT_EQ(pane->popLocation()->SelectedRowIndex(), 0);
    EXPECT_EQ(pane->BoxEvents()->ColumnCount(), 2);
    EXPECT_EQ(pane->BoxEvents()->HeaderAt(0), QStringLiteral("Installed Events"));
    EXPECT_EQ(pane->BoxEvents()->HeaderAt(1), QStringLiteral("En"));
    EXPECT_EQ(pane->GroupBox1()->Caption(), QStringLiteral("Events for driver led on device lab_esp"));
    EXPECT_EQ(listRows(), QStringList{"blink [x]"});
    EXPECT_EQ(pane->popDeviceOnline()->SelectedRowIndex(), 1);
    EXPECT_EQ(pane->popDeviceDriver()->RowCount(), 2);
    EXPECT_EQ(pane->popDeviceDriver()->RowTextAt(pane->popDeviceDriver()->SelectedRowIndex()), QStringLiteral("led"));
    EXPECT_EQ(pane->driverName, QStringLiteral("led"));

    // Init never piles rows up.
    pane->Init("lab_esp", "led");
    EXPECT_EQ(pane->popLocation()->RowCount(), 3);
    EXPECT_EQ(pane->popDeviceOnline()->RowCount(), 2);
}

TEST_F(EventPaneTest, HomeFoldersRebuildTheLocationsWithoutRunningTheirHandlerTwice)
{
    put(":home.evt.lamps.night.dim", homeEvent("power", 0, rvk::Variant(std::int64_t(1)), "{x=1}"));
    pane->Init("home_desktop", "lamp");
    ASSERT_EQ(listRows(), QStringList{"lamps"});
    pane->BoxEvents()->SelectedRowIndex(0);
    // The double press opens the folder: its row goes in between the separator and home and is
    // selected, while the list moves down one level.
    pane->BoxEvents()->DoublePressed.Raise(*pane->BoxEvents(), 0);
    EXPECT_EQ(popupRows(*pane->popLocation()),
              (QStringList{"=", "lamps=:home.evt.lamps", "home=:home.evt"}));
    EXPECT_EQ(pane->popLocation()->SelectedRowIndex(), 1);
    EXPECT_EQ(listRows(), QStringList{"night"});
    // Choosing "home" again lists the top.
    pane->popLocation()->SelectedRowIndex(2);
    // Home was row 2 while the folder was open. Choosing it rebuilds the very rows it was chosen
    // from, so the handler must not answer its own changes.
    EXPECT_EQ(listRows(), QStringList{"lamps"});
    EXPECT_EQ(popupRows(*pane->popLocation()), (QStringList{"=", "home=:home.evt"}));
}

TEST_F(EventPaneTest, TheTimerPresetIsForTheUsersChoiceAndTheNameIsProposedOnlyForUntitled)
{
    pane->Init("lab_esp", "led");
    // New leaves the condition unselected, shown as "-". Name, device and driver are there
    // already, so it is the missing condition that keeps Test, Install and Save off.
    pane->Cmd_EventNew();
    EXPECT_EQ(form(), QStringLiteral("Untitled||-||off"));
    EXPECT_EQ(buttons(), QStringLiteral("N---"));
    pane->fldVariable()->Text(QStringLiteral("averyverylongvariable"));
    pane->fldValue()->Text(QStringLiteral("7"));
    // While the name is Untitled, a choice proposes one from the condition's first three letters,
    // an underscore and the variable. Abo_ plus averyverylon makes sixteen characters, of which
    // the field keeps Abo_averyver.
    selectCondition("Above");
    // The proposal cuts the variable at twelve, the field at twelve.
    EXPECT_EQ(form(), QStringLiteral("Abo_averyver|averyverylongvariable|Above|7|off"));
    EXPECT_EQ(buttons(), QStringLiteral("NTIS"));
    // Choosing Timer blanks the variable and sets the value to 5000. The name is no longer
    // Untitled, so it stays.
    selectCondition("Timer");
    EXPECT_EQ(form(), QStringLiteral("Abo_averyver||Timer|5000|off"));

    // Lower case counts as untitled too, so the next choice proposes again: Equ from EqualBelow
    // gives Equ_level. The 5000 left by Timer stays in the value.
    pane->fldEventName()->Text(QStringLiteral("untitled"));
    pane->fldVariable()->Text(QStringLiteral("level"));
    selectCondition("EqualBelow");
    EXPECT_EQ(form(), QStringLiteral("Equ_level|level|EqualBelow|5000|off"));

    // A loaded timer event keeps its own period and variable.
    put(":home.evt.tick", homeEvent("level", 11, rvk::Variant(std::int64_t(250)), "{x=1}"));
    // Type 11 selects the Timer row without the preset of a user's choice; running it here would
    // turn 250 into 5000 and blank level.
    pane->Cmd_EventLoad(":home.evt.tick");
    EXPECT_EQ(form(), QStringLiteral("tick|level|Timer|250|off"));
}

TEST_F(EventPaneTest, ResetNewAndTheButtonsFollowTheFormsState)
{
    pane->Init("lab_esp", "led");
    // Set beforehand because the two ways of clearing differ: New keeps the start flag, Reset
    // turns it off.
    pane->fldStartEnabled()->Value(true);
    pane->Cmd_EventNew();
    EXPECT_TRUE(pane->fldStartEnabled()->Value());
    EXPECT_EQ(code(), QStringLiteral("{\n}"));
    EXPECT_TRUE(pane->fldEventName()->Enabled());
    EXPECT_TRUE(pane->BoxVariables()->Enabled());
    QStringList offered;
    for (int row = 0; row < pane->fldVariable()->RowCount(); ++row)
        offered << pane->fldVariable()->RowTextAt(row);
    // These are the names on the first level under the driver's var, in sorted order;
    // settings.inner appears just as settings.
    EXPECT_EQ(offered, (QStringList{"enabled", "flag", "label", "level", "ratio", "settings"}));
    EXPECT_EQ(pane->BoxVariables()->rootPath, QStringLiteral(":dev.lab_esp.drv.led.var"));

    // One character of name with a condition, device and driver is enough.
    pane->fldEventName()->Text(QStringLiteral("x"));
    selectCondition("Change");
    EXPECT_EQ(buttons(), QStringLiteral("NTIS"));

    // With false, Reset clears and locks the form but keeps the opened device and driver. With
    // true, further down, it empties the location, event, device and driver lists as well.
    pane->Reset(false);
    EXPECT_EQ(form(), QStringLiteral("||-||off"));
    EXPECT_EQ(buttons(), QStringLiteral("N---"));
    EXPECT_FALSE(pane->fldEventName()->Enabled());
    EXPECT_EQ(pane->popDeviceDriver()->RowCount(), 2);
    EXPECT_EQ(pane->popDeviceOnline()->SelectedRowIndex(), 1);

    // The pane's own changes under isSetControl leave the buttons alone.
    pane->btnSave()->Enabled(true);
    // Save was switched on by hand as a marker. The form has no condition now, so a handler run on
    // the name change would switch it off again.
    pane->isSetControl = true;
    pane->fldEventName()->Text(QStringLiteral("y"));
    EXPECT_TRUE(pane->btnSave()->Enabled());
    pane->isSetControl = false;

    pane->Reset(true);
    EXPECT_EQ(pane->popLocation()->RowCount(), 0);
    EXPECT_EQ(pane->BoxEvents()->RowCount(), 0);
    EXPECT_EQ(pane->popDeviceOnline()->RowCount(), 0);
    EXPECT_EQ(pane->popDeviceDriver()->RowCount(), 0);
    EXPECT_EQ(buttons(), QStringLiteral("N---"));

    // New before any device: the completion is the whole tree's.
    auto blank = std::make_shared<Ctrl_Events>();
    blank->EmbedWithin(*window, 0, 0, Ctrl_Events::DesignWidth, Ctrl_Events::DesignHeight);
    blank->Cmd_EventNew();
    ASSERT_TRUE(blank->fldCode()->currentEdit);
    EXPECT_TRUE(blank->fldCode()->currentEdit->AutoDict->HasKey(QStringLiteral("drv")));
}

TEST_F(EventPaneTest, TheVariableTreeFillsTheVariableAndValueAndDeselectingTheListClearsTheForm)
{
    pane->Init("home_desktop", "lamp");
    pane->Cmd_EventNew();
    EXPECT_EQ(pane->BoxVariables()->rootPath, QStringLiteral(":drv.lamp.var"));
    auto const list = pane->BoxVariables()->LBEntries();
    int row = -1;
    for (int each = 0; each < list->RowCount(); ++each) {
        if (list->CellTextAt(each, 0) == QLatin1String("power"))
            row = each;
    }
    ASSERT_GE(row, 0);
    list->SelectedRowIndex(row);
    EXPECT_EQ(pane->fldVariable()->Text(), QStringLiteral("power"));
    EXPECT_EQ(pane->fldValue()->Text(), QStringLiteral("12"));

    put(":home.evt.dim", homeEvent("power", 1, rvk::Variant(std::int64_t(3)), "{x=1}"));
    // The event was written straight into the tree, so the list has to be shown again before its
    // row 0 is dim.
    pane->BoxEvents_Show(":home.evt");
    pane->BoxEvents()->SelectedRowIndex(0);
    EXPECT_EQ(form(), QStringLiteral("dim|power|Below|3|off"));
    // Deselecting clears the form and returns to the default device, but the locations stay: the
    // separator and home are the two rows.
    pane->BoxEvents()->SelectedRowIndex(-1);
    EXPECT_EQ(form(), QStringLiteral("||-||off"));
    EXPECT_EQ(pane->popDeviceOnline()->RowTextAt(pane->popDeviceOnline()->SelectedRowIndex()),
              Globals::deviceDefault());
    EXPECT_EQ(pane->popLocation()->RowCount(), 2);
}

TEST_F(EventPaneTest, OpeningAgainWithASelectedEventAndUnsavedCodeAsksOnce)
{
    put(":home.evt.dawn", homeEvent("power", 3, rvk::Variant(std::int64_t(1)), "{x = 3;}"));
    pane->Init("home_desktop", "lamp");
    pane->BoxEvents()->SelectedRowIndex(0);
    edit(QStringLiteral("{changed = 1;}"));
    // Queued first, because Init opens the box and needs its answer within the call.
    answerBox("Cancel");
    pane->Init("home_desktop", "lamp");
    // The fixture notes a title per answered box, so a single Save means one question. Cancel
    // stops Init before it replaces the code, and the edit survives.
    EXPECT_EQ(boxTitles, QStringList{"Save"});
    EXPECT_EQ(code(), QStringLiteral("{changed = 1;}"));
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
}
