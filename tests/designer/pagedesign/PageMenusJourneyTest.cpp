// The page designer's menu bar as a user meets it, with the mouse on the
// drawn bar (also under Xvfb): a page copied and pasted through the Edit
// menu while the page list has the focus, then its background exported as
// a PNG file through File > Export while the canvas has it.

#include "designer/mainwindow/winQVDesigner.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/winDesignerDisplay.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/MenuBarView.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/app/MenuEntry.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTest>

using ravik::DesktopWindow;

namespace {

class PageMenusJourneyTest : public StartedAppTest {
protected:
    PageMenusJourneyTest() { ravik::Clipboard().Clear(); }
    ~PageMenusJourneyTest() override { ravik::Clipboard().Clear(); }

    // Opens the top menu with a click on its title; the open menu, or
    // nullptr when it is not drawn.
    static QMenu* openMenu(DesktopWindow& window, QString const& topName)
    {
        ravik::MenuBarView* const view = window.menuBarView();
        if (!view)
            return nullptr;
        view->sync();
        std::shared_ptr<ravik::DesktopMenuItem> const top = view->bar()->FindItem(topName);
        QAction* const title = top ? view->actionOf(*top) : nullptr;
        if (!title || !title->menu())
            return nullptr;
        qvtest::click(view, view->actionGeometry(title).center());
        return QTest::qWaitForWindowExposed(title->menu(), 2000) ? title->menu() : nullptr;
    }

    // Clicks the entry of the item in the open menu; false when it is not
    // there or not enabled.
    static bool clickEntry(DesktopWindow& window, QMenu& menu, QString const& itemName)
    {
        ravik::MenuBarView* const view = window.menuBarView();
        std::shared_ptr<ravik::DesktopMenuItem> const item = view->bar()->FindItem(itemName);
        QAction* const entry = item ? view->actionOf(*item) : nullptr;
        if (!entry || !entry->isVisible() || !entry->isEnabled() || !menu.actions().contains(entry))
            return false;
        qvtest::click(&menu, menu.actionGeometry(entry).center());
        qvtest::flushEvents();
        return true;
    }

    // The menu open, photographed for a reviewer, then closed.
    static void photographMenu(DesktopWindow& window, QString const& topName, QString const& name)
    {
        QMenu* const menu = openMenu(window, topName);
        ASSERT_NE(menu, nullptr) << topName.toStdString();
        qvtest::screenshot(menu, name);
        menu->close();
        qvtest::flushEvents();
    }

    static QStringList pageNames(winDesignerDisplay& designer)
    {
        QStringList names;
        for (auto const& page : designer.design()->pages)
            names << page->name;
        return names;
    }
};

TEST_F(PageMenusJourneyTest, CopyPageAndPastePageFromTheEditMenuThenExportTheBackgroundImage)
{
    ASSERT_TRUE(started);
    auto main = DesktopWindow::Implicit<winQVDesigner>();
    ASSERT_TRUE(qvtest::activate(main->widget()));
    qvtest::chooseMenuEntry(*main, QStringLiteral("DesignerDisplay"));
    qvtest::flushEvents();
    auto designer = qvtest::openWindowOf<winDesignerDisplay>();
    ASSERT_TRUE(designer);
    ASSERT_TRUE(qvtest::activate(designer->widget()));
    auto const& list = designer->BoxPages();
    ASSERT_EQ(list->RowCount(), 1);
    QImage background(320, 240, QImage::Format_ARGB32);
    background.fill(qRgb(20, 120, 200));
    designer->design()->pages[0]->backImage = std::make_shared<ravik::Picture>(background);
    designer->design()->pages[0]->backImageName = QStringLiteral("sky.png");

    // The page list focused, its row selected, as a click on it leaves it.
    list->SetFocus();
    list->SelectedRowIndex(-1);
    list->SelectedRowIndex(0);
    qvtest::flushEvents();
    ASSERT_EQ(designer->pControl, "BoxPages");
    photographMenu(*designer, QStringLiteral("FileMenu"), QStringLiteral("page-designer-file-menu-page-list"));
    photographMenu(*designer, QStringLiteral("EditMenu"), QStringLiteral("page-designer-edit-menu-page-list"));

    QMenu* edit = openMenu(*designer, QStringLiteral("EditMenu"));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(clickEntry(*designer, *edit, QStringLiteral("EditCopyPage")));
    EXPECT_TRUE(ravik::Clipboard().RawDataAvailable(QStringLiteral("CopyPage")));
    // The copy left the row selected; the paste needs none.
    edit = openMenu(*designer, QStringLiteral("EditMenu"));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(clickEntry(*designer, *edit, QStringLiteral("EditPastePage")));
    EXPECT_EQ(pageNames(*designer), (QStringList{"Untitled", "Untitled1"}));
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->CellTextAt(1, 0), "Untitled1");

    // The pasted page shown, the canvas focused: Export > Image saves its
    // background picture.
    list->SelectedRowIndex(1);
    qvtest::click(designer->Pane()->widget(), QPoint(500, 400));
    qvtest::flushEvents();
    ASSERT_EQ(designer->pControl, "pane");
    ASSERT_EQ(designer->Pane()->selectedElementIndex, -1);
    photographMenu(*designer, QStringLiteral("FileMenu"), QStringLiteral("page-designer-file-menu-canvas"));
    photographMenu(*designer, QStringLiteral("EditMenu"), QStringLiteral("page-designer-edit-menu-canvas"));

    QString const file = home.file(QStringLiteral("sky-export.png"));
    ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(file));
    QMenu* const fileMenu = openMenu(*designer, QStringLiteral("FileMenu"));
    ASSERT_NE(fileMenu, nullptr);
    ravik::MenuBarView* const view = designer->menuBarView();
    QAction* const exportTitle = view->actionOf(*view->bar()->FindItem(QStringLiteral("FileExportImage")));
    ASSERT_NE(exportTitle, nullptr);
    EXPECT_EQ(exportTitle->text(), "Export Background Image");
    ASSERT_TRUE(exportTitle->isEnabled());
    // The pointer rests on the submenu's title until the submenu shows.
    QPoint const onTitle = fileMenu->actionGeometry(exportTitle).center();
    QTest::mouseMove(fileMenu, onTitle);
    qvtest::click(fileMenu, onTitle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exportTitle->menu()->isVisible(); }, 3000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(exportTitle->menu(), 2000));
    ASSERT_TRUE(clickEntry(*designer, *exportTitle->menu(), QStringLiteral("ExportImage")));
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    EXPECT_EQ(ravik::Dialogs::Requests().back().suggestedName, "sky_320x240.png");
    QImage const written(file);
    EXPECT_EQ(written.size(), QSize(320, 240));
    EXPECT_EQ(written.pixel(10, 10), qRgb(20, 120, 200));
}

} // namespace
