#pragma once

#include "ravik/core/Exceptions.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Keyboard.h"
#include "ravik/ui/ListBoxCellDelegate.h"
#include "ravik/ui/ListBoxLayout.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeView>
#include <QWheelEvent>

namespace ravik {

// The view: turns mouse, keys, context menus and drags into the list's
// events before Qt's own handling.
class ListBoxView : public QTreeView {
public:
    explicit ListBoxView(DesktopListBox& list) : owner_(&list) { header()->viewport()->installEventFilter(this); }

    void detach() { owner_ = nullptr; }

protected:
    // Events that paint the rows or act on the rows under the pointer or the
    // keyboard: the view must know every row first.
    static bool readsRows(QEvent::Type type)
    {
        switch (type) {
        case QEvent::Paint:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::ToolTip:
        case QEvent::WhatsThis:
            return true;
        default:
            return false;
        }
    }

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
            watchWindow();
        if (owner_ && readsRows(event->type()))
            owner_->catchUp();
        // Tab reaches KeyDown before it moves the focus on; a handler that
        // uses it keeps the focus where it is.
        if (owner_ && event->type() == QEvent::KeyPress && state() != EditingState) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && owner_->KeyDown.IsHandled()) {
                Keyboard::EventScope const held(key->modifiers());
                bool used = false;
                Guard([&] { used = owner_->KeyDown.Raise(*owner_, Keyboard::KeyText(*key)); });
                if (used)
                    return true;
            }
        }
        return QTreeView::event(event);
    }

    // Held rows are shown, and the layouts Qt defers are done, as the
    // window starts to repaint, before its widgets are painted: showing rows
    // lays the view out, a layout has the header resize its sections, and
    // each asks for a paint, which then goes with this one. Done by the
    // view's or the header's own paint, they would ask for one more paint
    // after it, and that one would show the rows held meanwhile and ask
    // again: a paint per message for as long as messages keep coming.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == header()->viewport() && drawsNoDifferently(event))
            return true;
        if (owner_ && event->type() == QEvent::UpdateRequest && watched == watched_) {
            if (owner_->holdsChanges())
                owner_->catchUp();
            executeDelayedItemsLayout();
            if (headerResizeDue_) {
                headerResizeDue_ = false;
                QMetaObject::invokeMethod(header(), "resizeSections");
            }
        }
        return QTreeView::eventFilter(watched, event);
    }

    // Qt repaints every row and the header shown when the window becomes
    // active or inactive, for the selection's inactive colours. When the
    // palette gives both states the same colours no pixel changes, and a
    // window that opens over this one (a transfer's progress) would cost a
    // repaint of every list under it. A change of the keyboard focus that
    // comes with it still repaints the view that had or gets the focus.
    bool drawsNoDifferently(QEvent const* event) const
    {
        return (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
               && palette().isEqual(QPalette::Active, QPalette::Inactive)
               && header()->palette().isEqual(QPalette::Active, QPalette::Inactive);
    }

    // A new layout has the header resize its sections later (it stretches
    // its last section).
    void updateGeometries() override
    {
        QTreeView::updateGeometries();
        headerResizeDue_ = true;
    }

    void watchWindow()
    {
        QWidget* const top = window();
        if (top == watched_ || top == this)
            return;
        if (watched_)
            watched_->removeEventFilter(this);
        watched_ = top;
        watched_->installEventFilter(this);
    }

    bool viewportEvent(QEvent* event) override
    {
        if (drawsNoDifferently(event))
            return QAbstractScrollArea::viewportEvent(event);
        if (owner_ && readsRows(event->type()))
            owner_->catchUp();
        // Without its list box the view takes no more input.
        if (!owner_) {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove:
            case QEvent::ContextMenu:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            default:
                break;
            }
        }
        return QTreeView::viewportEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // The open cell closes, and reports it, before the press is handled.
        closeOpenCell();
        pressConsumed_ = false;
        if (!owner_ || pressedPart(event, true))
            return;
        QTreeView::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (owner_ && pressConsumed_ && event->button() == Qt::LeftButton && owner_->CellReleased.IsHandled()) {
            pressConsumed_ = false;
            QPoint const at = event->position().toPoint();
            QModelIndex const index = indexAt(at);
            int const row = index.isValid() ? index.row() : -1;
            int const column = columnAt(at.x());
            Guard([&] { owner_->CellReleased.Raise(*owner_, row, column); });
            return;
        }
        QTreeView::mouseReleaseEvent(event);
    }

    // Comes after the press of the second click, which CellPressed saw.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        closeOpenCell();
        if (!owner_ || pressConsumed_)
            return;
        // A second click on a box or triangle acts as a click, not a double click.
        if (pressedPart(event, false))
            return;
        QTreeView::mouseDoubleClickEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override
    {
        if (!owner_) {
            QTreeView::wheelEvent(event);
            return;
        }
        // A wheel turns in notches of 120 units, each worth the platform's
        // lines per notch; finer wheels add up until they make a line.
        int const lines = QApplication::wheelScrollLines();
        QPoint const delta = event->angleDelta();
        QPoint const turned = wheelRemainder_ + QPoint(-delta.x() * lines, -delta.y() * lines);
        QPoint const steps(turned.x() / 120, turned.y() / 120);
        wheelRemainder_ = turned - steps * 120;
        bool used = false;
        if (!steps.isNull()) {
            Keyboard::EventScope const held(event->modifiers());
            QPoint const at = viewport()->mapTo(this, event->position().toPoint());
            Guard([&] { used = owner_->MouseWheel.Raise(*owner_, at.x(), at.y(), steps.x(), steps.y()); });
        }
        if (used) {
            event->accept();
            return;
        }
        QTreeView::wheelEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!owner_ || state() == EditingState) {
            QTreeView::keyPressEvent(event);
            return;
        }
        Keyboard::EventScope const held(event->modifiers());
        QString const key = Keyboard::KeyText(*event);
        bool used = false;
        if (!key.isEmpty())
            Guard([&] { used = owner_->KeyDown.Raise(*owner_, key); });
        // A handler may have closed the list's window, and the list with it.
        if (used || !owner_)
            return;
        int const row = owner_->SelectedRowIndex();
        bool const opens = event->key() == Qt::Key_Right;
        if ((opens || event->key() == Qt::Key_Left) && row >= 0) {
            if (owner_->RowExpandableAt(row))
                Guard([&] { owner_->RowExpandedAt(row, opens); });
            return;
        }
        QTreeView::keyPressEvent(event);
    }

    // A menu that opens and closes leaves the keyboard focus where it was:
    // the platform lends it to the menu only while it is open.
    void focusInEvent(QFocusEvent* event) override
    {
        QTreeView::focusInEvent(event);
        if (owner_ && event->reason() != Qt::PopupFocusReason)
            Guard([&] { owner_->FocusReceived.Raise(*owner_); });
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QTreeView::focusOutEvent(event);
        if (owner_ && event->reason() != Qt::PopupFocusReason)
            Guard([&] { owner_->FocusLost.Raise(*owner_); });
    }

    // Typed letters do not move the selection; KeyDown handlers see them.
    void keyboardSearch(QString const&) override {}

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // Without a menu of its own the list leaves the click to its window.
        if (!owner_ || !owner_->ConstructContextualMenu.IsHandled()) {
            event->ignore();
            return;
        }
        QPoint const at = viewport()->mapTo(this, event->pos());
        Guard([&] { owner_->ShowContextualMenu(at.x(), at.y()); });
    }

    void startDrag(Qt::DropActions actions) override
    {
        QModelIndex const index = currentIndex();
        if (!index.isValid())
            return;
        std::unique_ptr<QMimeData> data;
        Guard([&] { data = owner_->rowMimeData(index.row()); });
        if (!data)
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(data.release());
        drag->exec(actions | Qt::MoveAction, Qt::CopyAction);
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (owner_->acceptsDrop(*event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        QTreeView::dragMoveEvent(event);
        if (owner_->acceptsDrop(*event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dropEvent(QDropEvent* event) override
    {
        QMimeData const& data = *event->mimeData();
        if (!owner_->acceptsDrop(data)) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        setState(NoState);
        QPoint const at = event->position().toPoint();
        QModelIndex const index = indexAt(at);
        int before = owner_->RowCount();
        if (index.isValid())
            before = at.y() > visualRect(index).center().y() ? index.row() + 1 : index.row();
        bool rowMoved = false;
        Guard([&] { rowMoved = owner_->dropRow(data, before); });
        if (rowMoved || !owner_)
            return;
        DragItem item = DragItem::fromMimeData(data);
        DragItem::Types action = DragItem::Types::Default;
        switch (event->dropAction()) {
        case Qt::CopyAction: action = DragItem::Types::Copy; break;
        case Qt::MoveAction: action = DragItem::Types::Move; break;
        case Qt::LinkAction: action = DragItem::Types::Link; break;
        default: break;
        }
        int const onRow = index.isValid() ? index.row() : -1;
        Guard([&] { owner_->DropObjectOnRow.Raise(*owner_, item, onRow); });
        if (!owner_)
            return;
        Guard([&] { owner_->DropObject.Raise(*owner_, item, action); });
    }

private:
    void closeOpenCell()
    {
        if (owner_ && owner_->EditedRow() >= 0)
            Guard([&] { static_cast<ListBoxCellDelegate*>(itemDelegate())->closeOpen(); });
    }

    // Raises CellPressed and acts on a press on a check box or a
    // disclosure triangle; true when nothing else should follow.
    bool pressedPart(QMouseEvent* event, bool raisePressed)
    {
        QPoint const at = event->position().toPoint();
        QModelIndex const index = indexAt(at);
        if (!index.isValid())
            return false;
        int const row = index.row();
        int const column = index.column();
        QRect const cell = visualRect(index);
        Keyboard::EventScope const held(event->modifiers());
        bool consumed = false;
        if (raisePressed) {
            Guard([&] { consumed = owner_->CellPressed.Raise(*owner_, row, column, at.x() - cell.left(), at.y() - cell.top()); });
            pressConsumed_ = consumed;
        }
        if (!owner_)
            return true;
        if (consumed || row >= owner_->RowCount() || event->button() != Qt::LeftButton)
            return consumed;
        auto const* delegate = static_cast<ListBoxCellDelegate*>(itemDelegate());
        ListBoxCellLayout const parts = delegate->layout(row, column, cell, style());
        if (parts.expander.contains(at) && owner_->RowExpandableAt(row)) {
            Guard([&] { owner_->RowExpandedAt(row, !owner_->RowExpandedAt(row)); });
            return true;
        }
        if (parts.check.contains(at))
            Guard([&] { owner_->toggleCheckBox(row, column); });
        return false;
    }

    DesktopListBox* owner_;
    // The window whose repaints show the held rows first.
    QPointer<QWidget> watched_;
    bool headerResizeDue_ = false;
    QPoint wheelRemainder_;
    // Whether CellPressed took the last press; its double click is then
    // no double click.
    bool pressConsumed_ = false;
};

} // namespace ravik
