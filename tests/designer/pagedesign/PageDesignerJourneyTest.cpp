// The page designer as a user meets it: the real application and menus,
// the palette's own drag, the event loop running (also under Xvfb).

#include "designer/mainwindow/winQVDesigner.h"
#include "designer/pagedesign/DesignFile.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/winDesignerDisplay.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/pagedesign/PaletteDrag.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

using ravik::DesktopWindow;

// Runs the designer inside the started application, reaching it through the main window's menu and
// working it with drags, clicks and typed keys. One test carries a drawn rectangle through Save
// As, quitting and a second application object, so the design must come back from the files in the
// test's home. The other selects a rectangle on the canvas, edits its width in the inspector and
// follows the change into the model and the painted pixels. Both get their window from the same
// helper, and events are flushed after input so that the checks see its effect.
class PageDesignerJourneyTest : public StartedAppTest {
protected:
    // The page designer the Designer menu of the window opened.
    static std::shared_ptr<winDesignerDisplay> openFrom(DesktopWindow& window, QString const& item)
    {
        // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
        // value. Callers assert on the pointer they get.
        EXPECT_TRUE(qvtest::activate(window.widget()));
        qvtest::chooseMenuEntry(window, item);
        qvtest::flushEvents();
        // Looks through the open windows instead of asking for the implicit instance, which could
        // create one and hide a menu entry that did nothing. A closed designer is passed over.
        for (auto const& open : DesktopWindow::Windows())
            if (auto designer = std::dynamic_pointer_cast<winDesignerDisplay>(open); designer && !designer->IsClosed())
                return designer;
        return nullptr;
    }
};

TEST_F(PageDesignerJourneyTest, DesignerDisplayThenARectangleSavedAsThenQuitAndRestartShowsIt)
{
    ASSERT_TRUE(started);
    auto main = DesktopWindow::Implicit<winQVDesigner>();
    auto designer = openFrom(*main, QStringLiteral("DesignerDisplay"));
    ASSERT_TRUE(designer);
    EXPECT_TRUE(designer->widget()->isVisible());
    EXPECT_EQ(designer->Title(), "Display Designer");
    // Runs on the offscreen platform leave out this check of the window's frame against the
    // screen.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // On a real screen the window opens whole at its default size.
        QRect const screen = designer->widget()->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(designer->widget()->frameGeometry())) << designer->widget()->frameGeometry().width();
    }

    ASSERT_TRUE(dragKind(*designer, QStringLiteral("Rectangle"), QPoint(120, 90)));
    ASSERT_EQ(designer->Pane()->presentPage->arrayElements.size(), 1u);
    EXPECT_EQ(designer->Pane()->presentPage->arrayElements[0]->type, "Rectangle");
    EXPECT_TRUE(designer->HasUnsavedChanges());
    qvtest::screenshot(designer->widget(), QStringLiteral("page-designer-journey"));

    QString const path = home.file(QStringLiteral("panel.disp"));
    // Queued first, because choosing the menu entry runs the whole Save As, dialog included.
    ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(path));
    qvtest::chooseMenuEntry(*designer, QStringLiteral("FileSaveAs"));
    EXPECT_EQ(designer->Title(), "panel.disp");
    EXPECT_FALSE(designer->HasUnsavedChanges());
    // Taken after saving, so it includes whatever the save itself changed in the design.
    QString const saved = DesignFile::Text(designer->design());

    // Quit and start again.
    app.Cmd_Close();
    qvtest::closeAllWindows();
    // Both globals are dropped before the second application starts, so it cannot go on using the
    // first one's system and preferences objects.
    Globals::qvSys.reset();
    Globals::Prefs.reset();
    App second;
    ASSERT_TRUE(second.Cmd_Open());
    auto again = openFrom(*DesktopWindow::Implicit<winQVDesigner>(), QStringLiteral("DesignerDisplay"));
    ASSERT_TRUE(again);
    // The old window is still held here, so a different pointer means that the design below was
    // loaded anew.
    EXPECT_NE(again, designer);
    EXPECT_EQ(again->Title(), "panel.disp");
    EXPECT_EQ(DesignFile::Text(again->design()), saved);
    ASSERT_NE(again->Pane()->presentPage, nullptr);
    ASSERT_EQ(again->Pane()->presentPage->arrayElements.size(), 1u);
    EXPECT_EQ(again->Pane()->presentPage->arrayElements[0]->type, "Rectangle");
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    second.Cmd_Close();
}

TEST_F(PageDesignerJourneyTest, AnElementSelectedWithTheMouseTakesAWidthTypedIntoTheInspector)
{
    ASSERT_TRUE(started);
    auto designer = openFrom(*DesktopWindow::Implicit<winQVDesigner>(), QStringLiteral("DesignerDisplay"));
    ASSERT_TRUE(designer);
    ASSERT_TRUE(qvtest::activate(designer->widget()));
    ASSERT_TRUE(dragKind(*designer, QStringLiteral("Rectangle"), QPoint(120, 90)));
    // Shares the element with the design, so an edit made through the inspector shows up here
    // without fetching it again.
    std::shared_ptr<CPageElement> const rect = designer->Pane()->presentPage->arrayElements.at(0);
    CPane& pane = *designer->Pane();
    auto const onCanvas = [&](std::int64_t x, std::int64_t y) {
        // Scales a design coordinate, cuts it to a whole pixel and adds the canvas offset. With a
        // magnification of 2 and a left offset of 10, x = 30 lands on pixel 70.
        return QPoint(int(double(x) * pane.magnify) + int(pane.offsetLeft), int(double(y) * pane.magnify) + int(pane.offsetTop));
    };

    // A click beside it shows the page; a click on it the rectangle.
    qvtest::click(pane.widget(), onCanvas(rect->left + rect->width + 40, rect->top + rect->height + 40));
    qvtest::flushEvents();
    ravik::DesktopListBox& list = *designer->BoxInspector();
    // -1 means that the inspector has no such row: with the page shown, there is no width to edit.
    EXPECT_EQ(designer->BoxInspector_PropertyRow(QStringLiteral("width")), -1);
    qvtest::click(pane.widget(), onCanvas(rect->left + rect->width / 2, rect->top + rect->height / 2));
    qvtest::flushEvents();
    EXPECT_EQ(designer->PagePanel1()->SelectedPanelIndex(), 1);
    int const row = designer->BoxInspector_PropertyRow(QStringLiteral("width"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(list.CellTextAt(row, 1), QString::number(rect->width));
    // Grabbed while the rectangle still has its old width, for the pixel comparison at the end.
    QImage const before = pane.widget()->grab().toImage();

    std::int64_t const wider = rect->width + 60;
    list.EditCellAt(row, 1);
    qvtest::flushEvents();
    QLineEdit* field = nullptr;
    // The list may hold editors that are not in use, so the visible one is taken.
    for (QLineEdit* edit : list.widget()->findChildren<QLineEdit*>())
        if (edit->isVisible())
            field = edit;
    ASSERT_TRUE(field);
    // Selecting the old number makes the typed digits replace it instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, QString::number(wider));
    // Return commits the edit; the element's width is checked after that.
    QTest::keyClick(field, Qt::Key_Return);
    qvtest::flushEvents();
    EXPECT_EQ(rect->width, wider);
    QImage const after = pane.widget()->grab().toImage();
    // The canvas shows the rectangle's new right edge where it had none.
    QPoint const edge = onCanvas(rect->left + wider - 1, rect->top + rect->height / 2);
    EXPECT_NE(before.pixelColor(edge), after.pixelColor(edge));

    // The inspector on a rounded rectangle and on a text element.
    ASSERT_TRUE(dragKind(*designer, QStringLiteral("RoundRectangle"), QPoint(40, 150)));
    qvtest::screenshot(designer->widget(), QStringLiteral("page-inspector-roundrectangle"));
    ASSERT_TRUE(dragKind(*designer, QStringLiteral("Text"), QPoint(200, 30)));
    qvtest::screenshot(designer->widget(), QStringLiteral("page-inspector-text"));
    // The list reference still points at the same inspector, now filled after the text element's
    // drop. Its first row is checked here; the rest is left to the screenshots.
    EXPECT_EQ(list.CellTextAt(0, 0), "ID");
}
