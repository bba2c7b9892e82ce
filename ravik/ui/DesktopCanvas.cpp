/*
 * Turns the Qt events of a plain widget into the canvas's own events and lets their handlers draw,
 * track the mouse, take keys and receive drops. CanvasWidget does the translating and runs
 * handlers behind the guard; DesktopCanvas holds the settings it consults, such as the backdrop
 * and the accepted drop kinds. A mouse press starts a sequence: only if MouseDown answers true do
 * MouseDrag and MouseUp follow. For keys and the wheel, the handler's answer decides whether Qt
 * offers the event to the parent widget.
 */
#include "ravik/ui/DesktopCanvas.h"

#include "ravik/core/FileType.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/ContextualClick.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Keyboard.h"
#include "ravik/ui/Picture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>

namespace ravik {

class CanvasWidget : public QWidget {
public:
    explicit CanvasWidget(DesktopCanvas* canvas) : canvas_(canvas)
    {
        repeat_.setInterval(DesktopCanvas::DragRepeatMs);
        // While a taken press is held, the timer raises MouseDrag even if the pointer rests, so a
        // handler can keep scrolling, for instance.
        connect(&repeat_, &QTimer::timeout, this, [this] { drag(); });
    }

protected:
    bool event(QEvent* event) override
    {
        // Tab would move the focus on before the key reaches keyPressEvent.
        if (event->type() == QEvent::KeyPress && canvas_->AllowTabs()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                keyPressEvent(key);
                // True even if KeyDown left the key unused, so Tab does not move the focus while
                // AllowTabs is on.
                return true;
            }
        }
        return QWidget::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        QString const key = Keyboard::KeyText(*event);
        if (key.isEmpty()) {
            event->ignore();
            return;
        }
        Keyboard::EventScope const scope(event->modifiers());
        // Stays false if the handler throws, and the key then goes on to the parent widget.
        bool used = false;
        Guard([&] { used = canvas_->KeyDown.Raise(*canvas_, key); });
        event->setAccepted(used);
    }

    // A menu that opens and closes leaves the keyboard focus where it was:
    // the platform lends it to the menu only while it is open.
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        if (event->reason() != Qt::PopupFocusReason)
            Guard([this] { canvas_->FocusReceived.Raise(*canvas_); });
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason)
            Guard([this] { canvas_->FocusLost.Raise(*canvas_); });
    }

    void wheelEvent(QWheelEvent* event) override
    {
        // A wheel turns in notches of 120 units, each worth the platform's
        // lines per notch; finer wheels add up until they make a line.
        int const lines = QApplication::wheelScrollLines();
        QPoint const delta = event->angleDelta();
        // At 3 lines per notch, a delta of -120 adds 360 and gives 3 steps. A delta of -20 adds
        // 60, which is half a line and waits; the next one completes the line. The sign is turned
        // so that positive steps mean down and right.
        remainder_ += QPoint(-delta.x() * lines, -delta.y() * lines);
        // Integer division drops the fraction towards zero, so the rest keeps its sign and both
        // directions add up alike.
        QPoint const steps(remainder_.x() / 120, remainder_.y() / 120);
        remainder_ -= steps * 120;
        if (steps.isNull()) {
            // Accepted although no line is full yet, or the parent widget would act on a movement
            // that is still being counted here.
            event->accept();
            return;
        }
        Keyboard::EventScope const scope(event->modifiers());
        QPoint const at = event->position().toPoint();
        bool used = false;
        Guard([&] { used = canvas_->MouseWheel.Raise(*canvas_, at.x(), at.y(), steps.x(), steps.y()); });
        event->setAccepted(used);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (!canvas_->ConstructContextualMenu.IsHandled()) {
            event->ignore();
            return;
        }
        QPoint const at = event->pos();
        Guard([&] { canvas_->ShowContextualMenu(at.x(), at.y()); });
    }

    void mousePressEvent(QMouseEvent* event) override { press(*event); }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // The MouseDown handler may destroy the widget, after which its members must not be
        // touched.
        QPointer<CanvasWidget> alive(this);
        // Qt sends the second press of a double click as this event instead of a press, so
        // MouseDown is raised here before DoublePressed.
        press(*event);
        if (alive)
            scoped([&] { canvas_->DoublePressed.Raise(*canvas_, pointer_.x(), pointer_.y()); });
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!following_) {
            event->ignore();
            return;
        }
        // Kept for the timer too, which reports the last known position.
        pointer_ = event->position().toPoint();
        drag();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Releasing a button other than the last one pressed does not end the drag.
        if (event->button() != pressedButton_) {
            event->ignore();
            return;
        }
        repeat_.stop();
        QPoint const at = event->position().toPoint();
        QPointer<CanvasWidget> alive(this);
        scoped([&] {
            if (following_) {
                // Cleared before the handler runs, so that moves delivered while MouseUp is still
                // busy raise no further MouseDrag.
                following_ = false;
                canvas_->MouseUp.Raise(*canvas_, at.x(), at.y());
            }
        });
        // Reset only now, because scoped reads the button to tell MouseUp whether the click is
        // contextual.
        if (alive)
            pressedButton_ = Qt::NoButton;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // A backdrop alone goes to the screen as it is.
        if (!canvas_->Paint.IsHandled()) {
            if (canvas_->backdrop_)
                painter.drawImage(0, 0, canvas_->backdrop_->image());
            return;
        }
        // The handler draws on an image laid over the backdrop, and the result reaches the screen
        // in one step.
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return;
        // A new QImage has undefined pixels; transparent ones let the widget's background show
        // where nothing is drawn.
        image.fill(Qt::transparent);
        if (canvas_->backdrop_) {
            // This painter ends with its block, before Graphics starts on the same image, as a
            // QImage takes one active painter at a time.
            QPainter backdrop(&image);
            backdrop.drawImage(0, 0, canvas_->backdrop_->image());
        }
        {
            Graphics graphics(image);
            Guard([&] { canvas_->Paint.Raise(*canvas_, graphics); });
        }
        painter.drawImage(0, 0, image);
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (canvas_->acceptsDrop(*event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (canvas_->acceptsDrop(*event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        QMimeData const& data = *event->mimeData();
        if (!canvas_->acceptsDrop(data)) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        DragItem item = DragItem::fromMimeData(data);
        QPoint const at = event->position().toPoint();
        item.DropPosition(at.x(), at.y());
        // Remains Default when Qt reports none of the three actions below.
        DragItem::Types action = DragItem::Types::Default;
        switch (event->dropAction()) {
        case Qt::CopyAction: action = DragItem::Types::Copy; break;
        case Qt::MoveAction: action = DragItem::Types::Move; break;
        case Qt::LinkAction: action = DragItem::Types::Link; break;
        default: break;
        }
        Guard([&] { canvas_->DropObject.Raise(*canvas_, item, action); });
    }

private:
    // Stores button and modifiers first, because scoped reads them, then lets MouseDown's answer
    // decide whether the press is followed. If the answer is false or the handler throws, no
    // MouseDrag or MouseUp comes of it.
    void press(QMouseEvent const& event)
    {
        pressedButton_ = event.button();
        modifiers_ = event.modifiers();
        pointer_ = event.position().toPoint();
        bool taken = false;
        scoped([&] { taken = canvas_->MouseDown.Raise(*canvas_, pointer_.x(), pointer_.y()); });
        following_ = taken;
        if (taken)
            repeat_.start();
    }

    void drag()
    {
        // A tick can still arrive from a timer started by an earlier press when a later one was
        // not taken.
        if (!following_)
            return;
        scoped([&] { canvas_->MouseDrag.Raise(*canvas_, pointer_.x(), pointer_.y()); });
    }

    // Runs a handler with the press's modifiers and kind, behind the guard.
    template <class Handler>
    void scoped(Handler const& handler)
    {
        Keyboard::EventScope const keys(modifiers_);
        ContextualClickScope const kind(pressedButton_ == Qt::RightButton);
        Guard(handler);
    }

    DesktopCanvas* canvas_;
    QTimer repeat_;
    QPoint pointer_;
    Qt::MouseButton pressedButton_ = Qt::NoButton;
    // As they were at the press; a key pressed or let go during the drag does not change what the
    // handlers see.
    Qt::KeyboardModifiers modifiers_;
    bool following_ = false;
    // Wheel movement not yet handed on, in 120ths of a line.
    QPoint remainder_;
};

// The widget only stores the pointer here, since the canvas's own members are not built yet.
DesktopCanvas::DesktopCanvas()
    : DesktopUIControl(new CanvasWidget(this))
{
}

void DesktopCanvas::Backdrop(std::shared_ptr<Picture> picture)
{
    backdrop_ = std::move(picture);
    Refresh();
}

void DesktopCanvas::AcceptFileDrop(QString const& filter)
{
    for (FileType::Registered const& type : FileType::TypesInFilter(filter)) {
        for (QString const& extension : type.extensions) {
            // ".TXT" is stored as "txt", the form acceptsDrop compares with. Calls add up, and an
            // extension already listed is not added twice.
            QString const plain = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
            if (!plain.isEmpty() && !acceptedExtensions_.contains(plain.toLower()))
                acceptedExtensions_.append(plain.toLower());
        }
    }
    updateDropping();
}

void DesktopCanvas::AcceptPictureDrop()
{
    acceptsPictures_ = true;
    updateDropping();
}

void DesktopCanvas::AcceptTextDrop()
{
    acceptsText_ = true;
    updateDropping();
}

void DesktopCanvas::AllowFocus(bool allow)
{
    allowFocus_ = allow;
    // StrongFocus takes the focus by Tab as well as by click.
    widget()->setFocusPolicy(allow ? Qt::StrongFocus : Qt::NoFocus);
}

bool DesktopCanvas::ShowContextualMenu(int x, int y)
{
    // What the handler added pops up, whatever it answers.
    DesktopMenuItem base;
    ConstructContextualMenu.Raise(*this, base, x, y);
    if (base.Count() == 0)
        return false;
    std::shared_ptr<DesktopMenuItem> const chosen = base.PopUp();
    // True only if an item was chosen and the selection handler answered true; the menu's items
    // live in base, which lasts until this returns.
    return chosen && ContextualMenuItemSelected.Raise(*this, *chosen);
}

void DesktopCanvas::updateDropping()
{
    // Computed from all three kinds, so the order in which they are switched on does not matter.
    widget()->setAcceptDrops(acceptsPictures_ || acceptsText_ || !acceptedExtensions_.isEmpty());
}

bool DesktopCanvas::acceptsDrop(QMimeData const& data) const
{
    // The drag's first item decides, as it is the one a drop looks at.
    QList<QUrl> const urls = data.urls();
    if (!urls.isEmpty()) {
        if (!urls.front().isLocalFile())
            return false;
        QString const extension = QFileInfo(urls.front().toLocalFile()).suffix().toLower();
        // "photo.JPG" is looked up as "jpg", and "*" also admits files without an extension. A
        // drag with URLs is settled here, so a refused file is not taken as text instead.
        return acceptedExtensions_.contains(QStringLiteral("*"))
            || (!extension.isEmpty() && acceptedExtensions_.contains(extension));
    }
    if (acceptsPictures_ && data.hasImage())
        return true;
    return acceptsText_ && data.hasText();
}

} // namespace ravik
