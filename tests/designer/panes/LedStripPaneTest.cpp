// The LED strip pane over an engine in this process (sends captured,
// replies made by the test): the grid's shape and drawing, which LED a
// click selects, the colour sent for it and the read that follows, and how
// the driver's values become colours.

#include "designer/panes/Ctrl_WS2812.h"

#include "designer/ui/DesktopColorPickerTag.h"
#include "ravik/core/Array.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/host/QtHost.h"
#include "tests/designer/panes/PaneSideFixture.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QImage>
#include <QWidget>

// Each test opens an embedded pane or makes a bare one, hands it values from strip() or a
// hand-made dictionary, and then checks the pane's fields, its grabbed pixels, the messages
// collected in root->sent or the dialogs asked for. The driver mirrored in the constructor carries
// the same device, name and number that open() gives a pane by default, so a message from the pane
// finds its driver.
class LedStripPaneTest : public PaneSideTest {
protected:
    LedStripPaneTest() { mirroredDriver("lab_esp", "strip", 8199, true, true); }

    // The pane comes back embedded but without an Update, so a test that needs LEDs must hand it
    // values first.
    std::shared_ptr<Ctrl_WS2812> open(QString const& device = QStringLiteral("lab_esp"), QString const& driver = QStringLiteral("strip"))
    {
        auto pane = std::make_shared<Ctrl_WS2812>();
        pane->driverID = 8199;
        pane->driverType = QStringLiteral("neopixel");
        pane->deviceName = device;
        pane->driverName = driver;
        pane->EmbedWithin(*window, 0, 0, pane->Width(), pane->Height());
        return pane;
    }
    // The driver's values with `count` LEDs, LED n coloured (n, 2n, 3n).
    static std::shared_ptr<ravik::Dictionary> strip(int count)
    {
        auto values = std::make_shared<ravik::Dictionary>();
        // Grows by one per component, so LED 7 becomes (7, 14, 21) and swapped channels show up in
        // a colour check. LED 0 is black, which is why the tests also check that the background is
        // not. From LED 86 on, blue passes 255 (86 * 3 = 258).
        int factor = 1;
        for (char const* component : {"red", "green", "blue"}) {
            auto array = std::make_shared<ravik::Array>(ravik::Variant::TypeNil);
            for (int n = 0; n < count; ++n)
                array->Add(ravik::Variant(std::int64_t(n * factor)));
            values->Value(ravik::Variant(QString::fromLatin1(component)), ravik::Variant(array));
            ++factor;
        }
        return values;
    }
    // grab() runs the canvas's paint code at once, even for a pane that was never shown. Some
    // tests call this for that effect alone and drop the image, so that the strip has been drawn
    // once before they ask which LED lies at a point.
    static QImage painted(Ctrl_WS2812& pane) { return pane.pane()->widget()->grab().toImage(); }
    // A pane shown in its window, as the Control page shows it.
    std::shared_ptr<Ctrl_WS2812> shown(int leds)
    {
        auto pane = open();
        pane->Update(strip(leds));
        pane->Visible(true);
        window->Width(200);
        window->Height(170);
        // Real clicks and keys need an active window. The check is EXPECT because an ASSERT cannot
        // be used in a function that returns a value, so a failure here does not stop the test.
        EXPECT_TRUE(qvtest::activate(window->widget()));
        return pane;
    }
    // Chooses the entry of the function menu by a click on its button.
    static void chooseFromMenu(Ctrl_WS2812& pane, QString const& entry)
    {
        // The answer has to wait in the queue before the click, since the menu takes its choice
        // while the click is handled.
        ravik::Dialogs::QueueChoice(entry);
        QWidget* const button = pane.btnFunctions()->widget();
        qvtest::click(button, button->rect().center());
        qvtest::flushEvents();
    }
    static QPoint centreOf(Ctrl_WS2812& pane, int led)
    {
        // RingSpots also sets pixelSize, and the range is evaluated before the body runs, so the
        // halves below use the size that belongs to these spots. LED 3 of 12 at (80, 41) with size
        // 25 gives (92, 53).
        for (Ctrl_WS2812::RingSpot const& spot : pane.RingSpots(pane.pane()->Width(), pane.pane()->Height())) {
            if (spot.led == led)
                return {spot.left + pane.pixelSize / 2, spot.top + pane.pixelSize / 2};
        }
        // An LED without a spot yields a point outside the canvas, so a colour check or a click on
        // it fails instead of hitting another LED.
        return {-100, -100};
    }
};

TEST_F(LedStripPaneTest, TheGridIsSquareOrOneColumnWiderAndNeverHasAnEmptyRow)
{
    struct Case {
        int count;
        int rows;
        int cols;
    };
    // The expected rows are the rounded square root of the count, and the columns are the count
    // divided by the rows, rounded up: 150 has the root 12.2, hence 12 rows and 13 columns. The
    // steps from 6 to 7, 12 to 13 and 20 to 21 are where the root rounds up to a further row.
    Case const cases[] = {{1, 1, 1},   {2, 1, 2},   {3, 2, 2},   {4, 2, 2},   {5, 2, 3},   {6, 2, 3},  {7, 3, 3},
                          {8, 3, 3},   {9, 3, 3},   {10, 3, 4},  {11, 3, 4},  {12, 3, 4},  {13, 4, 4}, {14, 4, 4},
                          {15, 4, 4},  {16, 4, 4},  {17, 4, 5},  {18, 4, 5},  {19, 4, 5},  {20, 4, 5}, {21, 5, 5},
                          {22, 5, 5},  {23, 5, 5},  {24, 5, 5},  {25, 5, 5},  {60, 8, 8},  {150, 12, 13}};
    Ctrl_WS2812 pane;
    // One pane serves all the counts, so a row or column number left from the previous case would
    // show as a failure.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.count);
        pane.ledCount = c.count;
        pane.CalculateGrid(106, 106);
        EXPECT_EQ(pane.numRows, c.rows);
        EXPECT_EQ(pane.numCols, c.cols);
    }
    // No LEDs yet: one square as large as the smaller side.
    pane.ledCount = 0;
    pane.CalculateGrid(106, 80);
    // CalculateGrid writes the 1 back into ledCount. Update_Colors with an empty dictionary leaves
    // 0 there, so the number read depends on whether a layout has run since.
    EXPECT_EQ(pane.ledCount, 1);
    EXPECT_EQ(pane.pixelSize, 80);
}

TEST_F(LedStripPaneTest, TenLedsFillThreeRowsOfFourSquaresFromTheTopLeft)
{
    auto pane = open();
    pane->Update(strip(10));
    ASSERT_EQ(pane->ledCount, 10);
    QImage const image = painted(*pane);
    // The coordinates below are widget units used as image pixels, which holds at a scale of 1. On
    // a scaled display the image would be larger, and the test stops here.
    ASSERT_EQ(image.width(), 106);
    // Four columns with three gaps of 2 pixels fill the width: 4 * 25 + 3 * 2 = 106. Squares
    // therefore start every 27 pixels, at 0, 27, 54 and 81.
    EXPECT_EQ(pane->pixelSize, 25);
    // LED 9 is the square at (27, 54): row 2, column 1.
    EXPECT_EQ(image.pixelColor(27, 54), QColor(9, 18, 27));
    // The far corner of the square: its last pixel is at offset 24, and offset 25 already belongs
    // to the gap.
    EXPECT_EQ(image.pixelColor(27 + 24, 54 + 24), QColor(9, 18, 27));
    // Below the third row nothing is drawn: what shows there is the
    // pane's background, and so it is in the gaps and the empty cells.
    QRgb const background = image.pixel(5, 100);
    // LED 0 is drawn black, so a black background would make its square and an empty cell look the
    // same.
    EXPECT_NE(QColor(background), QColor(0, 0, 0));
    EXPECT_EQ(image.pixel(27 + 25, 54), background);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(image.pixel(25, 0), background);
    // The last two cells of row 2 stay empty.
    EXPECT_EQ(image.pixel(54 + 5, 54 + 5), background);
    EXPECT_EQ(image.pixel(81 + 5, 54 + 5), background);
    // LED 7 is row 1, column 3 (1 * 4 + 3), so its square starts at (81, 27).
    EXPECT_EQ(image.pixelColor(81 + 5, 27 + 5), QColor(7, 14, 21));
}

TEST_F(LedStripPaneTest, AClickSelectsTheLedWhoseSquareOrFollowingGapItHits)
{
    auto pane = open();
    pane->Update(strip(10));
    painted(*pane);
    struct Case {
        int x;
        int y;
        int led;
    };
    // With 27 pixels from square to square, (30, 60) is column 1, row 2: 2 * 4 + 1 = 9. x 108
    // would be a fifth column, and (60, 60) and (85, 60) would be LEDs 10 and 11, past the last
    // one. x -1 needs its own check, because -1 / 27 truncates to 0 and would pass for the first
    // column.
    Case const cases[] = {{26, 0, 0}, {30, 60, 9}, {108, 0, -1}, {0, 26, 0}, {81, 0, 3}, {60, 60, -1}, {85, 60, -1}, {-1, 5, -1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(pane->LedAt(c.x, c.y), c.led);
    }

    // A click opens the colour panel for that LED, preset to its colour.
    ravik::Dialogs::QueueColorAnswer(std::nullopt);
    pane->ClickGrid(30, 60);
    ASSERT_FALSE(ravik::Dialogs::Requests().empty());
    ravik::DialogRequest const& asked = ravik::Dialogs::Requests().back();
    EXPECT_EQ(asked.kind, ravik::DialogRequest::Kind::Color);
    EXPECT_EQ(asked.text, QStringLiteral("Select a color for led 9"));
    EXPECT_EQ(asked.color, ravik::Color::RGB(9, 18, 27));
    EXPECT_EQ(asked.left, 0);
    EXPECT_EQ(asked.top, 0);
    // The picker's tag holds the number of the LED the panel was opened for.
    EXPECT_EQ(pane->ColorPicker1()->tag.Int64Value(), 9);
    // The panel was answered without a colour, so the device is sent nothing.
    EXPECT_TRUE(root->sent.empty());

    // An empty cell opens nothing.
    std::size_t const asks = ravik::Dialogs::Requests().size();
    pane->ClickGrid(60, 60);
    EXPECT_EQ(ravik::Dialogs::Requests().size(), asks);
}

TEST_F(LedStripPaneTest, AChosenColourIsSetOnTheDeviceWhichIsThenReadAgainAndShown)
{
    auto pane = open();
    pane->Update(strip(10));
    painted(*pane);
    // The fourth component, 40, has no place in the command checked below, which carries red,
    // green and blue.
    ravik::Dialogs::QueueColorAnswer(ravik::Color::RGB(255, 128, 0, 40));
    pane->ClickGrid(81 + 5, 27 + 5);
    ASSERT_EQ(root->sent.size(), 1u);
    RI20::Value& sent = *root->sent[0].copy;
    EXPECT_EQ(sentText(sent, "cmd"), QStringLiteral("SetLeds"));
    EXPECT_EQ(QString::fromStdString(sent.Subscript(rvk::Variant("onReceive"))->toText()),
              QStringLiteral("me.result = drv.strip.setLeds(255,128,0,1,7)"));
    // The message goes to the device as "esp", although the pane knows it as "lab_esp".
    EXPECT_EQ(sentText(sent, ":receiver.device"), QStringLiteral("esp"));
    // The pane shows the device's colours, not the one chosen.
    EXPECT_EQ(pane->colors[7], ravik::Color::RGB(7, 14, 21));

    // The answer must carry the id of the message sent. It brings no colours, only a result, so
    // the pane has to ask for them with a Read.
    root->Event_MessageReceived(reply(root->sent[0].id, "SetLeds", {{"result", RI20::Value::OK()}}));
    EXPECT_EQ(sentCommands(), (QStringList{"SetLeds", "Read"}));
    EXPECT_EQ(sentText(*root->sent[1].copy, "driver"), QStringLiteral("strip"));

    auto values = std::make_shared<RI20::Value>();
    values->Val(ravik::QtHost::toPlugin(ravik::Variant(strip(10))));
    // LED 7 alone is overwritten with the chosen colour; the other nine keep their values from
    // strip(10).
    values->Subscript(rvk::Variant(":red[7]"), value(rvk::Variant(std::int64_t(255))));
    values->Subscript(rvk::Variant(":green[7]"), value(rvk::Variant(std::int64_t(128))));
    values->Subscript(rvk::Variant(":blue[7]"), value(rvk::Variant(std::int64_t(0))));
    root->Event_MessageReceived(reply(root->sent[1].id, "Read", {{"result", values}}));
    // The answer to a Read must not cause another request, or the pane and the device would go on
    // asking and answering.
    EXPECT_EQ(root->sent.size(), 2u);
    EXPECT_EQ(painted(*pane).pixelColor(81 + 5, 27 + 5), QColor(255, 128, 0));
}

TEST_F(LedStripPaneTest, OnlyTheRepliesNamedExactlyChangeTheStrip)
{
    auto pane = open();
    pane->Update(strip(4));
    struct Case {
        char const* cmd;
        int leds;
        std::size_t sent;
    };
    // Every reply carries the same nine LEDs, so the name alone decides. "Read", "update" and
    // "clear" load them, and a different case of a letter makes the reply ignored. "SetLeds"
    // leaves the strip as it is and sends one message.
    Case const cases[] = {{"Read", 9, 0}, {"update", 9, 0}, {"clear", 9, 0}, {"read", 4, 0},
                          {"UPDATE", 4, 0}, {"setLeds", 4, 0}, {"SetLeds", 4, 1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.cmd);
        // Back to four LEDs and no messages before each case, or the nine from an earlier reply
        // would hide one that was ignored.
        pane->Update(strip(4));
        root->sent.clear();
        auto values = std::make_shared<RI20::Value>();
        values->Val(ravik::QtHost::toPlugin(ravik::Variant(strip(9))));
        pane->MessageReceived(reply(1, c.cmd, {{"result", values}}));
        EXPECT_EQ(pane->ledCount, c.leds);
        EXPECT_EQ(root->sent.size(), c.sent);
    }
}

TEST_F(LedStripPaneTest, ColoursFollowTheBlueArrayAreClampedAndCapped)
{
    Ctrl_WS2812 pane;
    auto values = std::make_shared<ravik::Dictionary>();
    auto list = [](std::initializer_list<double> items) {
        auto array = std::make_shared<ravik::Array>(ravik::Variant::TypeNil);
        for (double item : items)
            array->Add(ravik::Variant(item));
        return ravik::Variant(array);
    };
    values->Value(ravik::Variant(QStringLiteral("red")), list({300, -4}));
    values->Value(ravik::Variant(QStringLiteral("green")), list({7}));
    // The longest list is blue, and it sets the count of 3. LED 0 gets 300 clamped to 255. LED 1
    // gets -4 raised to 0 and a missing green taken as 0. LED 2 has blue alone and becomes (0, 0,
    // 3).
    values->Value(ravik::Variant(QStringLiteral("blue")), list({1, 2, 3}));
    values->Value(ravik::Variant(QStringLiteral("other")), ravik::Variant(QStringLiteral("ignored")));
    pane.Update_Colors(values);
    EXPECT_EQ(pane.ledCount, 3);
    EXPECT_EQ(pane.colors, (std::vector<ravik::Color>{ravik::Color::RGB(255, 7, 1), ravik::Color::RGB(0, 0, 2),
                                                      ravik::Color::RGB(0, 0, 3)}));

    // A dictionary without colour arrays empties the strip, whereas Update(nullptr) keeps the LEDs
    // it had.
    pane.Update_Colors(std::make_shared<ravik::Dictionary>());
    EXPECT_EQ(pane.ledCount, 0);
    EXPECT_TRUE(pane.colors.empty());

    pane.Update_Colors(strip(Ctrl_WS2812::MaxLeds + 10));
    EXPECT_EQ(pane.ledCount, Ctrl_WS2812::MaxLeds);
}

TEST_F(LedStripPaneTest, TheDesktopsOwnDeviceAndADriverNameThatIsNoPlainNameSendNothing)
{
    // For the desktop's own device the change is dropped silently, with neither a message nor a
    // dialog.
    auto local = open(Globals::deviceDefault());
    local->Update(strip(4));
    local->Cmd_ColorChange(1, ravik::Color::RGB(1, 2, 3));
    EXPECT_TRUE(root->sent.empty());
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());

    // The driver name becomes part of the command text, as in drv.strip.setLeds(...), so a name
    // with a semicolon and a call in it would add a second command. The pane refuses it with a
    // message dialog and sends nothing.
    auto odd = open(QStringLiteral("lab_esp"), QStringLiteral("strip;sys.reset()"));
    odd->Cmd_ColorChange(1, ravik::Color::RGB(1, 2, 3));
    EXPECT_TRUE(root->sent.empty());
    ASSERT_EQ(ravik::Dialogs::Requests().size(), 1u);
    EXPECT_EQ(ravik::Dialogs::Requests()[0].kind, ravik::DialogRequest::Kind::Message);
}

TEST_F(LedStripPaneTest, ThePaneHasTheStripLayoutAndMarksTheFocusedDriver)
{
    auto pane = open();
    EXPECT_EQ(pane->Width(), 161);
    EXPECT_FALSE(pane->BoxData());
    // The frame moved down by 8 pixels; the canvas and the button kept
    // their places.
    EXPECT_EQ(pane->GroupBox1()->Top(), 26);
    EXPECT_EQ(pane->GroupBox1()->Height(), 124);
    QWidget* canvas = pane->pane()->widget();
    // The canvas lies inside the group box, so its place is mapped to the pane: 26 for the box
    // plus 10 within it gives 36.
    EXPECT_EQ(QRect(canvas->mapTo(pane->widget(), QPoint(0, 0)), canvas->size()), QRect(10, 36, 106, 106));
    QWidget* button = pane->btnFunctions()->widget();
    EXPECT_EQ(button->mapTo(pane->widget(), QPoint(0, 0)), QPoint(122, 36));
    QWidget* icon = pane->fldIcon()->widget();
    EXPECT_EQ(icon->mapTo(pane->widget(), QPoint(0, 0)), QPoint(137, 124));
    auto const menu = pane->btnFunctions()->Menu();
    QStringList captions;
    for (int i = 0; i < menu->Count(); ++i)
        captions << menu->MenuAt(i)->Text();
    EXPECT_EQ(captions, (QStringList{"Read", "-", "Grid", "Circular", "-", "Available Commands"}));
    // Separators count as entries, so Grid is at index 2 and Circular at 3.
    EXPECT_TRUE(menu->MenuAt(2)->HasCheckMark());
    EXPECT_FALSE(menu->MenuAt(3)->HasCheckMark());
    EXPECT_FALSE(pane->fldCenterLed()->Visible());

    pane->hasFocus = true;
    // The focus mark is applied by Update, so hasFocus has to be set before the call.
    pane->Update(strip(3));
    EXPECT_EQ(pane->fldName()->TextColor(), ravik::Color::RGB(255, 0, 0));
    EXPECT_TRUE(pane->fldName()->Bold());
    pane->hasFocus = false;
    pane->Update(nullptr);
    EXPECT_EQ(pane->fldName()->TextColor(), ravik::Color::RGB(0, 0, 0));
    // Update without values refreshes the name's colour but leaves the three LEDs in place.
    EXPECT_EQ(pane->ledCount, 3);

    ravik::Dialogs::QueueChoice(QStringLiteral("Read"));
    pane->btnFunctions()->Press();
    EXPECT_EQ(sentCommands(), QStringList{"Read"});
}

TEST_F(LedStripPaneTest, TheRingPlacesLedZeroAtTheTopAndTheRestClockwiseWithTheCentreLedInTheMiddle)
{
    Ctrl_WS2812 pane;
    pane.ledCount = 12;
    // The grid's square for 12 LEDs on 106 x 106 is 25: the ring's radius
    // is (106 - 25 - 2) / 2 = 39 around (53, 53).
    struct Case {
        int centre;
        int led;
        int left;
        int top;
    } const cases[] = {
        {-1, 0, 41, 2},  {-1, 3, 80, 41}, {-1, 6, 41, 80}, {-1, 9, 2, 41},
        {-1, 1, 60, 7},  // 30 degrees on: x 53 + 19.5, y 53 - 33.8, truncated, less 12
        {0, 0, 41, 41},  // the centre LED in the middle
        {0, 1, 41, 2},   // the others count on from the top
        {12, 0, 41, 2},  // a number that is no LED: all on the ring
    };
    // A spot is the top left corner of the LED's square, 12 pixels (25 / 2) before its middle. LED
    // 0 has its middle at (53, 53 - 39), so it starts at (41, 2); LED 3 has it at (53 + 39, 53),
    // so it starts at (80, 41).
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "centre " << c.centre << ", LED " << c.led);
        pane.centerLed = c.centre;
        std::vector<Ctrl_WS2812::RingSpot> const spots = pane.RingSpots(106, 106);
        // The centre LED is one of the spots, so there are twelve with or without it.
        ASSERT_EQ(spots.size(), 12u);
        auto const spot = std::find_if(spots.begin(), spots.end(), [&](auto const& s) { return s.led == c.led; });
        ASSERT_NE(spot, spots.end());
        EXPECT_EQ(pane.pixelSize, 25);
        EXPECT_EQ(QPoint(spot->left, spot->top), QPoint(c.left, c.top));
    }
}

TEST_F(LedStripPaneTest, TheFunctionMenuSwitchesToTheRingWhereAClickSelectsTheLedWhoseCircleItHits)
{
    // Written before the pane is opened, since a new pane takes its centre LED from this
    // preference.
    prefs.store->SetString(Ctrl_WS2812::CenterLedPreference, QString());
    auto pane = shown(12);
    QWidget* const canvas = pane->pane()->widget();
    chooseFromMenu(*pane, QStringLiteral("Circular"));
    EXPECT_EQ(pane->styleType, QStringLiteral("Circular"));
    EXPECT_TRUE(pane->fldCenterLed()->widget()->isVisible());
    EXPECT_TRUE(pane->btnFunctions()->Menu()->MenuAt(3)->HasCheckMark());

    // Drawn as a ring: LED 3 (colour 3, 6, 9) at the right, nothing in the
    // middle.
    QImage image = painted(*pane);
    EXPECT_EQ(image.pixelColor(centreOf(*pane, 3)), QColor(3, 6, 9));
    EXPECT_EQ(image.pixelColor(centreOf(*pane, 9)), QColor(9, 18, 27));
    QRgb const background = image.pixel(53, 53);
    // LED 0 is black, so this check lets the later one tell LED 0 in the middle from an empty
    // middle.
    EXPECT_NE(QColor(background), QColor(0, 0, 0));

    // A click on LED 3's circle opens the panel for it; its colour is sent.
    ravik::Dialogs::QueueColorAnswer(ravik::Color::RGB(10, 20, 30));
    // The offset of (5, 5) is about 7 pixels from the middle, still inside a circle of radius 12.
    qvtest::click(canvas, centreOf(*pane, 3) + QPoint(5, 5));
    // One message in all: switching to the ring sent nothing to the device.
    ASSERT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(QString::fromStdString(root->sent[0].copy->Subscript(rvk::Variant("onReceive"))->toText()),
              QStringLiteral("me.result = drv.strip.setLeds(10,20,30,1,3)"));
    EXPECT_EQ(ravik::Dialogs::Requests().back().text, QStringLiteral("Select a color for led 3"));
    // Between the circles and in the middle: nothing.
    std::size_t const asked = ravik::Dialogs::Requests().size();
    // In the grid these two points would be LED 5 and LED 0, so a hit test still working on
    // squares would open the panel.
    qvtest::click(canvas, QPoint(53, 53));
    qvtest::click(canvas, QPoint(2, 2));
    EXPECT_EQ(ravik::Dialogs::Requests().size(), asked);

    // LED 0 typed into the centre field: it moves to the middle once the
    // field is left, and is kept for the next pane.
    qvtest::click(pane->fldCenterLed()->widget(), QPoint(5, 5));
    qvtest::pressKeys(QKeySequence(Qt::Key_0));
    qvtest::pressKeys(QKeySequence(Qt::Key_Tab));
    qvtest::flushEvents();
    EXPECT_EQ(pane->centerLed, 0);
    EXPECT_EQ(prefs.store->GetString(Ctrl_WS2812::CenterLedPreference, QString()), QStringLiteral("0"));
    image = painted(*pane);
    EXPECT_EQ(image.pixelColor(53, 53), QColor(0, 0, 0));
    // With LED 0 in the middle, LED 1 takes the top of the ring.
    EXPECT_EQ(image.pixelColor(centreOf(*pane, 1)), QColor(1, 2, 3));
    ravik::Dialogs::QueueColorAnswer(std::nullopt);
    qvtest::click(canvas, QPoint(53, 53));
    EXPECT_EQ(ravik::Dialogs::Requests().back().text, QStringLiteral("Select a color for led 0"));
    // For the eye: a ring of twelve hues round a white centre.
    auto hues = std::make_shared<ravik::Dictionary>();
    // The driver's values are one array per component, so each hue is worked out three times and
    // one part of it taken each time.
    for (int component = 0; component < 3; ++component) {
        auto array = std::make_shared<ravik::Array>(ravik::Variant::TypeNil);
        for (int n = 0; n < 12; ++n) {
            // Eleven steps of 360 / 11 degrees end at 327 for LED 11, so the ring does not close
            // with a second red.
            QColor const hue = n == 0 ? QColor(Qt::white) : QColor::fromHsv((n - 1) * 360 / 11, 255, 255);
            array->Add(ravik::Variant(std::int64_t(component == 0 ? hue.red() : component == 1 ? hue.green() : hue.blue())));
        }
        hues->Value(ravik::Variant(QString::fromLatin1(component == 0 ? "red" : component == 1 ? "green" : "blue")),
                    ravik::Variant(array));
    }
    pane->Update(hues);
    qvtest::screenshot(pane->widget(), QStringLiteral("led-strip-pane-ring"));

    // Back to the grid: squares again, the field hidden.
    chooseFromMenu(*pane, QStringLiteral("Grid"));
    EXPECT_FALSE(pane->fldCenterLed()->widget()->isVisible());
    // LED 1 has hue 0, pure red, and its square in the grid starts at x 27.
    EXPECT_EQ(painted(*pane).pixelColor(27 + 5, 5), QColor(255, 0, 0));
    // The second pane gets its centre number from the preference alone, before it is shown or
    // given any values.
    auto next = open();
    EXPECT_EQ(next->fldCenterLed()->Text(), QStringLiteral("0"));
    EXPECT_EQ(next->centerLed, 0);
    EXPECT_EQ(next->styleType, QStringLiteral("Grid"));
}
