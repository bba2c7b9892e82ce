#pragma once

// An LED canvas in a window of its own, set up with a project of the
// default geometry (margins 10, LEDs of 20 with a spacing of 2).

#include "tests/designer/leddesign/LedBuilders.h"

#include "designer/leddesign/CPaneNeo.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Graphics.h"

#include "tests/support/qt/QtTest.h"

#include <QImage>
#include <QPoint>

namespace ledtest {

class LedCanvasFixture : public qvtest::QtTest {
protected:
    LedCanvasFixture()
    {
        window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
        window->Width(780);
        window->Height(460);
        pane = window->NewControl<CPaneNeo>(QStringLiteral("Pane"), 0, 0, 760, 440);
    }

    // The canvas on a project of that size, frame 2 ("Frame 0") and its
    // first layer selected.
    void open(std::int64_t rows, std::int64_t columns, std::shared_ptr<CNeoProject> const& project = nullptr)
    {
        pane->Init(rows, columns, project);
        pane->SelectFrame(2);
        pane->selectedLayerIndex = 0;
    }

    CNeoProject& design() const { return *pane->neoProject; }
    CLayer& layer(std::int64_t frame = 2, std::int64_t index = 0) const { return layerOf(design(), frame, index); }

    // The middle of the square of a row and column.
    static QPoint centre(std::int64_t row, std::int64_t column)
    {
        return QPoint(int(20 + 22 * column), int(20 + 22 * row));
    }

    // Paints the current view through the canvas's paint handler onto a
    // transparent picture of the canvas's size.
    QImage paint()
    {
        QImage image(pane->Width(), pane->Height(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            ravik::Graphics g(image);
            pane->Event_Paint(g);
        }
        return image;
    }

    std::shared_ptr<ravik::DesktopWindow> window;
    std::shared_ptr<CPaneNeo> pane;
};

} // namespace ledtest
