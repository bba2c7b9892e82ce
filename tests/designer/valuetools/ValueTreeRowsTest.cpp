// The value tree editor on the main window's Script page: the rows it lists
// from the engine's tree, their tags, icons and cells, the placeholders that
// painting puts in, the fitted name column, and that looking at the tree
// never changes it.

#include "designer/app/AppGlobals.h"
#include "designer/app/CAccountStore.h"
#include "designer/ui/IconSet.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/valuetools/ValueToolsFixture.h"
#include "tests/support/qt/Screenshot.h"

#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>

using valuetest::of;
using valuetest::text;
using valuetest::typed;
using CellTypes = ravik::DesktopListBox::CellTypes;

namespace {

// Whether the row's picture is the icon drawn to the row height.
bool showsIcon(ravik::DesktopListBox& list, int row, std::shared_ptr<ravik::Picture> const& icon)
{
    // The picture must match pixel for pixel: its sides first have to equal the row height, then
    // its image has to equal the icon drawn the same way. A missing picture or a missing icon
    // counts as no match, so two nulls do not pass.
    std::shared_ptr<ravik::Picture> const shown = list.RowImageAt(row);
    int const side = list.RowHeight();
    if (!shown || !icon || shown->Width() != side || shown->Height() != side)
        return false;
    // The icon is scaled from its own size to the square of the row height. Comparing with the
    // unscaled icon would fail whenever its size differs from the row height.
    ravik::Picture expected(side, side);
    expected.Graphics().DrawPicture(*icon, 0, 0, side, side, 0, 0, icon->Width(), icon->Height());
    return shown->image() == expected.image();
}

} // namespace

// Adds a look at drawn pixels to the fixture, for the one property checked here that is read from
// the painted list and not from a row's or cell's data: the colour of a name.
class ValueTreeRowsTest : public ValueToolsTest {
protected:
    // Red pixels of the row's name as the list draws it.
    int redPixels(int row)
    {
        // The order matters: cellRect scrolls the row into view, so the grab has to come after it
        // or the rectangle would not belong to the image.
        QRect const cell = cellRect(row, 0);
        QImage const image = view()->viewport()->grab().toImage();
        int found = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                QColor const c = image.pixelColor(x, y);
                // Strong red alone counts: (200, 60, 60) does, while an edge pixel blended towards
                // a light background, such as (255, 120, 120), does not.
                found += c.red() > 180 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
            }
        }
        return found;
    }
};

TEST_F(ValueTreeRowsTest, TheScriptPageListsTheWholeTreeAndTheDoublesMirror)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    devices().SelectedRowIndex(deviceRow());
    // The rows under ":dev" checked further down come from the double's replies, so the test stops
    // here if these requests are not seen.
    ASSERT_TRUE(chainSeen({"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}));
    showScript();

    // The test has not called Init: the page comes up on the whole tree by itself.
    EXPECT_EQ(script().rootPath, ":");
    QStringList firstLevel;
    // Nothing has been expanded yet, so the rows are exactly the first level, and their tags are
    // full paths with the colon.
    for (int row = 0; row < rows().RowCount(); ++row)
        firstLevel << rows().RowTagAt(row).StringValue();
    EXPECT_EQ(firstLevel, (QStringList{":dev", ":drv", ":home", ":lib", ":var"}));
    EXPECT_EQ(rowOf(":drv"), 1);
    // The parent has to be named first, since a row for ":drv.sys" exists only once ":drv" is
    // expanded. The last path is expanded too, which is why its "cfg" can be looked up below.
    int const sys = open({":drv", ":drv.sys"});
    ASSERT_GE(sys, 0);
    EXPECT_EQ(rows().RowDepthAt(sys), 1);
    EXPECT_GE(rowOf(":drv.sys.cfg"), 0);
    paint();

    // The library is constant: its name is red, and its entries cannot be
    // renamed.
    EXPECT_GT(redPixels(rowOf(":lib")), 0);
    EXPECT_EQ(redPixels(rowOf(":home")), 0);
    int const firstOfLib = open({":lib"}) + 1;
    // A first child lies directly below its parent. Were the library empty, this row would be
    // ":var" at depth 0 and the check after it would test the wrong entry.
    ASSERT_EQ(rows().RowDepthAt(firstOfLib), 1);
    EXPECT_NE(rows().CellTypeAt(firstOfLib, 0), CellTypes::TextField);
    EXPECT_EQ(rows().CellTypeAt(rowOf(":drv.sys"), 0), CellTypes::TextField);
    rows().RowExpandedAt(rowOf(":lib"), false);

    // The double's mirror, filled by its GetConfig reply.
    QString const key = QString::fromStdString(device->deviceKey());
    // From here on "device" is a row number that hides the fixture's member, so the double's key
    // is taken before and its options are reached through this->device.
    int const device = open({":dev", ":dev." + key, ":dev." + key + ".drv", ":dev." + key + ".drv.sys",
                             ":dev." + key + ".drv.sys.cfg", ":dev." + key + ".drv.sys.cfg.device"});
    ASSERT_GE(device, 0);
    EXPECT_EQ(rows().CellTextAt(device, 1).toStdString(), this->device->options().device);
    // Scrolls for the screenshot; no check below depends on the position.
    rows().ScrollPosition(rowOf(":dev." + key + ".drv.sys.cfg"));
    paint();
    qvtest::screenshot(main->widget(), "valuetools-script-page");
}

TEST_F(ValueTreeRowsTest, RowsShowEachTypeWithItsIconCellAndPath)
{
    ASSERT_TRUE(started);
    auto list = typed(qv2core::V_LIST);
    for (int i = 0; i < 4; ++i)
        list->Subscript(rvk::Variant(std::int64_t(i)), typed(qv2core::V_MAP));
    // Indices count from zero, so [3] is the fourth map. It alone gets a child, which shows up
    // below as the one row at depth 2.
    list->Subscript(rvk::Variant(":[3].name"), text("fourth"));
    auto message = std::make_shared<RI20::Message>();
    message->Subscript(rvk::Variant(":cmd"), text("Ping"));
    // The keys are chosen to tell byte order from other orders: "1" (49) < "9" (57) < "B" (66) <
    // "a" (97) puts 10 before 9 and B before a. Sorting by number or without regard to case would
    // swap both pairs.
    put(":t.B", of(rvk::Variant(std::int64_t(1))));
    put(":t.a", text("plain"));
    put(":t.10", of(rvk::Variant(true)));
    put(":t.9", of(rvk::Variant(false)));
    put(":t.items", list);
    put(":t.ratio", of(rvk::Variant(0.25)));
    put(":t.empty", typed(qv2core::V_MAP));
    put(":t.none", std::make_shared<RI20::Value>());
    put(":t.failed", RI20::Value::Error(2, "broken"));
    put(":t.msg", message);
    put(":t.save", Globals::qvGlobals->Subscript(rvk::Variant(":drv.sys.saveHome"))->Clone());
    script().Init(":t", nullptr);
    showScript();

    EXPECT_EQ(texts(), (QStringList{"10=", "9=", "B=1", "a=plain", "empty=", "failed=ErrorCode:2(broken)", "items=",
                                    "msg=", "none=NIL", "ratio=0.25", "save="}))
        << "keys in byte order, with the cells each type shows";
    // The field valueCell is the type expected in column 1. The name cell has no field because it
    // is expected to be a TextField in every row of the table. An empty map still counts as
    // expandable, while the entry with the exec icon does not.
    struct Row {
        QString path;
        std::shared_ptr<ravik::Picture> icon;
        CellTypes valueCell;
        bool expandable;
    } const table[] = {
        {":t.10", check_x64(), CellTypes::CheckBox, false}, {":t.9", check_x64(), CellTypes::CheckBox, false},
        {":t.B", numberIcon(), CellTypes::TextField, false}, {":t.a", textIcon(), CellTypes::TextField, false},
        {":t.empty", mapIcon(), CellTypes::Default, true},   {":t.failed", textIcon(), CellTypes::TextField, false},
        {":t.items", listIcon(), CellTypes::Default, true},  {":t.msg", msgIcon(), CellTypes::Default, true},
        {":t.none", textIcon(), CellTypes::TextField, false}, {":t.ratio", numberIcon(), CellTypes::TextField, false},
        {":t.save", execIcon(), CellTypes::Default, false},
    };
    for (Row const& r : table) {
        int const row = rowOf(r.path);
        ASSERT_GE(row, 0) << r.path.toStdString();
        EXPECT_TRUE(showsIcon(rows(), row, r.icon)) << r.path.toStdString();
        EXPECT_EQ(rows().CellTypeAt(row, 1), r.valueCell) << r.path.toStdString();
        EXPECT_EQ(rows().RowExpandableAt(row), r.expandable) << r.path.toStdString();
        EXPECT_EQ(rows().CellTypeAt(row, 0), CellTypes::TextField) << r.path.toStdString();
        EXPECT_EQ(rows().RowDepthAt(row), 0);
    }
    EXPECT_TRUE(rows().CellCheckBoxValueAt(rowOf(":t.10"), 1));
    EXPECT_FALSE(rows().CellCheckBoxValueAt(rowOf(":t.9"), 1));

    // Lists name their elements by index, paths by "[n]".
    int const third = open({":t.items", ":t.items[3]", ":t.items[3].name"});
    ASSERT_GE(third, 0);
    // Five rows follow the list: its four elements at depth 1, then the name inside [3] at depth
    // 2. Elements 0 to 2 stay collapsed.
    EXPECT_EQ(texts(rowOf(":t.items") + 1, 5), (QStringList{".0=", ".1=", ".2=", ".3=", "..name=fourth"}));
    // A message lists its fields like a map; an empty map lists nothing.
    open({":t.msg"});
    EXPECT_GE(rowOf(":t.msg.cmd"), 0);
    int const empty = open({":t.empty"});
    EXPECT_TRUE(rows().RowExpandedAt(empty));
    // A child would stand directly below at depth 1, so either the end of the list or another
    // first-level row proves that there is none.
    EXPECT_TRUE(empty + 1 == rows().RowCount() || rows().RowDepthAt(empty + 1) == 0);

    // Listing again from the first level shows every row collapsed.
    int const before = rows().RowCount();
    // A row number past the end must change nothing, neither the rows nor what is expanded.
    script().expand(before + 5);
    EXPECT_EQ(rows().RowCount(), before);
    script().expand(-1);
    // Eleven entries were put under ":t"; the children opened above no longer count.
    EXPECT_EQ(rows().RowCount(), 11);
    for (int row = 0; row < rows().RowCount(); ++row)
        EXPECT_FALSE(rows().RowExpandedAt(row));
}

TEST_F(ValueTreeRowsTest, InitTakesPathsWithOrWithoutColonAndLookingNeverGrowsTheTree)
{
    ASSERT_TRUE(started);
    put(":t.x", text("one"));
    put(":t.y.z", text("two"));
    EXPECT_TRUE(script().isGlobal());

    script().Init("t", nullptr);
    EXPECT_EQ(script().rootPath, ":t");
    EXPECT_EQ(texts(), (QStringList{"x=one", "y="}));
    EXPECT_EQ(rows().RowTagAt(1).StringValue(), ":t.y");

    // The path asked for is kept as rootPath even when nothing can be listed for it.
    struct Case {
        QString path;
        QString rootPath;
        QString missing; // a path the look must not create
    } const nothing[] = {
        {":t.x", ":t.x", {}},                       // not a container
        {":nothing.here", ":nothing.here", ":nothing"}, // names nothing
        {"t.y.none", ":t.y.none", ":t.y.none"},
    };
    for (Case const& c : nothing) {
        script().Init(c.path, nullptr);
        EXPECT_EQ(script().rootPath, c.rootPath);
        EXPECT_EQ(rows().RowCount(), 0) << c.path.toStdString();
        // The first case has nothing to look for, because ":t.x" exists. For ":nothing.here" the
        // parent is checked, since creating the full path would leave the parent behind as well.
        if (!c.missing.isEmpty()) {
            EXPECT_FALSE(holds(c.missing)) << c.missing.toStdString();
        }
    }
    // An empty path stands for the whole tree, just as ":" does.
    script().Init("", nullptr);
    EXPECT_EQ(script().rootPath, ":");
    EXPECT_GE(rowOf(":t"), 0);

    // A value of the host's own: the rows are its, and so are the edits.
    auto own = typed(qv2core::V_MAP);
    own->Subscript(rvk::Variant("k"), text("mine"));
    script().Init(":", own);
    // This compares pointers: the editor has to hold the very object it was given, since edits
    // made in a copy would not reach the host.
    EXPECT_EQ(script().root, own);
    EXPECT_TRUE(script().isGlobal());
    EXPECT_EQ(texts(), QStringList{"k=mine"});

    script().Reset();
    EXPECT_EQ(rows().RowCount(), 0);
    EXPECT_EQ(script().root, nullptr);
    // After Reset the path is empty, not ":", which sets this state apart from Init with an empty
    // path.
    EXPECT_EQ(script().rootPath, "");
}

TEST_F(ValueTreeRowsTest, PaintingShortensLongAndScriptValuesOnce)
{
    ASSERT_TRUE(started);
    QString const longText(400, QLatin1Char('w'));
    put(":t.long", text(longText));
    put(":t.lines", text("a\nb"));
    put(":t.short", text("fits"));
    put(":t.code", of(rvk::Variant(":{x+=1;}")));
    put(":t.on", of(rvk::Variant(true)));
    script().Init(":t", nullptr);
    showScript();

    // A shortened value keeps its full text in the cell tag, so the placeholder loses nothing. Its
    // cell also turns from TextField to Normal. The text "a\nb" is narrow enough for the column
    // but is shortened for its line break.
    struct Case {
        QString path;
        QString shown;
        bool bold;
        CellTypes type;
        QString kept; // the cell tag
    } const table[] = {
        {":t.long", "abc..", true, CellTypes::Normal, longText},
        {":t.lines", "abc..", true, CellTypes::Normal, "a\nb"},
        {":t.short", "fits", false, CellTypes::TextField, {}},
        {":t.on", "", false, CellTypes::CheckBox, {}},
    };
    for (Case const& c : table) {
        int const row = rowOf(c.path);
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(rows().CellTextAt(row, 1), c.shown);
        EXPECT_EQ(rows().CellBoldAt(row, 1), c.bold);
        EXPECT_EQ(rows().CellTypeAt(row, 1), c.type);
        EXPECT_EQ(rows().CellTagAt(row, 1).StringValue(), c.kept);
    }
    int const code = rowOf(":t.code");
    // The placeholder for script is fixed and not an extract. The tag holds the script as the
    // engine writes it out, which is why the stored "x+=1" is looked for as "x += 1".
    EXPECT_EQ(rows().CellTextAt(code, 1), "x+1..");
    EXPECT_TRUE(rows().CellBoldAt(code, 1));
    EXPECT_TRUE(rows().CellTagAt(code, 1).StringValue().contains("x += 1")) << rows().CellTagAt(code, 1).StringValue().toStdString();

    // A text exactly as wide as its cell stays; one point wider does not.
    for (int extra : {0, -1}) {
        // Storing and listing again gives each pass a row with the plain text, whatever the pass
        // before left in the cell.
        put(":t.short", text("fits"));
        script().expand(-1);
        int const row = rowOf(":t.short");
        QImage image(1, 1, QImage::Format_ARGB32);
        ravik::Graphics probe(image);
        // Rounding up gives the smallest whole width that holds the text: 20.3 becomes 21, which
        // fits, and one less is 20, which does not.
        int const width = int(std::ceil(probe.TextWidth("fits"))) + extra;
        QImage cell(std::max(1, width), 10, QImage::Format_ARGB32);
        ravik::Graphics g(cell);
        // The paint handler is called directly on an image as wide as the wanted cell, because the
        // width of the real column could not be set this exactly.
        script().LBEntries_PaintCellText(g, row, 1, 2, 8);
        EXPECT_EQ(rows().CellTextAt(row, 1), extra == 0 ? "fits" : "abc..") << "cell width " << width;
    }
}

TEST_F(ValueTreeRowsTest, TheNameColumnFitsTheWidestDrawnName)
{
    ASSERT_TRUE(started);
    put(":t.a", text("x"));
    script().Init(":t", nullptr);
    showScript();
    // Short names narrow the column.
    int const narrowed = rows().ColumnWidths().toInt();
    EXPECT_LT(narrowed, 100);

    QString const name = QStringLiteral("aNameMuchLongerThanTheColumnStartedWith");
    put(":t." + name, text("y"));
    script().expand(-1);
    paint();
    int const fitted = rows().ColumnWidths().toInt();
    EXPECT_GT(fitted, narrowed);
    QFontMetrics const metrics(view()->font());
    // Row 0 is ":t.a", as the shorter key sorts first. Both names are at depth 0, so its tag gives
    // the text start of the long name too.
    EXPECT_GE(view()->columnWidth(0), int(rows().CellTagAt(0, 0).DoubleValue()) + metrics.horizontalAdvance(name) - 16)
        << "the whole name is drawn";
    paint();
    EXPECT_EQ(rows().ColumnWidths().toInt(), fitted) << "a fitted column stays";

    // A fit that would leave the value column 50 points or less is not made.
    put(":t." + QString(300, QLatin1Char('n')), text("z"));
    script().expand(-1);
    paint();
    // The column keeps its last fit; it is not widened as far as the limit would allow.
    EXPECT_EQ(rows().ColumnWidths().toInt(), fitted);
}

TEST_F(ValueTreeRowsTest, NamesFitBeforeTheirFirstPaintAlsoBesideAScrollBar)
{
    ASSERT_TRUE(started);
    put(":t.a", text("x"));
    script().Init(":t", nullptr);
    showScript();
    // As a driver's variables: enough of them for a scroll bar, which takes
    // its room from the name column.
    for (int i = 0; i < 60; ++i)
        put(QStringLiteral(":t.v%1").arg(i, 2, 10, QLatin1Char('0')), text("1"));
    put(":t.enabled", of(rvk::Variant(true)));
    put(":t.inner.aLongerNameInside", text("x"));
    QFontMetrics const metrics(view()->font());
    // Where a name's text starts: 2 pixels in, then 16 per depth, the
    // triangle's 16 and the icon's row height and 4.
    auto room = [&](int row) {
        // With a column of 100 and a row height of 20, a name at depth 0 has 100 - 2 - 16 - 20 - 4
        // = 58 pixels, and one at depth 1 has 42.
        return view()->columnWidth(0) - 2 - 16 * (rows().RowDepthAt(row) + 1) - rows().RowHeight() - 4;
    };
    // Listed, not yet painted.
    script().Init(":t", nullptr);
    EXPECT_GE(room(rowOf(":t.enabled")), metrics.horizontalAdvance("enabled"));
    // And still once the scroll bar has come.
    paint();
    // Without a visible bar the next check would merely repeat the one before it.
    ASSERT_TRUE(view()->verticalScrollBar()->isVisible());
    EXPECT_GE(room(rowOf(":t.enabled")), metrics.horizontalAdvance("enabled"));

    // A longer name opened by a click on its row's triangle fits at once,
    // before the list is painted again.
    int const inner = rowOf(":t.inner");
    QRect const cell = cellRect(inner, 0);
    // The fixture's click is not used here because it flushes events, which could paint the list
    // before the check. The point 10 pixels in falls on the triangle, which covers 2 to 18 at
    // depth 0.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 10, cell.center().y()));
    int const longer = rowOf(":t.inner.aLongerNameInside");
    ASSERT_GE(longer, 0);
    EXPECT_GE(room(longer), metrics.horizontalAdvance("aLongerNameInside"));
}

TEST_F(ValueTreeRowsTest, AnEntryAScriptRemovedStaysGoneThroughPaintsPressesAndListings)
{
    ASSERT_TRUE(started);
    put(":t.keep", text("k"));
    put(":t.gone", text("g"));
    put(":t.sub.gone", text("g"));
    script().Init(":t", nullptr);
    showScript();
    open({":t.sub"});
    int const gone = rowOf(":t.gone");
    ASSERT_GE(gone, 0);

    // The scripts change the engine's tree behind the editor, whose rows were listed while both
    // entries still existed.
    run("lib.val.erase(t, \"gone\")");
    run("lib.val.erase(t.sub, \"gone\")");
    ASSERT_FALSE(holds(":t.gone"));
    paint();
    // Painting, pressing a value and pressing a name are tried in turn. A lookup that creates what
    // it does not find would bring an entry back.
    click(rowOf(":t.gone"), 1);
    click(rowOf(":t.sub.gone"), 0, nameX(rowOf(":t.sub.gone")));
    // Pressing a row that still exists leaves any cell opened above, so a store made on leaving
    // would show up as well.
    click(rowOf(":t.keep"), 0, nameX(rowOf(":t.keep")));
    script().expand(-1);
    open({":t.sub"});
    paint();
    EXPECT_FALSE(holds(":t.gone"));
    EXPECT_FALSE(holds(":t.sub.gone"));
    // The container itself stays, as an empty map; just its entry is gone.
    EXPECT_EQ(engineReads("t"), R"({"keep":"k","sub":{}})");
    EXPECT_EQ(texts(), (QStringList{"keep=k", "sub="}));
}

TEST_F(ValueTreeRowsTest, AUserSwitchListsTheNewEnginesTree)
{
    ASSERT_TRUE(started);
    showScript();
    // The editor starts on a deeper path, so finding ":" after the switch proves that the switch
    // listed the tree anew.
    script().Init(":drv.sys.cfg", nullptr);
    ASSERT_TRUE(Globals::accountStore->AddAccount("anna", "pw"));
    Globals::Switch_User(Globals::deviceDefault(), "anna");
    EXPECT_EQ(script().rootPath, ":");
    int const user = open({":drv", ":drv.sys", ":drv.sys.cfg", ":drv.sys.cfg.user"});
    ASSERT_GE(user, 0);
    // The test made no Init call after the switch, and the name is that of the new user, so the
    // row was read from the new engine's tree.
    EXPECT_EQ(rows().CellTextAt(user, 1), "anna");
}
