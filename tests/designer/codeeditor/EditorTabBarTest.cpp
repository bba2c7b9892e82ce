// The editor control's tab bar in multi-document mode: captions and
// extents of the tabs, presses that switch and close documents with the
// host's say, and the buttons that scroll tabs that do not fit.
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Point.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopListBox.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/designer/codeeditor/EditorWindow.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace editortest;

namespace {

// The horizontal edges of one drawn tab, in the strip's own pixels. The comparison of doubles is
// exact, which works because tabWidth truncates and the tests add whole numbers to it. A failed
// check prints it as "10-90".
struct Extent {
    double left, right;
    friend bool operator==(Extent, Extent) = default;
    friend std::ostream& operator<<(std::ostream& out, Extent e) { return out << e.left << "-" << e.right; }
};

// Each test gets a fresh fixture, so a new multi-document editor and an empty log. The handlers
// write what the host is asked into events, in order, and answer from vetoClosing and closeAnswer,
// which a test sets before it presses.
class EditorTabBarTest : public qvtest::QtTest {
protected:
    EditorTabBarTest()
        : window(openEditor(EditorSetup().multiDocument().beforeOpening([this](Ctrl_CodeFinal& e) {
            // Returning true refuses the closing, so vetoClosing is handed back as it is.
            e.Data_Closing.AddHandler([this](QString const& key) {
                events << "closing " + key;
                return vetoClosing;
            });
            // Raised for a document with changes; an unchanged one closes after the closing
            // question alone.
            e.Data_Close.AddHandler([this](std::shared_ptr<CEditData> d) {
                events << "close " + d->path;
                return closeAnswer;
            });
            e.Data_Store.AddHandler([this](std::shared_ptr<CEditData> d) {
                events << "store " + d->path;
                return true;
            });
        })))
        , editor(*window->editor)
    {
    }

    // Opens the keys in order and leaves the last one current. Each text names its key, so the
    // documents differ.
    void open(QStringList const& keys)
    {
        for (QString const& key : keys)
            editor.Cmd_Open(key, "text of " + key, nullptr, true, false);
    }

    // The strip painted as the screen paints it, until its shift settles.
    void paintStrip()
    {
        // grab() renders at once, without an event loop. A pass that finds too many tabs moves the
        // canvas, so later passes are needed to draw at the new place.
        for (int i = 0; i < 3; ++i)
            editor.CnvNavigator()->widget()->grab();
    }

    // The keys of the tabs drawn by the latest paint, left to right. It is stale until paintStrip
    // runs again after a change.
    QStringList drawn() const { return keysOf(*editor.navHelper); }

    static QStringList keysOf(ravik::Dictionary const& dict)
    {
        QStringList keys;
        for (ravik::Variant const& key : dict.Keys())
            keys << key.StringValue();
        return keys;
    }

    // The stored point is no position in the strip: its two coordinates are the tab's left and
    // right edge. The key has to be among drawn().
    Extent extentOf(QString const& key) const
    {
        auto const point = editor.navHelper->Value(key).ObjectValue<ravik::Point>();
        return {point->X, point->Y};
    }

    QString current() const { return editor.currentEdit ? editor.currentEdit->path : QStringLiteral("<none>"); }

    // Calls the handler directly with x in strip pixels, its fraction cut off, so no mouse event
    // or focus is involved.
    void press(double x) { editor.CnvNavigator_MouseDown(std::int64_t(x), 5); }

    // Computes the expected width apart from the control: the caption plus " |" is measured, 25 is
    // added and the fraction dropped, so a measured 61.6 gives 86. The font has to be the strip's
    // own, or the expectations drift. The picture is there for its text measuring; its size does
    // not matter.
    static double tabWidth(QString const& label)
    {
        ravik::Picture picture(10, 10);
        ravik::Graphics& g = picture.Graphics();
        g.FontName(QStringLiteral("System"));
        g.FontSize(13);
        return std::trunc(g.TextWidth(label + " |") + 25);
    }

    // Has to stay declared before editor, as members are initialised in this order and editor
    // refers into the window.
    std::shared_ptr<EditorWindow> window;
    Ctrl_CodeFinal& editor;
    QStringList events;
    bool vetoClosing = false;
    std::int64_t closeAnswer = 1;
};

TEST_F(EditorTabBarTest, TabsShowTheLastTwoPartsOfTheirKeysAndTheCurrentOneHighlighted)
{
    open({"one/two/three", "a.b.c", "p/q.r", "plain"});
    // Opening a key that is already open makes it current and adds no second tab, as the four keys
    // drawn below show.
    editor.Cmd_Open("a.b.c", QString(), nullptr, true, false);
    paintStrip();
    ASSERT_EQ(drawn(), QStringList({"one/two/three", "a.b.c", "p/q.r", "plain"}));
    // The first tab starts at 10 and each further one a pixel after the right edge before it: with
    // a width of 80 the first is 10-90 and the second starts at 91.
    double left = 10;
    // A key with a slash is not cut at its dots as well, or "p/q.r" would be shown as "q.r".
    for (auto const& [key, caption] : {std::pair{"one/two/three", "two/three"}, std::pair{"a.b.c", "b.c"},
                                       std::pair{"p/q.r", "p/q.r"}, std::pair{"plain", "plain"}}) {
        Extent const expected{left, left + tabWidth(caption)};
        EXPECT_EQ(extentOf(key), expected) << key;
        left = expected.right + 1;
    }
    QImage const strip = editor.CnvNavigator()->widget()->grab().toImage();
    // Probes 4 pixels inside the left edge, where the fill is expected and not the caption.
    auto const fill = [&](QString const& key) { return ravik::Color(strip.pixel(int(extentOf(key).left) + 4, 14)); };
    EXPECT_EQ(fill("a.b.c").Red(), editor.SelectionColor.Red());
    EXPECT_EQ(fill("a.b.c").Blue(), editor.SelectionColor.Blue());
    EXPECT_EQ(fill("plain").Red(), 255);
    EXPECT_EQ(fill("plain").Green(), 255);
    // The close mark is red, at the tab's right end.
    bool red = false;
    Extent const plain = extentOf("plain");
    // One reddish pixel in this box of 14 by 15 is enough, so the mark's exact shape and smoothed
    // edges do not matter.
    for (int x = int(plain.right) - 14; x < int(plain.right); ++x) {
        for (int y = 5; y < 20; ++y) {
            ravik::Color const c(strip.pixel(x, y));
            red = red || (c.Red() > 200 && c.Green() < 80 && c.Blue() < 80);
        }
    }
    EXPECT_TRUE(red);
}

TEST_F(EditorTabBarTest, APressSwitchesOnTheTabAndClosesNearItsRightEdge)
{
    open({"onSend", "onReceive", "onResponse"});
    paintStrip();
    // Copied before the presses, because the extents are read from the latest paint and change
    // with it.
    Extent const first = extentOf("onSend");
    Extent const second = extentOf("onReceive");
    // Brings up the error list, so that its disappearance after the switch can be seen.
    editor.setErrors(QStringLiteral("ErrorCode:2(0-1:bad)"), QString());
    ASSERT_TRUE(editor.LBErrors()->Visible());
    editor.currentEdit->insertText(QStringLiteral("typed "));
    std::size_t const snapshots = editor.currentEdit->History.size();
    // Keeps hold of the document, since currentEdit points to another one once the press has
    // switched.
    std::shared_ptr<CEditData> const leaving = editor.currentEdit;

    // 20 pixels left of the right edge still switches; the press first
    // records the changes of the document left.
    press(first.right - 20);
    EXPECT_EQ(current(), "onSend");
    EXPECT_FALSE(editor.LBErrors()->Visible());
    EXPECT_EQ(leaving->History.size(), snapshots + 1);
    EXPECT_EQ(second.left, first.right + 1);
    // A tab's right edge is its own, and in its close mark.
    press(second.right);
    EXPECT_TRUE(events.contains("closing onReceive"));
    EXPECT_FALSE(editor.isOpen("onReceive"));
    EXPECT_EQ(current(), "onSend");
    EXPECT_EQ(keysOf(*editor.multiDictionary), QStringList({"onSend", "onResponse"}));
    // The closed document had no changes, so the host was neither asked what to do with it nor
    // told to store it.
    EXPECT_EQ(events, QStringList({"closing onReceive"}));
}

TEST_F(EditorTabBarTest, ClosingAsksTheHostFirst)
{
    open({"a", "b", "c"});
    paintStrip();
    // Five pixels inside the right edge hits the mark. A refused closing leaves the tab where it
    // was, so the extent of the last paint serves for the next press too.
    auto closeMark = [this](QString const& key) { return extentOf(key).right - 5; };

    vetoClosing = true;
    press(closeMark("a"));
    EXPECT_EQ(events, QStringList({"closing a"}));
    EXPECT_TRUE(editor.isOpen("a"));
    vetoClosing = false;

    // A changed document: 0 keeps it, 2 stores it first, 1 drops it.
    editor.multiDictionary->Value("a").ObjectValue<CEditData>()->isChanged = true;
    closeAnswer = 0;
    events.clear();
    press(closeMark("a"));
    EXPECT_EQ(events, QStringList({"closing a", "close a"}));
    EXPECT_TRUE(editor.isOpen("a"));
    closeAnswer = 2;
    events.clear();
    press(closeMark("a"));
    EXPECT_EQ(events, QStringList({"closing a", "close a", "store a"}));
    EXPECT_FALSE(editor.isOpen("a"));
    // Not current: the current document stays.
    EXPECT_EQ(current(), "c");
}

TEST_F(EditorTabBarTest, ClosingTheCurrentTabMakesItsNeighbourCurrent)
{
    struct Case {
        char const* what;
        QString closed;
        std::int64_t offset;
        QString next;
    };
    // With an offset of 2 the tabs of "a" and "b" are skipped and "c" stands alone. Closing it
    // leaves no current document although two are still open, so the neighbour is sought among the
    // drawn tabs.
    for (Case const& c : {Case{"the tab drawn to its left", "b", 0, "a"}, Case{"the first tab: the next one", "a", 0, "b"},
                          Case{"the only tab drawn: none, also with tabs skipped", "c", 2, "<none>"}}) {
        SCOPED_TRACE(c.what);
        // The keys are a copy, so closing documents does not disturb the loop.
        for (QString const& key : keysOf(*editor.multiDictionary))
            editor.Cmd_Close(key);
        editor.navOffset = c.offset;
        open({"a", "b", "c"});
        editor.Cmd_Open(c.closed, QString(), nullptr, true, false);
        paintStrip();
        editor.setErrors(QStringLiteral("ErrorCode:2(0-1:bad)"), QString());
        press(extentOf(c.closed).right - 5);
        EXPECT_FALSE(editor.isOpen(c.closed));
        EXPECT_EQ(current(), c.next);
        // The list goes when the next drawn tab or no document takes over.
        EXPECT_EQ(editor.LBErrors()->Visible(), c.closed == "b");
    }
}

TEST_F(EditorTabBarTest, TabsThatDoNotFitShiftTheStripAndScrollByTheButtons)
{
    QStringList keys;
    for (int i = 0; i < 12; ++i)
        keys << QStringLiteral("message_script_%1").arg(i);
    open(keys);
    // Read before the strip is painted, as painting the overflowing tabs narrows it.
    int const fullWidth = editor.CnvNavigator()->Width();
    paintStrip();
    // The buttons lie to the left of x 81. The strip gives up as much width as it moves, so its
    // right edge stays in place.
    EXPECT_EQ(editor.CnvNavigator()->Left(), 81);
    EXPECT_EQ(editor.CnvNavigator()->Width(), fullWidth - 81);
    EXPECT_TRUE(editor.ButNext()->Enabled());
    EXPECT_FALSE(editor.ButPrev()->Enabled());
    QStringList const first = drawn();
    ASSERT_GT(first.size(), 0);
    // Guards the rest of the test: were the font so narrow that twelve tabs fit, nothing would
    // overflow.
    ASSERT_LT(first.size(), 12);
    EXPECT_EQ(first.front(), keys.front());
    qvtest::screenshot(window->widget(), QStringLiteral("CodeEditor_OverflowingTabs"));

    QTest::mouseClick(editor.ButNext()->widget(), Qt::LeftButton);
    paintStrip();
    EXPECT_EQ(editor.navOffset, 1);
    EXPECT_TRUE(editor.ButPrev()->Enabled());
    EXPECT_EQ(drawn().front(), keys[1]);

    // Past every document: nothing drawn, the strip stays shifted.
    editor.navOffset = 12;
    paintStrip();
    EXPECT_TRUE(drawn().isEmpty());
    EXPECT_EQ(editor.CnvNavigator()->Left(), 81);
    EXPECT_FALSE(editor.ButNext()->Enabled());

    // Back to the start with everything fitting: the strip covers the
    // buttons again.
    editor.navOffset = 1;
    for (int i = 3; i < 12; ++i)
        editor.Cmd_Close(keys[i]);
    // The offset and the button change at once, but the strip moves back with the next paint.
    editor.ButPrev_Pressed();
    EXPECT_EQ(editor.navOffset, 0);
    EXPECT_FALSE(editor.ButPrev()->Enabled());
    paintStrip();
    EXPECT_EQ(editor.CnvNavigator()->Left(), 0);
    EXPECT_EQ(editor.CnvNavigator()->Width(), fullWidth);
    EXPECT_EQ(drawn(), keys.mid(0, 3));
}

} // namespace
