/*
 * Saves a picture of every menu of the six bars and checks that the native menus match the bars
 * they come from. The test shows a window for each bar in turn, and openedMenuImage puts the
 * window, one menu and its submenus together into a single image without popping the menus up. The
 * file name is made from the bar's and the menu's names.
 */
#include "designer/menus/AppMenuHandlers.h"
#include "designer/menus/MenuBars.h"
#include "tests/designer/menus/MenuTestSupport.h"

#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/MenuBarView.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPainter>

using namespace ravik;

namespace {

class ScreenshotBarWindow : public DesktopWindow {};

// Draws the window with one of its menus open, and the submenus of that
// menu open beside their entries.
QImage openedMenuImage(DesktopWindow& window, QAction* top)
{
    QMenuBar* const bar = window.menuBarView();
    QMenu* const menu = top->menu();
    // The menu is not shown on screen, so its style and size are settled here before it is grabbed
    // and measured.
    menu->ensurePolished();
    menu->adjustSize();
    // The lower left corner of the entry in the bar, where the menu would drop down.
    QPoint const at(bar->actionGeometry(top).left(), bar->height());
    struct Part {
        QPixmap pixmap;
        QPoint at;
    };
    std::vector<Part> parts{{menu->grab(), at}};
    for (QAction* entry : menu->actions()) {
        if (!entry->menu() || !entry->isVisible())
            continue;
        QMenu* const sub = entry->menu();
        sub->ensurePolished();
        sub->adjustSize();
        // A submenu starts level with its entry and overlaps the menu by 4 pixels. With the menu
        // at 50, 20 and 200 wide, an entry 30 down puts its submenu at 246, 50.
        parts.push_back({sub->grab(), at + QPoint(menu->width() - 4, menu->actionGeometry(entry).top())});
    }
    QPixmap const base = window.widget()->grab();
    // Grown from the window's rectangle until the menus fit in as well. Drawing uses no offset, so
    // no part may start left of or above the window's corner.
    QRect area(QPoint(), base.size());
    for (Part const& part : parts)
        area |= QRect(part.at, part.pixmap.size());
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the parts do not cover the whole area.
    image.fill(Qt::lightGray);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, base);
    for (Part const& part : parts)
        painter.drawPixmap(part.at, part.pixmap);
    return image;
}

} // namespace

TEST(MenuScreenshots, EachBarWithEachMenuOpened)
{
    qvtest::qtApp();
    qvtest::TempHome home;
    menutest::RecordingTarget target;
    AppMenuHandlers handlers(target);
    DesktopApplication& app = *DesktopApplication::Current();
    app.MenuBar(MBDesigner::Instance());
    handlers._ApplicationAddMenuHandlers(app);
    // These two menus are empty as built and would be drawn without items.
    fillDesignerViewMenu(*MBDesigner::Instance());
    fillDisplayGoToMenu(*MBDesignerDisplay::Instance());

    struct Bar {
        char const* name;
        std::shared_ptr<DesktopMenuBar> bar;
    };
    Bar const bars[] = {
        {"MBDesigner", MBDesigner::Instance()},       {"MBDesignerSound", MBDesignerSound::Instance()},
        {"MBDesignerDisplay", MBDesignerDisplay::Instance()}, {"MBDesignerPix", MBDesignerPix::Instance()},
        {"MBPictures", MBPictures::Instance()},       {"MBText", MBText::Instance()},
    };
    QString const folder = qvtest::screenshotFolder() + QStringLiteral("/menus");
    // Saving an image does not create missing folders.
    QDir().mkpath(folder);
    for (Bar const& b : bars) {
        auto window = std::make_shared<ScreenshotBarWindow>();
        window->Title(QString::fromLatin1(b.name));
        window->Width(640);
        window->Height(120);
        window->MenuBar(b.bar);
        window->Show();
        qvtest::flushEvents();
        MenuBarView* const view = window->menuBarView();
        ASSERT_NE(view, nullptr) << b.name;
        view->opening();
        QList<QAction*> const tops = view->actions();
        // The loop below walks the actions and the bar's menus by one index, so it must not start
        // with differing counts.
        ASSERT_EQ(tops.size(), b.bar->Count()) << b.name;
        for (int i = 0; i < tops.size(); ++i) {
            // A menu without a name is filed under its position, for example Menu2.
            QString const menuName = b.bar->MenuAt(i)->Name().isEmpty() ? QStringLiteral("Menu%1").arg(i)
                                                                         : b.bar->MenuAt(i)->Name();
            QImage const image = openedMenuImage(*window, tops[i]);
            QString const path = folder + QStringLiteral("/%1-%2.png").arg(QLatin1String(b.name), menuName);
            ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
            // Every item of the menu is drawn in it.
            EXPECT_EQ(tops[i]->menu()->actions().size(), b.bar->MenuAt(i)->Count()) << path.toStdString();
            EXPECT_EQ(tops[i]->text(), b.bar->MenuAt(i)->Text());
        }
        window->Close();
    }
    qvtest::closeAllWindows();
    // The application is released from the handlers before they go out of scope.
    app.MenuBarSelected.RemoveHandler();
    app.MenuBar(nullptr);
}
