// Display designs installed on the device double and run there: the calls
// its display and touch stubs record are what the design draws.

#include "tests/designer/pagedesign/DisplayInstallFixture.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>

using Calls = std::vector<std::string>;

// Each test builds pages in the design, installs them and runs the resulting macros on the double,
// comparing the recorded calls with exact lists. A page becomes one macro of the display driver,
// named after the page, which clears, sets the background, draws the elements in order and
// updates. The pen and font in use are carried from element to element, so a call expected for one
// element depends on those before it. The last test covers designs that must be refused before
// anything is queued.
TEST_F(DisplayInstallTest, PagesDrawOnTheDeviceAsDesigned)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load(false));
    page(0)->name = QStringLiteral("Main");
    auto red = element(QStringLiteral("Rectangle"), 10, 20, 100, 50);
    red->backColor = ravik::Color::RGB(255, 0, 0);
    page(0)->arrayElements = {red};

    auto kinds = addPage(QStringLiteral("Kinds"));
    kinds->backColor = ravik::Color::RGB(0, 0, 64);
    auto black = element(QStringLiteral("oval"), 1, 2, 30, 40);
    black->backColor = ravik::Color::RGB(0, 0, 0);
    black->borderWidth = 5;
    black->borderColor = ravik::Color::RGB(9, 9, 9);
    // A line is stored as a start and an extent but drawn between two points: 5 + 10 and 6 - 3
    // give the end 15,3. The negative height must survive, as it makes the line rise.
    auto same = element(QStringLiteral("Line"), 5, 6, 10, -3);
    same->foreColor = ravik::Color::RGB(9, 9, 9);
    // Its own colours stay at their defaults, hence the white pen for the fill and the black one
    // for the border. toBuffer comes out as the closing true of both calls.
    auto round = element(QStringLiteral("RoundRectangle"), 50, 60, 70, 80);
    round->radius = 7;
    round->toBuffer = true;
    round->borderWidth = 1;
    auto button = element(QStringLiteral("Button"), 100, 100, 80, 30);
    button->backColor = ravik::Color::RGB(0, 128, 0);
    button->radius = 4;
    // Log, Slider, Video and Gauge stand between two drawn kinds on purpose. The button's pen
    // follows directly on the round rectangle's border, which shows that they add no call and do
    // not end the page.
    kinds->arrayElements = {black, same, round, element(QStringLiteral("Log"), 0, 0, 9, 9),
                            element(QStringLiteral("Slider"), 0, 0, 9, 9), element(QStringLiteral("Video"), 0, 0, 9, 9),
                            element(QStringLiteral("Gauge"), 0, 0, 9, 9), button};
    addPage(QStringLiteral("Empty"));
    ASSERT_TRUE(installDesign());
    // One macro for each page in the order of the design, the page without elements included.
    EXPECT_EQ(reviewed, (Calls{"MacroInstall_Main", "MacroInstall_Kinds", "MacroInstall_Empty"}));

    EXPECT_EQ(drawn("{drv.disp.Main();}"),
              (Calls{"disp.clearScreen(true)", "disp.setBackground(255,255,255,1)", "disp.setPen(255,0,0,1)",
                     "disp.fillRect(10,20,100,50,false)", "disp.update()"}));
    EXPECT_EQ(drawn("{drv.disp.Empty();}"),
              (Calls{"disp.clearScreen(true)", "disp.setBackground(255,255,255,1)", "disp.update()"}));
    // The first fill in black sets no pen; a border of 5 is drawn with a
    // pen of 1; the line in the border's colour sets no pen again.
    Calls const kindsDrawn = drawn("{drv.disp.Kinds();}");
    // Guards the iterator range and the index below; calls between the button's fill and the final
    // update are left open.
    ASSERT_GE(kindsDrawn.size(), 12u);
    EXPECT_EQ(Calls(kindsDrawn.begin(), kindsDrawn.begin() + 11),
              (Calls{"disp.clearScreen(true)", "disp.setBackground(0,0,64,1)", "disp.fillOval(1,2,30,40,false)",
                     "disp.setPen(9,9,9,1)", "disp.drawOval(1,2,30,40,false)", "disp.drawLine(5,6,15,3)",
                     "disp.setPen(255,255,255,1)", "disp.fillRect(50,60,70,80,7,true)", "disp.setPen(0,0,0,1)",
                     "disp.drawRect(50,60,70,80,true)", "disp.setPen(0,128,0,1)"}));
    EXPECT_EQ(kindsDrawn.at(11), "disp.fillRoundRect(100,100,80,30,4,false)");
    EXPECT_EQ(kindsDrawn.back(), "disp.update()");

    // The application's mirror holds each installed macro.
    for (char const* name : {"Main", "Kinds", "Empty"})
        EXPECT_TRUE(Globals::qvGlobals->Contains(rvk::Variant(":dev." + key.toStdString() + ".drv.disp." + name))) << name;
}

// The expected positions are computed here from Qt's own font metrics instead of fixed numbers, so
// the test follows the font that is in use.
TEST_F(DisplayInstallTest, TextsArePlacedByTheirFontsMeasureAndFontsArePerPage)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load(false));
    // Set before the macro runs, since the live text reads the variable at drawing time and must
    // show 21, not its design text "x".
    ASSERT_TRUE(device->run("{drv.disp.var.temp = 21;}"));
    page(0)->name = QStringLiteral("One");
    QString const family = QStringLiteral("DejaVu Sans");
    // Alignment 0 is left, 1 right and 2 centred; each text lies in the same box at 10,20, 200
    // wide, so only alignment and text width move it.
    auto text = [&](std::int64_t alignment, QString const& value) {
        auto made = element(QStringLiteral("Text"), 10, 20, 200, 40);
        made->textFont = family;
        made->textSize = 14;
        made->textAlignment = alignment;
        made->textValue = value;
        return made;
    };
    auto live = text(0, QStringLiteral("x"));
    live->device = key;
    live->driver = QStringLiteral("disp");
    live->variable = QStringLiteral("temp");
    // Quotes and a backslash would end or alter a string in the script unless escaped; the device
    // must draw them as typed.
    auto quoted = text(1, QStringLiteral("say \"hi\" \\ now"));
    page(0)->arrayElements = {text(0, QStringLiteral("Left")), quoted, text(2, QStringLiteral("Mid")), live};
    auto two = addPage(QStringLiteral("Two"));
    two->arrayElements = {text(0, QStringLiteral("Again"))};
    ASSERT_TRUE(installDesign());
    // Five texts on two pages share a family and size, so the font is sent once, after the macros.
    EXPECT_EQ(reviewed, (Calls{"MacroInstall_One", "MacroInstall_Two", "TransferFont_DejaVSans14"}));

    QFont font(family);
    // The size counts pixels, not points; with points the measured widths would depend on the
    // screen's resolution.
    font.setPixelSize(14);
    QFontMetricsF const measure(font);
    double const th = measure.height();
    // The offset inside the box is cut to a whole number before the box's corner is added: an x
    // offset of 5 gives 15.
    auto at = [&](double x, double y) {
        return std::to_string(10 + std::int64_t(std::trunc(x))) + "," + std::to_string(20 + std::int64_t(std::trunc(y)));
    };
    double const tw = measure.horizontalAdvance(QStringLiteral("say \"hi\" \\ now"));
    double const mid = measure.horizontalAdvance(QStringLiteral("Mid"));
    // A margin of 5 applies on the left and on the right; the centred text halves the free width
    // instead. One setFont serves the four texts.
    EXPECT_EQ(drawn("{drv.disp.One();}"),
              (Calls{"disp.clearScreen(true)", "disp.setBackground(255,255,255,1)", "disp.setFont(DejaVSans14)",
                     "disp.drawText(" + at(5, 5 + th) + ",0,0,false,Left)",
                     "disp.drawText(" + at(200 - tw - 5, 5 + th) + ",0,0,false,say \"hi\" \\ now)",
                     "disp.drawText(" + at((200 - mid) / 2, 5 + th) + ",0,0,false,Mid)",
                     "disp.drawText(" + at(5, 5 + th) + ",0,0,false,21)", "disp.update()"}));
    // A new page starts without a font.
    Calls const second = drawn("{drv.disp.Two();}");
    // Clear, background, font, text and update; the exact count also guards the index below.
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(second[2], "disp.setFont(DejaVSans14)");
    EXPECT_EQ(blobOnDevice("DejaVSans14"), blobOf(Globals::Font_ToPixel(family, 14, 2)));
}

// The check covers the whole design before the first message is queued, so a bad name never leaves
// a half-installed design on the device.
TEST_F(DisplayInstallTest, NamesThatWouldChangeTheScriptAreRefusedAndNothingIsSent)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(load(true));
    auto touchButton = [](QString const& name, QString const& action, QString const& parameter) {
        auto made = element(QStringLiteral("Button"), 0, 0, 40, 20);
        made->name = name;
        made->action = action;
        made->actionParameters = parameter;
        return made;
    };
    // named is the text the message must show in quotes; spoil puts that one name into an
    // otherwise valid design.
    struct Case {
        char const* named;
        std::function<void()> spoil;
    };
    std::vector<Case> const cases = {
        {"Main Page", [&] { page(0)->name = QStringLiteral("Main Page"); }},
        {"b\"1", [&] { page(0)->arrayElements = {touchButton(QStringLiteral("b\"1"), QStringLiteral("macro"), {})}; }},
        {"my-disp", [&] { designer->fldMacroDrivers()->Text(QStringLiteral("my-disp")); }},
        {"Other Page",
         [&] { page(0)->arrayElements = {touchButton(QStringLiteral("go"), QStringLiteral("goToPage"), QStringLiteral("Other Page"))}; }},
        {"ok",
         [&] {
             // Each name is valid by itself; the refusal is for the second button repeating the
             // first one's name.
             page(0)->arrayElements = {touchButton(QStringLiteral("ok"), QStringLiteral("macro"), QStringLiteral("a()")),
                                       touchButton(QStringLiteral("ok"), QStringLiteral("macro"), QStringLiteral("b()"))};
         }},
        {"my pic",
         [&] {
             // The message names "my pic", the file name without its extension, since that is the
             // name the picture would have on the device.
             page(0)->backImageName = QStringLiteral("my pic.png");
             page(0)->backImage = picture(4, 4);
         }},
        {"a.b",
         [&] {
             auto live = element(QStringLiteral("Text"), 0, 0, 40, 20);
             live->device = key;
             live->driver = QStringLiteral("disp");
             // A dot inside the variable's name would read as a further step of the path that the
             // script takes to the value.
             live->variable = QStringLiteral("a.b");
             page(0)->arrayElements = {live};
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.named);
        // Undoes what an earlier case did, so that each refusal comes from its own spoilt name.
        // The driver is set back as well, because one case replaces it.
        design()->pages.resize(1);
        page(0)->name = QStringLiteral("Main");
        page(0)->arrayElements.clear();
        page(0)->backImage.reset();
        page(0)->backImageName.clear();
        designer->fldMacroDrivers()->Text(QStringLiteral("disp"));
        // The configuration request of a driver chosen anew has arrived.
        ASSERT_TRUE(roundTrip());
        c.spoil();
        // Plain install() is used, as it waits for the queue to stand still and does not ask for a
        // completed one.
        ASSERT_TRUE(install([&] { designer->Cmd_InstallDesign(false); }));
        auto const shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].contains(QLatin1String("\"") + QString::fromUtf8(c.named) + QLatin1String("\"")))
            << shown[0].toStdString();
        EXPECT_TRUE(reviewed.empty());
        EXPECT_TRUE(designer->dictMessages().Messages().empty());
        ASSERT_TRUE(roundTrip());
        // ReadAll belongs to the round trip just made. An install command sent earlier would stand
        // before it in the list.
        EXPECT_EQ(device->commands(), std::vector<std::string>{"ReadAll"});
    }
}
