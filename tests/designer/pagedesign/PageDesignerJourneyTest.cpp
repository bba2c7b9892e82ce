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
#include <QScreen>

using ravik::DesktopWindow;

class PageDesignerJourneyTest : public StartedAppTest {
protected:
    // The page designer the Designer menu of the window opened.
    static std::shared_ptr<winDesignerDisplay> openFrom(DesktopWindow& window, QString const& item)
    {
        EXPECT_TRUE(qvtest::activate(window.widget()));
        qvtest::chooseMenuEntry(window, item);
        qvtest::flushEvents();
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
    ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(path));
    qvtest::chooseMenuEntry(*designer, QStringLiteral("FileSaveAs"));
    EXPECT_EQ(designer->Title(), "panel.disp");
    EXPECT_FALSE(designer->HasUnsavedChanges());
    QString const saved = DesignFile::Text(designer->design());

    // Quit and start again.
    app.Cmd_Close();
    qvtest::closeAllWindows();
    Globals::qvSys.reset();
    Globals::Prefs.reset();
    App second;
    ASSERT_TRUE(second.Cmd_Open());
    auto again = openFrom(*DesktopWindow::Implicit<winQVDesigner>(), QStringLiteral("DesignerDisplay"));
    ASSERT_TRUE(again);
    EXPECT_NE(again, designer);
    EXPECT_EQ(again->Title(), "panel.disp");
    EXPECT_EQ(DesignFile::Text(again->design()), saved);
    ASSERT_NE(again->Pane()->presentPage, nullptr);
    ASSERT_EQ(again->Pane()->presentPage->arrayElements.size(), 1u);
    EXPECT_EQ(again->Pane()->presentPage->arrayElements[0]->type, "Rectangle");
    EXPECT_TRUE(ravik::Dialogs::AllAnswered());
    second.Cmd_Close();
}
