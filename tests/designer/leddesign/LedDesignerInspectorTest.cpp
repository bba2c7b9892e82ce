// The LED designer's property inspector: the project page, editing values
// in place with Return, Tab and Shift, the values it refuses, the colour
// row, and the device and driver menus against the device double.

#include "tests/designer/leddesign/LedDesignerTestSupport.h"

#include "designer/json/CDictProperty.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/PagePanel.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/designer/messagepage/MessageBoxAnswer.h"

#include "ravik/core/FolderItem.h"

#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

using ravik::Dialogs;

// The inspector's editor as the user drives it: typing into the open cell
// and pressing keys in it.
struct InspectorEditor {
    // Held by reference, so the list must outlive the editor; the tests make one afresh for each
    // use.
    ravik::DesktopListBox& list;

    // The visible line edit is searched for anew on each call, since a commit can close one cell
    // and open another. Null means no cell is being edited, which the callers check first.
    QLineEdit* field() const
    {
        for (QLineEdit* edit : list.widget()->findChildren<QLineEdit*>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }
    // Opens the value cell of the row, types the text and presses the key.
    void type(int row, QString const& text, Qt::Key key = Qt::Key_Return, Qt::KeyboardModifiers modifiers = {})
    {
        // Column 1 holds the values and column 0 the names, so the edit goes to the value
        // whichever row is asked for.
        list.EditCellAt(row, 1);
        // A failed ASSERT leaves only this helper; the calling test runs on and fails in its own
        // checks.
        ASSERT_TRUE(field());
        // Selecting the old text lets the typed text replace it. Without this, typing 25 over 20
        // could leave both in the cell.
        field()->selectAll();
        QTest::keyClicks(field(), text);
        press(key, modifiers);
    }
    // Needs an open cell. After a commit that moves on, the next press therefore goes to the cell
    // the editor moved to, which is how the Shift steps are chained.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_TRUE(field());
        QTest::keyClick(field(), key, modifiers);
        // The page is built anew once the commit's event has returned.
        QCoreApplication::processEvents();
        // A second pass picks up events that were posted while the first was running.
        QCoreApplication::processEvents();
    }
};

class LedDesignerInspectorTest : public LedDesignerAppTest {
protected:
    // Panel 1 is the inspector and panel 0 the tree. Call it before typing, so that the cell
    // editor can become visible.
    void openOnInspector()
    {
        open();
        led->PagePanel1()->SelectedPanelIndex(1);
    }
    // The row of a property, -1 when the page has none.
    int propertyRow(QString const& name) const
    {
        // Rows are matched by tag and not by caption, because the colour row has an empty caption
        // but the tag "defaultColor". Section headers are expandable and are skipped, so a header
        // can't be taken for a property.
        for (int row = 0; row < inspector().RowCount(); ++row)
            if (!inspector().RowExpandableAt(row) && inspector().RowTagAt(row).StringValue() == name)
                return row;
        return -1;
    }
    // The property must be on the current page: a -1 from propertyRow is passed on unchecked.
    QString shown(QString const& name) const { return inspector().CellTextAt(propertyRow(name), 1); }
    InspectorEditor editor() const { return {inspector()}; }
    // The colour at the middle of a cell as the list's background handler
    // paints it on white.
    QColor paintedAt(int row, int column, int width, int height, QPoint at) const
    {
        // The image stands in for the cell, so the point is counted from the cell's own top left
        // corner. The handler must also report that it painted, or the check inside fails.
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner scope ends the painting before the pixel is read back.
            ravik::Graphics g(image);
            EXPECT_TRUE(inspector().PaintCellBackground.Raise(inspector(), g, row, column));
        }
        return image.pixelColor(at);
    }
};

TEST_F(LedDesignerInspectorTest, TheProjectPageOfANewDesign)
{
    ASSERT_TRUE(started);
    openOnInspector();
    // Headers stand flush left and properties are indented by two spaces. The blank entry between
    // countDirection and rowCount is the colour row, whose name is drawn by the paint handler and
    // isn't cell text.
    EXPECT_EQ(rows(inspector()).join('|'),
              "ID|  dateString|  name|  version|Position|  height|  hMargain|  pixSize|  pixSpacing|  width|  wMargain|"
              "Appearance |  columnCount|  countDirection|  |  rowCount|IOT |  device|  driver");
    // The positions of ID, Position, Appearance and IOT in the list above, counted from 0.
    for (int section : {0, 4, 11, 16}) {
        EXPECT_TRUE(inspector().CellBoldAt(section, 0));
        EXPECT_TRUE(inspector().RowExpandedAt(section));
    }
    // With LEDs of 20 and a spacing of 2, each takes 22 pixels, and 20 more go to the two margins:
    // 8 rows give 8 * 22 + 20 = 196, and 32 columns give 32 * 22 + 20 = 724.
    EXPECT_EQ(shown("height"), "196");
    EXPECT_EQ(shown("width"), "724");
    EXPECT_EQ(shown("version"), "0");
    EXPECT_EQ(inspector().CellAlignmentAt(propertyRow("width"), 1), ravik::DesktopListBox::Alignments::Right);

    // The colour row: its name drawn as a blue link, its value cell filled.
    int const colourRow = propertyRow("defaultColor");
    // The design and the cell text are both set to green, so the check holds whichever of the two
    // the handler paints from.
    design().defaultColor = ravik::Color(0x00FF00);
    inspector().CellTextAt(colourRow, 1, ravik::Color(0x00FF00).ToString());
    EXPECT_EQ(paintedAt(colourRow, 1, 100, 20, QPoint(50, 10)), QColor(0, 255, 0));
    QImage label(110, 20, QImage::Format_ARGB32);
    label.fill(Qt::white);
    {
        ravik::Graphics g(label);
        inspector().PaintCellBackground.Raise(inspector(), g, colourRow, 0);
    }
    bool blue = false;
    // Looks for one pixel of the link's colour. White has a red value of 255, so the red limit
    // keeps the background from counting as blue. The scan stops at the first hit.
    for (int x = 32; x < 110 && !blue; ++x)
        for (int y = 0; y < 20 && !blue; ++y)
            blue = label.pixelColor(x, y).blue() > 200 && label.pixelColor(x, y).red() < 80;
    EXPECT_TRUE(blue);
    {
        // An ordinary value cell is left to the list, so the handler returns false. The label
        // image is free to be reused, as its pixels have been read already.
        ravik::Graphics g(label);
        EXPECT_FALSE(inspector().PaintCellBackground.Raise(inspector(), g, propertyRow("width"), 1));
    }

    // A press on the name opens the colour panel on the current colour.
    Dialogs::QueueColorAnswer(std::nullopt);
    // The answer has to be queued before the press, because the panel asks for it while the
    // handler runs. An empty answer picks no colour.
    EXPECT_FALSE(inspector().CellPressed.Raise(inspector(), colourRow, 0, 40, 5));
    ravik::DialogRequest const& panel = Dialogs::Requests().back();
    EXPECT_EQ(panel.text, "Change defaultColor");
    EXPECT_EQ(panel.color, ravik::Color(0x00FF00));
}

TEST_F(LedDesignerInspectorTest, ReturnTabAndShiftMoveTheEditorAndCommitTheValue)
{
    ASSERT_TRUE(started);
    openOnInspector();
    // Kept as a number so that the moves below can be counted from it: 7 for pixSize, then 8, 7
    // and 6.
    int const pixSize = propertyRow("pixSize");
    editor().type(pixSize, QStringLiteral("25"));
    EXPECT_EQ(design().pixSize, 25);
    EXPECT_EQ(shown("pixSize"), "25");
    // A new LED size doesn't recompute the page: the width stays at 724.
    EXPECT_EQ(shown("width"), "724");
    EXPECT_EQ(inspector().EditedRow(), pixSize + 1);

    // Shift turns the direction round for Tab and Return alike, and the value is committed
    // unchanged on the way.
    editor().press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(inspector().EditedRow(), pixSize);
    editor().press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(inspector().EditedRow(), pixSize - 1);

    // The last row: Return moves nothing on.
    int const last = inspector().RowCount() - 1;
    // The last row is the driver, so the text ends up in design().driver and the editor closes
    // with -1.
    editor().type(last, QStringLiteral("strip"));
    EXPECT_EQ(design().driver, "strip");
    EXPECT_EQ(inspector().EditedRow(), -1);

    // A rename on the layer page reaches the model and keeps the page.
    frames().SelectedRowIndex(selectLayer(QStringLiteral("Frame 0"), 0));
    // The row is looked up after the layer is selected, since the layer page has its own rows.
    // Index 2 in layer(2, 0) is "Frame 0", after Layout and Background.
    editor().type(propertyRow("name"), QStringLiteral("Sparks"), Qt::Key_Tab);
    EXPECT_EQ(layer(2, 0).name, "Sparks");
    EXPECT_EQ(inspector().CellTextAt(0, 0), "ID");
}

TEST_F(LedDesignerInspectorTest, ARowCountEditMakesANewDesignOfThatSize)
{
    ASSERT_TRUE(started);
    openOnInspector();
    // Three changes that the new design must not carry over: a name, an LED size and a second
    // layer.
    design().name = QStringLiteral("old");
    design().pixSize = 30;
    frame(2).Layer_Add();
    // Set up before the edit, because the question is raised while the commit is being handled.
    answerMessageBox(QStringLiteral("Discard"));
    editor().type(propertyRow("rowCount"), QStringLiteral("10"));
    EXPECT_TRUE(Dialogs::AllAnswered());
    EXPECT_EQ(design().rowCount, 10);
    EXPECT_EQ(design().columnCount, 32);
    // 10 rows * 22 + 20 = 240. The old LED size of 30 would have given 10 * 32 + 20 = 340, so this
    // also shows that the size went back to 20.
    EXPECT_EQ(design().height, 240);
    EXPECT_EQ(design().width, 724);
    EXPECT_EQ(design().pixSize, 20);
    EXPECT_TRUE(design().name.isEmpty());
    EXPECT_EQ(frame(2).arrayLayers.size(), 1u);
    EXPECT_EQ(shown("rowCount"), "10");
    EXPECT_EQ(rows(frames()), (QStringList{"Layout", "Background", "Frame 0"}));
}

TEST_F(LedDesignerInspectorTest, ACountEditOverAChangedDesignAsksFirst)
{
    ASSERT_TRUE(started);
    openOnInspector();
    QTemporaryDir dir;
    auto const file = std::make_shared<ravik::FolderItem>(dir.filePath(QStringLiteral("kept.picx")));
    // Writing and reopening ties the design to a file, which gives the question a file name to
    // show and Save a place to write to.
    ASSERT_TRUE(led->WriteDesign(file));
    led->Cmd_DesignOpen(file);
    led->PagePanel1()->SelectedPanelIndex(1);

    // Cancel keeps the design and puts the old count back.
    design().name = QStringLiteral("changed");
    QString seen;
    answerMessageBox(QStringLiteral("Cancel"), &seen);
    editor().type(propertyRow("columnCount"), QStringLiteral("12"));
    EXPECT_TRUE(Dialogs::AllAnswered());
    EXPECT_TRUE(seen.contains(QStringLiteral("kept.picx")));
    EXPECT_EQ(design().name, "changed");
    EXPECT_EQ(design().columnCount, 32);
    EXPECT_EQ(shown("columnCount"), "32");
    // Editing another value of the page keeps the change unsaved.
    editor().type(propertyRow("pixSpacing"), QStringLiteral("3"));
    EXPECT_TRUE(led->HasUnsavedChanges());

    // Save writes the changed design, then the new one starts.
    answerMessageBox(QStringLiteral("Save"));
    editor().type(propertyRow("columnCount"), QStringLiteral("12"));
    EXPECT_TRUE(Dialogs::AllAnswered());
    EXPECT_EQ(design().columnCount, 12);
    EXPECT_TRUE(design().name.isEmpty());
    // Read back from disk: the file holds the old count of 32 with the changed name, so the save
    // came before the new design took over.
    std::shared_ptr<CNeoProject> const saved = winDesignerPixel::ReadDesign(*file);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "changed");
    EXPECT_EQ(saved->columnCount, 32);

    // A design started by the edit and left unchanged goes without a question.
    std::size_t const asked = Dialogs::Requests().size();
    editor().type(propertyRow("rowCount"), QStringLiteral("8"));
    EXPECT_EQ(Dialogs::Requests().size(), asked);
    EXPECT_EQ(design().rowCount, 8);
}

TEST_F(LedDesignerInspectorTest, ValuesTheDesignCannotHoldAreRefusedWithAMessage)
{
    ASSERT_TRUE(started);
    openOnInspector();
    struct Case {
        char const* property;
        char const* typed;
        char const* message;
    };
    // Each message quotes the value that stays, so a case relies on the earlier ones having
    // changed nothing. For pixSize 2000 the width is 32 * (2000 + 2) + 20 = 64084. For columnCount
    // 2000 the page would be too wide as well, but the limit of 1024 is the one reported.
    Case const cases[] = {
        {"pixSize", "0", "An LED must be at least 1 pixel in size (pixSize). The value stays 20."},
        {"pixSpacing", "-1", "The spacing and the margins cannot be negative (pixSpacing). The value stays 2."},
        {"columnCount", "2000", "A design has at most 1024 rows and 1024 columns. The value stays 32."},
        {"pixSize", "2000", "The page would be 64084 pixels across; the designer draws pages of at most 32767 pixels. "
                            "The value stays 20."},
        {"width", "40000", "The page would be 40000 pixels across; the designer draws pages of at most 32767 pixels. "
                           "The value stays 724."},
        {"hMargain", "ten", "hMargain must be a whole number; \"ten\" is not one."},
    };
    for (Case const& each : cases) {
        SCOPED_TRACE(each.property);
        // Read before typing, to show that the cell goes back to its old text.
        QString const before = shown(QString::fromUtf8(each.property));
        editor().type(propertyRow(QString::fromUtf8(each.property)), QString::fromUtf8(each.typed));
        EXPECT_EQ(Dialogs::Requests().back().kind, ravik::DialogRequest::Kind::Message);
        EXPECT_EQ(Dialogs::Requests().back().text, QString::fromUtf8(each.message));
        EXPECT_EQ(shown(QString::fromUtf8(each.property)), before);
    }
    // The cells were checked above; here the design itself must be unchanged too.
    EXPECT_EQ(design().pixSize, 20);
    EXPECT_EQ(design().columnCount, 32);
    EXPECT_EQ(design().width, 724);
}

// The application with the device double linked, and the LED designer open.
class LedDesignerDeviceTest : public AppWithDeviceDouble {
protected:
    // Null when the menu item opened no designer window, so the test asserts on the result.
    std::shared_ptr<winDesignerPixel> openDesigner()
    {
        qvtest::chooseBarItem(*main, QStringLiteral("DesignerPixel"));
        return qvtest::openWindowOf<winDesignerPixel>();
    }
    // The same search by tag as in the inspector fixture, but over a list passed in, as this
    // fixture has another base.
    static int rowNamed(ravik::DesktopListBox const& list, QString const& name)
    {
        for (int row = 0; row < list.RowCount(); ++row)
            if (!list.RowExpandableAt(row) && list.RowTagAt(row).StringValue() == name)
                return row;
        return -1;
    }
    // Waits until the device double has received GetConfig. Call device->forget() before the
    // action under test, or a command recorded earlier would satisfy it at once.
    bool gotConfig()
    {
        return endToEndUntil([&] {
            std::vector<std::string> const cmds = device->commands();
            return std::find(cmds.begin(), cmds.end(), "GetConfig") != cmds.end();
        });
    }
};

TEST_F(LedDesignerDeviceTest, TheDeviceAndDriverMenusSetTheDesignAndAskTheDeviceForItsConfiguration)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(startDouble());
    std::shared_ptr<winDesignerPixel> const led = openDesigner();
    ASSERT_TRUE(led);
    ravik::DesktopListBox& list = *led->BoxInspector();
    QString const key = QString::fromStdString(device->deviceKey());

    // A driver row under an empty device offers nothing.
    std::size_t const asked = Dialogs::Requests().size();
    // The press counts as handled, yet no menu is shown and no editor opens.
    EXPECT_TRUE(list.CellPressed.Raise(list, rowNamed(list, "driver"), 1, 5, 5));
    EXPECT_EQ(Dialogs::Requests().size(), asked);
    EXPECT_EQ(list.EditedRow(), -1);

    // Dismissing the menu opens the editor instead.
    Dialogs::QueueChoice(QString());
    list.CellPressed.Raise(list, rowNamed(list, "device"), 1, 5, 5);
    EXPECT_EQ(list.EditedRow(), rowNamed(list, "device"));
    EXPECT_TRUE(Dialogs::Requests().back().choices.contains(QStringLiteral("Custom")));
    // Takes the editing off the device cell, so that the next press starts without it.
    list.EditCellAt(0, 1);

    ASSERT_TRUE(device->forget());
    Dialogs::QueueChoice(key);
    list.CellPressed.Raise(list, rowNamed(list, "device"), 1, 5, 5);
    EXPECT_EQ(led->Pane()->neoProject->device, key);
    ASSERT_TRUE(gotConfig());
    // Lets the pending events run before the cell is read. The row is looked up again by name,
    // since the page may have been rebuilt.
    QCoreApplication::processEvents();
    EXPECT_EQ(list.CellTextAt(rowNamed(list, "device"), 1), key);

    ASSERT_TRUE(device->forget());
    Dialogs::QueueChoice(QStringLiteral("sys"));
    // The same press that offered nothing at the start now brings up a menu, because a device is
    // set.
    list.CellPressed.Raise(list, rowNamed(list, "driver"), 1, 5, 5);
    EXPECT_EQ(led->Pane()->neoProject->driver, "sys");
    EXPECT_TRUE(Dialogs::Requests().back().choices.contains(QStringLiteral("sys")));
    ASSERT_TRUE(gotConfig());
}

} // namespace
