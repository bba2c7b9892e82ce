// The touch layer on the device double: buttons declared by each page's
// touch macro, and a press dispatched by the btn_press event through
// actButtons to the target page.

#include "tests/designer/pagedesign/DisplayInstallFixture.h"

using Calls = std::vector<std::string>;

namespace {

// Covers the way from a button in the design to its action on the device. Each page gets a second
// macro on the touch driver that declares its buttons, and the page's display macro calls it last.
// One shared macro, actButtons, maps the pressed button's name to its action, and the btn_press
// event calls it. The tests set the touch driver's variables and run its update, then read the
// recorded calls, waiting where the event does its work later.
std::shared_ptr<CPageElement> button(QString const& name, QString const& action, QString const& parameter,
                                     std::int64_t left)
{
    auto made = std::make_shared<CPageElement>();
    made->type = QStringLiteral("button");
    made->name = name;
    made->action = action;
    made->actionParameters = parameter;
    made->left = left;
    made->top = 200;
    made->width = 60;
    made->height = 30;
    made->borderWidth = 0;
    return made;
}

} // namespace

TEST_F(DisplayInstallTest, APressOnTheDeviceRunsTheButtonsActionAndShowsTheTargetPage)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load(true));
    page(0)->name = QStringLiteral("Home");
    // The target page may be written in quotes, as here, or bare, as for "back" below.
    page(0)->arrayElements = {button(QStringLiteral("next"), QStringLiteral("goToPage"), QStringLiteral("\"Settings\""), 10),
                              button(QStringLiteral("beep"), QStringLiteral("macro"), QStringLiteral("drv.disp.var.beeps = 1"), 80)};
    auto settings = addPage(QStringLiteral("Settings"));
    // Another kind with an action is no touch button.
    auto line = button(QStringLiteral("pic"), QStringLiteral("goToPage"), QStringLiteral("Home"), 0);
    line->type = QStringLiteral("Line");
    // "GoToPage" differs in letter case from the action used above and is accepted too. A button
    // with an action but no parameter, like gps, is still declared.
    settings->arrayElements = {button(QStringLiteral("back"), QStringLiteral("GoToPage"), QStringLiteral("Home"), 150),
                               button(QStringLiteral("gps"), QStringLiteral("sensor"), {}, 220), line};
    ASSERT_TRUE(installDesign());
    // The page names come twice: first the display macros, then the touch macros of the same
    // names. actButtons and the event follow the macros they rely on.
    EXPECT_EQ(reviewed, (Calls{"MacroInstall_Home", "MacroInstall_Settings", "MacroInstall_Home", "MacroInstall_Settings",
                               "MacroInstall_actButtons", "EventInstall_btn_press"}));
    EXPECT_EQ(messages(), std::vector<QString>{});

    // Showing a page declares its buttons.
    Calls const home = drawn("{drv.disp.Home();}");
    // Guards the step back of three from the end below.
    ASSERT_GE(home.size(), 3u);
    EXPECT_EQ(Calls(home.end() - 3, home.end()),
              (Calls{"touch.clearAllButtons()", "touch.addButton(next,10,200,60,30,false)", "touch.addButton(beep,80,200,60,30,false)"}));

    // A press, seen by the touch driver's read cycle (update): the event
    // runs actButtons, which draws Settings and its buttons.
    ASSERT_TRUE(device->run("{drv.touch.update();}"));
    device->forget();
    ASSERT_TRUE(device->run("{drv.touch.var.button = \"next\"; drv.touch.var.pressed = 1; drv.touch.update();}"));
    // gps is the last button of Settings, so its declaration marks the end of the page's calls.
    // The test for an empty list must come first, as back() needs an element.
    auto settled = [&] {
        std::vector<qvtest::RecordedCall> const calls = device->calls();
        return !calls.empty() && calls.back().method == "addButton" && calls.back().args.at(0) == "gps";
    };
    ASSERT_TRUE(endToEndUntil(settled)) << ::testing::PrintToString(device->callTexts());
    // Display calls of the Settings page are mixed in, so the touch driver's are picked out.
    Calls texts;
    for (qvtest::RecordedCall const& call : device->calls())
        if (call.driver == "touch")
            texts.push_back(call.text());
    EXPECT_EQ(texts, (Calls{"touch.clearAllButtons()", "touch.addButton(back,150,200,60,30,false)",
                            "touch.addButton(gps,220,200,60,30,false)"}));

    // The "macro" action runs its script as written.
    ASSERT_TRUE(device->run("{drv.touch.var.button = \"beep\"; drv.touch.var.pressed = 2; drv.touch.update();}"));
    // Polled because the event runs after update; until the script has run, the variable does not
    // give "1".
    EXPECT_TRUE(endToEndUntil([&] { return device->run("{return(drv.disp.var.beeps);}") == std::optional<std::string>("1"); }));
}

TEST_F(DisplayInstallTest, TheTouchOnlyInstallSendsTheTouchLayerWithoutReviewAndNotTheCancelledDesign)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load(true));
    page(0)->name = QStringLiteral("Home");
    page(0)->arrayElements = {button(QStringLiteral("b1"), QStringLiteral("macro"), QStringLiteral("drv.disp.var.x = 5"), 0),
                              button(QStringLiteral("b2"), {}, {}, 70)};
    // With the review cancelled, true means that the queue stands still, not that it completed.
    ASSERT_TRUE(installDesign(false));
    EXPECT_TRUE(device->commands().empty());
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("Element button-b2 requires an action to a page or macro")});

    bool reviewAsked = false;
    winDesignerDisplay::ReviewInstall = [&](InstallSender&) { return reviewAsked = true; };
    device->forget();
    designer->Cmd_InstallTouch();
    ASSERT_TRUE(endToEndUntil([&] { return designer->dictMessages().Completed(); }));
    EXPECT_FALSE(reviewAsked);
    // The touch macro of Home, actButtons and the event; no display macro is among them.
    EXPECT_EQ(device->commands(), (Calls{"MacroInstall", "MacroInstall", "EventInstall"}));
    EXPECT_EQ(drawn("{drv.touch.Home();}"), (Calls{"touch.clearAllButtons()", "touch.addButton(b1,0,200,60,30,false)"}));
    // The mirror would hold this entry had the cancelled page macro been sent.
    EXPECT_FALSE(Globals::qvGlobals->Contains(rvk::Variant(":dev." + key.toStdString() + ".drv.disp.Home")));
}
