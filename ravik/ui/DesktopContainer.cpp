/*
 * Implements a control that holds other controls, split between a Qt widget and the framework
 * object that owns the settings and events. ContainerWidget receives Qt's input, turns positions
 * into surface coordinates and raises the matching event on its DesktopContainer, under Guard. An
 * input that finds no handler, or that a key or wheel handler declines, is ignored so that Qt
 * offers it to the parent widget. Resizing, opening and closing come from the framework side
 * through the overrides at the end.
 */
#include "ravik/ui/DesktopContainer.h"

#include "ravik/core/TextCompare.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Keyboard.h"
#include "ravik/ui/Picture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

namespace ravik {

class ContainerWidget : public QWidget {
public:
    explicit ContainerWidget(DesktopContainer* container) : container_(container) {}

protected:
    bool event(QEvent* event) override
    {
        // Tab would move the focus on before the key reaches keyPressEvent.
        if (event->type() == QEvent::KeyPress && container_->AllowTabs()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                // Calling the handler directly and returning true skips QWidget::event and its
                // focus change, even when KeyDown declines the key; the event's accepted flag
                // still carries that answer.
                keyPressEvent(key);
                return true;
            }
        }
        return QWidget::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Keys that controls inside leave unused come here too; KeyDown is
        // the container's own.
        QString const key = Keyboard::KeyText(*event);
        if (key.isEmpty() || window()->focusWidget() != this) {
            event->ignore();
            return;
        }
        Keyboard::EventScope const scope(event->modifiers());
        bool used = false;
        // The variable is assigned only once Raise returns, so a handler that throws does not
        // count as having used the key.
        Guard([&] { used = container_->KeyDown.Raise(key); });
        event->setAccepted(used);
    }

    void paintEvent(QPaintEvent*) override
    {
        // With neither colour nor picture nothing is painted, and what lies behind shows through.
        // Otherwise the colour goes first, because the picture is drawn over it.
        if (!container_->hasBackgroundColor_ && !container_->backdrop_)
            return;
        QPainter painter(this);
        if (container_->hasBackgroundColor_)
            painter.fillRect(rect(), container_->backgroundColor_.toQColor());
        if (container_->backdrop_)
            painter.drawImage(0, 0, container_->backdrop_->image());
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        QPoint const inside = event->position().toPoint();
        // A press on one of the controls that the control did not take is
        // not the container's own; one the container does not handle goes
        // on to what lies below.
        if (childAt(inside) || !container_->MouseDown.IsHandled()) {
            event->ignore();
            return;
        }
        Keyboard::EventScope const scope(event->modifiers());
        // childAt needs widget coordinates, handlers get surface coordinates: with a surface
        // origin of (5, 10), a press at (25, 30) is reported as (20, 20).
        QPoint const at = inside - container_->surfaceOrigin();
        // The handler's answer is not used: once a handler is attached, a press on the container's
        // own area counts as taken.
        Guard([&] { container_->MouseDown.Raise(at.x(), at.y()); });
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // The second press of a double click is a press as any other; the
        // double click itself is the container's also where it began on a
        // control that did not use it.
        mousePressEvent(event);
        if (!container_->DoublePressed.IsHandled()) {
            event->ignore();
            return;
        }
        // Undoes the ignore that mousePressEvent sets when the press was on a control or MouseDown
        // has no handler.
        event->accept();
        Keyboard::EventScope const scope(event->modifiers());
        QPoint const at = event->position().toPoint() - container_->surfaceOrigin();
        Guard([&] { container_->DoublePressed.Raise(at.x(), at.y()); });
    }

    void enterEvent(QEnterEvent*) override
    {
        Guard([this] { container_->MouseEnter.Raise(); });
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (!container_->ConstructContextualMenu.IsHandled()) {
            event->ignore();
            return;
        }
        QPoint const at = event->pos() - container_->surfaceOrigin();
        Guard([&] { container_->ShowContextualMenu(at.x(), at.y()); });
    }

    void wheelEvent(QWheelEvent* event) override
    {
        // A wheel turns in notches of 120 units, each worth the platform's
        // lines per notch; finer wheels add up until they make a line.
        int const lines = QApplication::wheelScrollLines();
        QPoint const delta = event->angleDelta();
        // The signs are flipped because Qt counts up and left as positive. At 3 lines per notch, a
        // full notch down (-120) gives 360, which is 3 lines. A fine wheel sending -15 gives 45,
        // then 90, then 135, which makes 1 line and leaves 15.
        remainder_ += QPoint(-delta.x() * lines, -delta.y() * lines);
        QPoint const steps(remainder_.x() / 120, remainder_.y() / 120);
        remainder_ -= steps * 120;
        // Less than a line has gathered: the event is kept from the parent and no handler is
        // called with zero steps.
        if (steps.isNull()) {
            event->accept();
            return;
        }
        Keyboard::EventScope const scope(event->modifiers());
        QPoint const at = event->position().toPoint() - container_->surfaceOrigin();
        bool used = false;
        Guard([&] { used = container_->MouseWheel.Raise(at.x(), at.y(), steps.x(), steps.y()); });
        event->setAccepted(used);
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (container_->acceptsDrop(*event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    // Applies the same test as dragEnterEvent and dropEvent, so the three agree on what is taken.
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (container_->acceptsDrop(*event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dropEvent(QDropEvent* event) override
    {
        QMimeData const& data = *event->mimeData();
        if (!container_->acceptsDrop(data)) {
            event->ignore();
            return;
        }
        // This must come before dropAction is read below, since it sets the drop action to the
        // proposed one. Actions other than copy, move and link are reported as Default.
        event->acceptProposedAction();
        DragItem item = DragItem::fromMimeData(data);
        DragItem::Types action = DragItem::Types::Default;
        switch (event->dropAction()) {
        case Qt::CopyAction: action = DragItem::Types::Copy; break;
        case Qt::MoveAction: action = DragItem::Types::Move; break;
        case Qt::LinkAction: action = DragItem::Types::Link; break;
        default: break;
        }
        QPoint const at = event->position().toPoint() - container_->surfaceOrigin();
        Guard([&] { container_->DropObject.Raise(item, action, at.x(), at.y()); });
    }

private:
    DesktopContainer* container_;
    // Wheel travel not yet reported, in 120ths of a line, kept per axis between events.
    QPoint remainder_;
};

DesktopContainer::DesktopContainer(int width, int height)
    : DesktopUIControl(new ContainerWidget(this))
{
    SetBounds(0, 0, width, height);
    setSurface(widget(), QSize(width, height));
}

void DesktopContainer::EmbedWithin(ControlParent& parent, int left, int top, int width, int height)
{
    SetBounds(left, top, width, height);
    // shared_from_this requires that a shared_ptr already owns the container, so this cannot be
    // called on one built on the stack or from its constructor.
    parent.AddControl(shared_from_this());
}

void DesktopContainer::AcceptTextDrop()
{
    acceptsText_ = true;
    // Qt delivers no drag events to a widget until this is set.
    widget()->setAcceptDrops(true);
}

void DesktopContainer::AllowFocus(bool allow)
{
    allowFocus_ = allow;
    widget()->setFocusPolicy(allow ? Qt::StrongFocus : Qt::NoFocus);
}

bool DesktopContainer::acceptsDrop(QMimeData const& data) const
{
    // Files travel as URLs, often with their paths as text besides.
    return acceptsText_ && data.hasText() && !data.hasUrls();
}

void DesktopContainer::HasBackgroundColor(bool has)
{
    hasBackgroundColor_ = has;
    Refresh();
}

// The colour is kept even while HasBackgroundColor is off, and shows once that is turned on.
void DesktopContainer::BackgroundColor(Color color)
{
    backgroundColor_ = color;
    Refresh();
}

// A null picture removes the backdrop.
void DesktopContainer::Backdrop(std::shared_ptr<Picture> picture)
{
    backdrop_ = std::move(picture);
    Refresh();
}

bool DesktopContainer::ShowContextualMenu(int x, int y)
{
    // What the handler added pops up, whatever it answers.
    DesktopMenuItem base;
    ConstructContextualMenu.Raise(base, x, y);
    if (base.Count() == 0)
        return false;
    std::shared_ptr<DesktopMenuItem> const chosen = base.PopUp();
    // Closing the menu without a choice gives null and so false; base stays alive until the
    // return, while the chosen entry is handled.
    return chosen && ContextualMenuItemSelected.Raise(*chosen);
}

// The first declared name that matches decides. Its handler is looked up at the time of the call,
// so one attached after declareEvent counts too.
bool DesktopContainer::IsEventImplemented(QString const& name) const
{
    for (auto const& [declared, handled] : declaredEvents_) {
        if (same(declared, name))
            return handled();
    }
    return false;
}

void DesktopContainer::sizeChanged(QSize)
{
    // The surface is resized before either event, so handlers of Resizing already see the new
    // size, just as those of Resized do.
    resizeSurface(QSize(Width(), Height()));
    Resizing.Raise();
    Resized.Raise();
}

void DesktopContainer::open()
{
    // Inner controls open before Opening is raised, and close after Closing, so handlers of both
    // events run while the controls are open.
    openControls();
    Opening.Raise();
}

void DesktopContainer::close()
{
    Closing.Raise();
    closeControls();
}

} // namespace ravik
