/*
 * Starts drags with QDrag, or records them while a script is active. BeginScript and EndScript
 * replace the one shared script state whole, so either call discards the drags recorded before it.
 */
#include "ravik/ui/Drags.h"

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/Picture.h"

#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>

namespace ravik {

namespace {

struct DragScript {
    bool active = false;
    std::vector<DragItem> started;
};

DragScript& dragScript()
{
    static DragScript script;
    return script;
}

} // namespace

void Drags::BeginScript()
{
    dragScript() = DragScript{true, {}};
}

void Drags::EndScript()
{
    dragScript() = DragScript{};
}

bool Drags::Scripted()
{
    return dragScript().active;
}

std::vector<DragItem> const& Drags::Started()
{
    return dragScript().started;
}

void Drags::Start(DragItem const& item)
{
    if (dragScript().active) {
        dragScript().started.push_back(item);
        return;
    }
    std::shared_ptr<DesktopUIControl> const source = item.Source();
    // An item without a living source, such as a dropped one, starts nothing.
    if (!source || !source->widget())
        return;
    QWidget* const widget = source->widget();
    auto* drag = new QDrag(widget);
    // setMimeData takes ownership of the data, hence the release.
    drag->setMimeData(item.toMimeData().release());
    if (item.DragPicture())
        drag->setPixmap(QPixmap::fromImage(item.DragPicture()->image()));
    // The rectangle keeps its place under the pointer.
    drag->setHotSpot(widget->mapFromGlobal(QCursor::pos()) - item.DragRect().topLeft());
    // exec blocks until the drop or cancel; copying is the default action and moving the
    // alternative.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

} // namespace ravik
