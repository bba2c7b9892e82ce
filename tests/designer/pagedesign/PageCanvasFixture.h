#pragma once

#include "designer/core/FileTypes.h"
#include "designer/pagedesign/canvas/CPane.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/model/PageModel.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Picture.h"

#include "tests/designer/pagedesign/PageDesigns.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/RealInput.h"

#include <QApplication>
#include <QColor>
#include <QDropEvent>
#include <QFontDatabase>
#include <QMimeData>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// A window with a page canvas, set up in the order the page designer and
// the dashboard window use it, with probes of the composed page picture.
class PageCanvasTest : public qvtest::QtTest {
public:
    static constexpr int CanvasWidth = 900;
    static constexpr int CanvasHeight = 700;
    static inline QString const Font = PageDesigns::Font;

protected:
    PageCanvasTest()
    {
        RegisterPageModel();
        FTImages::Init();
        window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
        window->Width(CanvasWidth);
        window->Height(CanvasHeight);
        canvas = window->NewControl<CPane>(QStringLiteral("Pane"), 0, 0, CanvasWidth, CanvasHeight);
        canvas->SelectionChanged.AddHandler([this](CPane&, std::shared_ptr<CPageElement> const& selected) {
            selections.push_back(selected);
        });
    }

    // As the page designer sets up a mode: a new design of the screen
    // size, the zoom, edit mode, the grid, the accepted drops, then the
    // first page shown.
    std::shared_ptr<CPage> designer(QString const& mode, std::int64_t width, std::int64_t height,
                                    double magnify = 1, std::int64_t grid = 0)
    {
        canvas->Init(mode);
        canvas->pageProject->widthScreen = width;
        canvas->pageProject->heightScreen = height;
        canvas->pageProject->width = width;
        canvas->pageProject->height = height;
        canvas->magnify = magnify;
        canvas->isEdit = true;
        canvas->gridSpacing = grid;
        canvas->AcceptPictureDrop();
        canvas->AcceptTextDrop();
        canvas->AcceptFileDrop(FTImages::All());
        canvas->AllowFocus(true);
        canvas->AllowTabs(true);
        auto page = std::make_shared<CPage>();
        page->name = QStringLiteral("Untitled");
        canvas->pageProject->pages.push_back(page);
        show(page, 0);
        canvas->magnify = magnify;
        return page;
    }

    // As the page designer chooses a page.
    void show(std::shared_ptr<CPage> const& page, std::int64_t index)
    {
        canvas->Reset();
        canvas->selectedPageIndex = index;
        canvas->presentPage = page;
        shown();
    }

    // As the dashboard window runs a design at its first page.
    void dashboard(std::shared_ptr<CPageProject> const& project)
    {
        canvas->Init(QStringLiteral("Dashboard"));
        canvas->pageProject = project;
        canvas->Reset();
        canvas->isEdit = false;
        canvas->selectedPageIndex = 0;
        canvas->presentPage = project->pages.at(0);
        shown();
    }

    void shown()
    {
        if (!window->widget()->isVisible()) {
            ASSERT_TRUE(qvtest::activate(window->widget()));
        }
    }

    static std::shared_ptr<CPageElement> add(CPage& page, QString const& kind, std::int64_t left, std::int64_t top,
                                             std::int64_t width, std::int64_t height)
    {
        return PageDesigns::add(page, kind, left, top, width, height);
    }

    // Paints at once and gives the page picture it composed.
    ravik::Picture& paint()
    {
        canvas->Refresh(true);
        if (!canvas->pagePicture)
            throw std::runtime_error("the canvas painted no page");
        return *canvas->pagePicture;
    }

    QColor pixel(int x, int y) const { return canvas->pagePicture->image().pixelColor(x, y); }

    // Whether the picture pixel shows the colour, up to antialiasing.
    bool shows(int x, int y, QColor const& expected, int tolerance = 8) const
    {
        QColor const c = pixel(x, y);
        return std::abs(c.red() - expected.red()) <= tolerance && std::abs(c.green() - expected.green()) <= tolerance
               && std::abs(c.blue() - expected.blue()) <= tolerance
               && std::abs(c.alpha() - expected.alpha()) <= tolerance;
    }

    // A text in a drag dropped on the canvas at the canvas point.
    bool dropText(QString const& text, QPoint at) { return drop(textData(text), at); }

    bool drop(std::unique_ptr<QMimeData> const& data, QPoint at)
    {
        QWidget* target = canvas->widget();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    static std::unique_ptr<QMimeData> textData(QString const& text)
    {
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        return data;
    }

    // Real presses, moves and releases on the canvas.
    void press(QPoint at) { QTest::mousePress(canvas->widget(), Qt::LeftButton, Qt::NoModifier, at); }
    void moveTo(QPoint at) { QTest::mouseMove(canvas->widget(), at); }
    void release(QPoint at) { QTest::mouseRelease(canvas->widget(), Qt::LeftButton, Qt::NoModifier, at); }
    void click(QPoint at) { qvtest::click(canvas->widget(), at); }
    void drag(QPoint from, QPoint to)
    {
        press(from);
        moveTo(to);
        release(to);
    }

    std::shared_ptr<ravik::DesktopWindow> window;
    std::shared_ptr<CPane> canvas;
    // What SelectionChanged told, in order.
    std::vector<std::shared_ptr<CPageElement>> selections;
};
