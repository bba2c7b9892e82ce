#pragma once

#include "designer/pagedesign/winDesignerDisplay.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <memory>

// Drags the palette's row of the kind onto the page designer's canvas,
// carrying what the palette's drag carries; whether the canvas took it.
inline bool dragKind(winDesignerDisplay& designer, QString const& kind, QPoint at)
{
    auto const& palette = designer.BoxElements();
    for (int row = 0; row < palette->RowCount(); ++row) {
        if (palette->CellTextAt(row, 0) != kind)
            continue;
        std::unique_ptr<QMimeData> const data = palette->rowMimeData(row);
        QWidget* target = designer.Pane()->widget();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return enter.isAccepted() && drop.isAccepted();
    }
    return false;
}
