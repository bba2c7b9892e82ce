#include "ravik/ui/DesktopListBox.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/FileType.h"
#include "ravik/core/Pacer.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Keyboard.h"
#include "ravik/ui/Picture.h"
#include "ravik/ui/ShapedTexts.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTreeView>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

namespace ravik {

namespace {

// Indent of column 0 per depth, and the room of the disclosure triangle.
constexpr int ListBoxIndentStep = 16;
constexpr int ListBoxCellPadding = 2;
QString const ListBoxRowMimeType = QStringLiteral("application/x-ravik-listbox-row");

// Where the parts of a cell go, in the view's coordinates.
struct ListBoxCellLayout {
    QRect expander;
    QRect image;
    QRect check;
    int textLeft = 0;
};

} // namespace

// Shows the rows of a list box as a flat table; the list box owns the rows
// and announces every change through the begin/end calls below.
class ListBoxModel : public QAbstractTableModel {
public:
    explicit ListBoxModel(DesktopListBox& list) : list_(&list) {}

    // The list box goes before its widget, which leaves from the event
    // loop: from then on the model is empty.
    void detach()
    {
        beginResetModel();
        list_ = nullptr;
        endResetModel();
    }

    int rowCount(QModelIndex const& parent) const override
    {
        return parent.isValid() || !list_ ? 0 : list_->shownRows_;
    }
    int columnCount(QModelIndex const& parent) const override
    {
        return parent.isValid() || !list_ ? 0 : list_->columnCount_;
    }

    QVariant data(QModelIndex const& index, int role) const override
    {
        if (!list_ || !index.isValid() || index.row() >= list_->RowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return list_->CellTextAt(index.row(), index.column());
        if (role == Qt::ToolTipRole) {
            QString const tip = list_->CellTooltipAt(index.row(), index.column());
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (list_ && orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return list_->HeaderAt(section);
        return {};
    }

    Qt::ItemFlags flags(QModelIndex const& index) const override
    {
        if (!list_ || !index.isValid())
            return Qt::ItemIsDropEnabled;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
        if (list_->allowRowDragging_ || list_->allowRowReordering_)
            flags |= Qt::ItemIsDragEnabled;
        return flags;
    }

    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

    void inserting(int first, int last) { beginInsertRows({}, first, last); }
    void inserted() { endInsertRows(); }
    void removing(int first, int last) { beginRemoveRows({}, first, last); }
    void removed() { endRemoveRows(); }
    void resetting() { beginResetModel(); }
    void reset() { endResetModel(); }
    void columnsChanging(int from, int to)
    {
        if (to > from)
            beginInsertColumns({}, from, to - 1);
        else
            beginRemoveColumns({}, to, from - 1);
    }
    void columnsChanged(int from, int to)
    {
        if (to > from)
            endInsertColumns();
        else
            endRemoveColumns();
    }
    void rowsChanged(int first, int last)
    {
        emit dataChanged(index(first, 0), index(last, std::max(0, list_->columnCount_ - 1)));
    }
    void headingsChanged() { emit headerDataChanged(Qt::Horizontal, 0, std::max(0, list_->columnCount_ - 1)); }

private:
    DesktopListBox* list_;
};

// Paints each cell (raising the list's paint events) and opens one-line
// editors for cells, handing Return and Tab to CellKeyDown once the text is
// stored.
class ListBoxCellDelegate : public QStyledItemDelegate {
public:
    explicit ListBoxCellDelegate(DesktopListBox& list) : QStyledItemDelegate(list.widget()), list_(list) {}

    ListBoxCellLayout layout(int row, int column, QRect const& cell, QStyle const* style) const
    {
        ListBoxCellLayout parts;
        DesktopListBox::Row const& r = list_.rows_[size_t(row)];
        int x = cell.left() + ListBoxCellPadding;
        if (column == 0) {
            x += r.depth * ListBoxIndentStep;
            if (list_.hierarchical_) {
                parts.expander = QRect(x, cell.top(), ListBoxIndentStep, cell.height());
                x += ListBoxIndentStep;
            }
            if (r.image) {
                QSize const size = r.image->image().size();
                parts.image = QRect(QPoint(x, cell.top() + (cell.height() - size.height()) / 2), size);
                x += size.width() + 4;
            }
        }
        if (list_.CellTypeAt(row, column) == DesktopListBox::CellTypes::CheckBox) {
            int const side = style->pixelMetric(QStyle::PM_IndicatorWidth);
            parts.check = QRect(x, cell.top() + (cell.height() - side) / 2, side, side);
            x += side + 4;
        }
        parts.textLeft = x;
        return parts;
    }

    void paint(QPainter* painter, QStyleOptionViewItem const& option, QModelIndex const& index) const override
    {
        int const row = index.row();
        int const column = index.column();
        if (row >= list_.RowCount())
            return;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        if (!list_.AllowFocusRing())
            opt.state &= ~QStyle::State_HasFocus;
        QWidget const* widget = option.widget;
        QStyle const* style = widget ? widget->style() : QApplication::style();
        QRect const cell = option.rect;

        // A cell context costs a painter state of its own: made only for handlers.
        bool painted = false;
        if (list_.PaintCellBackground.IsHandled()) {
            paintInCell(painter, cell,
                        [&](Graphics& g) { painted = list_.PaintCellBackground.Raise(list_, g, row, column); });
        }
        if (!painted)
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        // A paint handler may have changed the rows.
        if (row >= list_.RowCount())
            return;

        DesktopListBox::Row const& r = list_.rows_[size_t(row)];
        ListBoxCellLayout const parts = layout(row, column, cell, style);
        if (r.expandable && parts.expander.isValid()) {
            QStyleOption arrow;
            arrow.initFrom(widget);
            arrow.rect = parts.expander.adjusted(3, 3, -3, -3);
            style->drawPrimitive(r.expanded ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight, &arrow,
                                 painter, widget);
        }
        if (parts.image.isValid())
            painter->drawImage(parts.image, r.image->image());
        if (parts.check.isValid()) {
            QStyleOptionViewItem check = opt;
            check.rect = parts.check;
            check.state = (check.state & ~(QStyle::State_On | QStyle::State_Off))
                          | (list_.CellCheckBoxValueAt(row, column) ? QStyle::State_On : QStyle::State_Off);
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
        }

        QFont font = opt.font;
        if (list_.CellBoldAt(row, column))
            font.setBold(true);
        if (list_.CellItalicAt(row, column))
            font.setItalic(true);
        QFontMetrics const metrics(font);
        QString const text = list_.CellTextAt(row, column);
        int const room = cell.right() - parts.textLeft;
        // The text handler's area is where the text goes: after column 0's
        // indentation, triangle and picture.
        QRect area = cell;
        if (column == 0)
            area.setLeft(parts.textLeft - ListBoxCellPadding);
        int x = parts.textLeft - area.left();
        switch (list_.CellAlignmentAt(row, column)) {
        case DesktopListBox::Alignments::Center:
            x += std::max(0, (room - metrics.horizontalAdvance(text)) / 2);
            break;
        case DesktopListBox::Alignments::Right:
            x += std::max(0, room - metrics.horizontalAdvance(text) - ListBoxCellPadding);
            break;
        case DesktopListBox::Alignments::Default:
        case DesktopListBox::Alignments::Left:
            break;
        }
        int const y = (cell.height() - metrics.height()) / 2 + metrics.ascent();
        bool const selected = opt.state & QStyle::State_Selected;
        QPalette::ColorGroup const group = opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        Color colour = Color::fromQColor(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        if (list_.PaintCellText.IsHandled()) {
            paintInCell(painter, area, [&](Graphics& g) {
                g.FontName(font.family());
                g.FontSize(QFontInfo(font).pixelSize());
                g.Bold(font.bold());
                g.DrawingColor(colour);
                painted = list_.PaintCellText.Raise(list_, g, row, column, x, y);
                colour = g.DrawingColor();
            });
        }
        if (painted)
            return;
        painter->save();
        painter->setFont(font);
        painter->setPen(colour.toQColor());
        painter->setClipRect(cell);
        int const left = area.left() + x;
        // Shaping a cell's text is most of a list's repaint, and the same
        // cells repaint whenever rows come: each text is shaped once.
        if (ShapedTexts::suits(text)) {
            painter->drawStaticText(QPoint(left, cell.top() + y - metrics.ascent()),
                                    shaped_.get(text, font, cell.right() - left));
        } else {
            painter->drawText(QPoint(left, cell.top() + y), metrics.elidedText(text, Qt::ElideRight, cell.right() - left));
        }
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, QStyleOptionViewItem const&, QModelIndex const& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->installEventFilter(const_cast<ListBoxCellDelegate*>(this));
        QPersistentModelIndex const cell(index);
        DesktopListBox* list = &list_;
        // Every change goes into the cell; the cell follows its row when
        // rows come or go before it.
        QObject::connect(editor, &QLineEdit::textChanged, editor, [list, cell](QString const& text) {
            if (cell.isValid())
                Guard([&] { list->editorTextChanged(cell.row(), cell.column(), text); });
        });
        open_ = editor;
        return editor;
    }
    // The open editor, if it still shows.
    QLineEdit* openEditor() const
    {
        QLineEdit* editor = open_.data();
        return editor && !editor->isHidden() ? editor : nullptr;
    }
    // Stores and closes the open editor, if any, then reports the cell's
    // loss of focus; the view opens no second editor while one is open.
    void closeOpen()
    {
        QLineEdit* editor = openEditor();
        open_.clear();
        if (editor) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        list_.raiseFocusLost();
    }
    // Closes the open editor without storing its text.
    void cancelOpen()
    {
        QLineEdit* editor = openEditor();
        open_.clear();
        if (!editor)
            return;
        list_.focusLostRow_ = list_.editedRow_;
        list_.focusLostColumn_ = list_.editedColumn_;
        list_.editedRow_ = -1;
        list_.editedColumn_ = -1;
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        list_.raiseFocusLost();
    }
    void setEditorData(QWidget* editor, QModelIndex const& index) const override
    {
        if (index.row() >= list_.RowCount())
            return;
        // Setting the same text again would move the field's cursor.
        auto* field = static_cast<QLineEdit*>(editor);
        QString const text = list_.CellTextAt(index.row(), index.column());
        if (field->text() != text)
            field->setText(text);
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, QModelIndex const& index) const override
    {
        list_.editorClosed(index.row(), index.column(), static_cast<QLineEdit*>(editor)->text());
    }
    void updateEditorGeometry(QWidget* editor, QStyleOptionViewItem const& option, QModelIndex const& index) const override
    {
        QRect area = option.rect;
        if (index.row() < list_.RowCount()) {
            QStyle const* style = option.widget ? option.widget->style() : QApplication::style();
            area.setLeft(layout(index.row(), index.column(), option.rect, style).textLeft);
        }
        editor->setGeometry(area);
    }
    QSize sizeHint(QStyleOptionViewItem const& option, QModelIndex const& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (list_.DefaultRowHeight() > 0) {
            size.setHeight(list_.DefaultRowHeight());
        } else if (index.row() < list_.RowCount()) {
            if (auto const& image = list_.rows_[size_t(index.row())].image; image && index.column() == 0)
                size.setHeight(std::max(size.height(), image->image().height() + 2));
        }
        return size;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && event->type() == QEvent::FocusOut) {
            // Losing the focus stores and closes the editor; the cell's loss
            // of focus is reported once it is closed.
            bool const handled = QStyledItemDelegate::eventFilter(object, event);
            list_.raiseFocusLost();
            return handled;
        }
        if (!editor || event->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(object, event);
        auto const* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            cancelOpen();
            return true;
        }
        QString text;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            text = QStringLiteral("\r");
        else if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            text = QStringLiteral("\t");
        else
            return QStyledItemDelegate::eventFilter(object, event);
        int const row = list_.editedRow_;
        int const column = list_.editedColumn_;
        closeOpen();
        Qt::KeyboardModifiers modifiers = key->modifiers();
        if (key->key() == Qt::Key_Backtab)
            modifiers |= Qt::ShiftModifier;
        Keyboard::EventScope const held(modifiers);
        Guard([&] { list_.CellKeyDown.Raise(list_, row, column, text); });
        return true;
    }

private:
    // Runs a paint handler with a context in the cell's coordinates, clipped
    // to the cell.
    template <class Paint>
    void paintInCell(QPainter* painter, QRect const& cell, Paint const& paint) const
    {
        painter->save();
        painter->translate(cell.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), cell.size()), Qt::IntersectClip);
        Graphics graphics(*painter, cell.size());
        Guard([&] { paint(graphics); });
        painter->restore();
    }

    DesktopListBox& list_;
    mutable QPointer<QLineEdit> open_;
    mutable ShapedTexts shaped_;
};

// The view: turns mouse, keys, context menus and drags into the list's
// events before Qt's own handling.
class ListBoxView : public QTreeView {
public:
    explicit ListBoxView(DesktopListBox& list) : owner_(&list) {}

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

    void focusOutEvent(QFocusEvent* event) override
    {
        QTreeView::focusOutEvent(event);
        if (owner_)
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

DesktopListBox::DesktopListBox()
    : DesktopUIControl(new ListBoxView(*this))
    , FontSettings(widget())
    , handlers_(std::make_unique<QObject>())
    , model_(new ListBoxModel(*this))
{
    QTreeView* tree = view();
    model_->setParent(tree);
    tree->setModel(model_);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setHeaderHidden(true);
    tree->header()->setSectionsMovable(false);
    // The last column takes what the others leave, however narrow (a check
    // column next to a wide text column); nothing scrolls sideways.
    tree->header()->setMinimumSectionSize(8);
    tree->header()->setSectionResizeMode(QHeaderView::Fixed);
    tree->header()->setStretchLastSection(true);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Nor does anything else: with no bar to scroll back, a row brought into
    // view or a click that drifts into the narrow last column (a check box)
    // would move the first column out of sight for good.
    QScrollBar* const sideways = tree->horizontalScrollBar();
    QObject::connect(sideways, &QScrollBar::rangeChanged, tree, [sideways](int, int maximum) {
        if (maximum != 0)
            sideways->setRange(0, 0);
    });
    // The vertical bar coming or going changes the room the columns share.
    QObject::connect(tree->verticalScrollBar(), &QScrollBar::rangeChanged, handlers_.get(), [this](int, int maximum) {
        if ((maximum > 0) != verticalBarShown_) {
            verticalBarShown_ = maximum > 0;
            ColumnWidths(columnWidths_);
        }
    });
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tree->setAllColumnsShowFocus(true);
    tree->setItemDelegate(new ListBoxCellDelegate(*this));
    dragMark_ = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QObject::connect(tree, &QTreeView::doubleClicked, handlers_.get(), [this](QModelIndex const& index) {
        int const row = index.row();
        if (ColumnTypeAt(index.column()) == CellTypes::TextField)
            Guard([&] { EditCellAt(row, index.column()); });
        else
            Guard([&] { DoublePressed.Raise(*this, row); });
    });
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, handlers_.get(),
                     [this] { selectionChanged(); });
}

DesktopListBox::~DesktopListBox()
{
    // The widget outlives this object until the event loop deletes it; cut
    // everything in it that reaches back here.
    handlers_.reset();
    closing_ = true;
    pacer_.reset();
    if (QTreeView* tree = view()) {
        static_cast<ListBoxCellDelegate*>(tree->itemDelegate())->closeOpen();
        tree->setItemDelegate(new QStyledItemDelegate(tree));
        static_cast<ListBoxView*>(tree)->detach();
        model_->detach();
    }
}

QTreeView* DesktopListBox::view() const
{
    return static_cast<QTreeView*>(widget());
}

void DesktopListBox::selectionChanged()
{
    if (showing_) {
        selectionChangedWhileShowing_ = true;
        return;
    }
    if (!quiet_)
        Guard([this] { SelectionChanged.Raise(*this); });
}

int DesktopListBox::UpdateInterval() const
{
    return pacer_ ? pacer_->Interval() : 0;
}

void DesktopListBox::UpdateInterval(int milliseconds)
{
    catchUp();
    pacer_.reset();
    if (milliseconds > 0)
        pacer_ = std::make_unique<Pacer>(milliseconds, [this] { showHeld(); });
}

bool DesktopListBox::showsAtOnce()
{
    if (!pacer_)
        return true;
    // An open cell's editor finds its cell by the view's row numbers.
    if (editedRow_ >= 0) {
        pacer_->Flush();
        return true;
    }
    return !pacer_->Hold();
}

void DesktopListBox::hold(HeldChange change)
{
    // Changes the view can take as one are merged: rows inserted next to
    // rows just inserted, rows removed next to rows just removed. Rows
    // inserted before a held removal are told first, so that a list taking
    // its newest row at the top and dropping its last holds two changes,
    // not two per row.
    if (!held_.empty()) {
        HeldChange& last = held_.back();
        if (change.count > 0 && last.count < 0 && change.at <= last.at) {
            HeldChange removal = last;
            held_.pop_back();
            hold(change);
            removal.at += change.count;
            hold(removal);
            return;
        }
        if (change.count > 0 && last.count > 0 && change.at >= last.at && change.at <= last.at + last.count) {
            last.count += change.count;
            return;
        }
        if (change.count < 0 && last.count < 0 && change.at <= last.at && last.at <= change.at - change.count) {
            last.at = change.at;
            last.count += change.count;
            return;
        }
    }
    held_.push_back(change);
}

void DesktopListBox::showHeld()
{
    std::vector<HeldChange> changes;
    changes.swap(held_);
    // The model goes with the view, which may have gone with its window.
    if (!view())
        return;
    int const first = changedFirst_;
    int const last = changedLast_;
    changedFirst_ = -1;
    changedLast_ = -1;
    showing_ = true;
    selectionChangedWhileShowing_ = false;
    for (HeldChange const& change : changes) {
        if (change.count > 0) {
            model_->inserting(change.at, change.at + change.count - 1);
            shownRows_ += change.count;
            model_->inserted();
        } else {
            model_->removing(change.at, change.at - change.count - 1);
            shownRows_ += change.count;
            model_->removed();
        }
    }
    // Rows that came or went lay the whole view out again; changed cells
    // alone repaint their rows.
    if (changes.empty() && first >= 0)
        model_->rowsChanged(first, last);
    showing_ = false;
    if (selectionChangedWhileShowing_)
        selectionChanged();
}

void DesktopListBox::catchUp() const
{
    if (pacer_)
        pacer_->Flush();
}

bool DesktopListBox::holdsChanges() const
{
    return pacer_ && pacer_->Holding();
}

int DesktopListBox::RowHeight() const
{
    if (defaultRowHeight_ > 0)
        return defaultRowHeight_;
    return QFontMetrics(view()->font()).height() + 2 * ListBoxCellPadding;
}

void DesktopListBox::DefaultRowHeight(int pixels)
{
    defaultRowHeight_ = pixels > 0 ? pixels : -1;
    view()->setUniformRowHeights(defaultRowHeight_ > 0);
    // The view asks the delegate again for every row's size.
    view()->doItemsLayout();
}

void DesktopListBox::checkRow(int row) const
{
    if (row < 0 || row >= RowCount())
        throw OutOfBoundsException(QStringLiteral("row %1 of %2").arg(row).arg(RowCount()));
}

void DesktopListBox::checkColumn(int column) const
{
    if (column < 0 || column >= columnCount_)
        throw OutOfBoundsException(QStringLiteral("column %1 of %2").arg(column).arg(columnCount_));
}

void DesktopListBox::ColumnCount(int count)
{
    int const wanted = std::max(1, count);
    if (wanted == columnCount_)
        return;
    model_->columnsChanging(columnCount_, wanted);
    int const old = columnCount_;
    columnCount_ = wanted;
    model_->columnsChanged(old, wanted);
    ColumnWidths(columnWidths_);
}

void DesktopListBox::rowChanged(int row)
{
    if (showsAtOnce()) {
        model_->rowsChanged(row, row);
        return;
    }
    // With rows held the whole view is laid out anew when they are shown.
    if (held_.empty()) {
        changedFirst_ = changedFirst_ < 0 ? row : std::min(changedFirst_, row);
        changedLast_ = std::max(changedLast_, row);
    }
}

void DesktopListBox::insertRow(Row row, int at)
{
    if (row.expandable)
        hierarchical_ = true;
    bool const now = showsAtOnce();
    if (now)
        model_->inserting(at, at);
    rows_.insert(rows_.begin() + at, std::move(row));
    if (now) {
        ++shownRows_;
        model_->inserted();
    } else {
        hold({at, 1});
    }
    lastAdded_ = at;
}

void DesktopListBox::AddRow(QStringList const& cells)
{
    Row row;
    row.cells = cells;
    if (insertAt_ < 0) {
        insertRow(std::move(row), RowCount());
        return;
    }
    // The expansion handler may have removed rows: never insert past the end.
    row.depth = insertDepth_;
    insertAt_ = std::min(insertAt_, RowCount());
    insertRow(std::move(row), insertAt_++);
}

void DesktopListBox::AddExpandableRow(QString const& text)
{
    AddRow(QStringList{text});
    rows_[size_t(lastAdded_)].expandable = true;
    hierarchical_ = true;
    view()->viewport()->update();
}

void DesktopListBox::AddRowAt(int row, QStringList const& cells, int depth)
{
    if (row < 0 || row > RowCount())
        throw OutOfBoundsException(QStringLiteral("row %1 of %2").arg(row).arg(RowCount()));
    Row added;
    added.cells = cells;
    added.depth = std::max(0, depth);
    insertRow(std::move(added), row);
}

void DesktopListBox::AddExpandableRowAt(int row, QString const& text, int depth)
{
    if (row < 0 || row > RowCount())
        throw OutOfBoundsException(QStringLiteral("row %1 of %2").arg(row).arg(RowCount()));
    Row added;
    added.cells = QStringList{text};
    added.depth = std::max(0, depth);
    added.expandable = true;
    insertRow(std::move(added), row);
}

void DesktopListBox::RemoveAllRows()
{
    static_cast<ListBoxCellDelegate*>(view()->itemDelegate())->closeOpen();
    quiet_ = true;
    model_->resetting();
    rows_.clear();
    shownRows_ = 0;
    held_.clear();
    changedFirst_ = -1;
    changedLast_ = -1;
    if (pacer_)
        pacer_->Cancel();
    hierarchical_ = false;
    // An expansion under way has lost its row: later rows go last, at the top.
    insertAt_ = -1;
    model_->reset();
    quiet_ = false;
    lastAdded_ = -1;
}

int DesktopListBox::childrenEnd(int row) const
{
    int end = row + 1;
    while (end < RowCount() && rows_[size_t(end)].depth > rows_[size_t(row)].depth)
        ++end;
    return end;
}

void DesktopListBox::removeRows(int first, int end)
{
    if (end <= first)
        return;
    bool const now = showsAtOnce();
    if (now)
        model_->removing(first, end - 1);
    rows_.erase(rows_.begin() + first, rows_.begin() + end);
    if (now) {
        shownRows_ -= end - first;
        model_->removed();
    } else {
        hold({first, first - end});
    }
    // Keep an expansion's insertion point on the rows it belongs to.
    if (insertAt_ > first)
        insertAt_ = std::max(first, insertAt_ - (end - first));
}

void DesktopListBox::RemoveRowAt(int row)
{
    checkRow(row);
    removeRows(row, childrenEnd(row));
}

void DesktopListBox::ColumnTypeAt(int column, CellTypes type)
{
    if (column < 0)
        throw OutOfBoundsException(QStringLiteral("column %1").arg(column));
    if (columnTypes_.size() <= size_t(column))
        columnTypes_.resize(size_t(column) + 1, CellTypes::Default);
    columnTypes_[size_t(column)] = type;
}

DesktopListBox::CellTypes DesktopListBox::ColumnTypeAt(int column) const
{
    return column >= 0 && size_t(column) < columnTypes_.size() ? columnTypes_[size_t(column)] : CellTypes::Default;
}

void DesktopListBox::EditCellAt(int row, int column)
{
    catchUp();
    checkRow(row);
    checkColumn(column);
    auto* delegate = static_cast<ListBoxCellDelegate*>(view()->itemDelegate());
    delegate->closeOpen();
    // The handler of the closed cell's loss of focus may have changed the rows.
    checkRow(row);
    editedRow_ = row;
    editedColumn_ = column;
    view()->edit(model_->index(row, column));
    if (!delegate->openEditor()) {
        editedRow_ = -1;
        editedColumn_ = -1;
        return;
    }
    CellFocusReceived.Raise(*this, row, column);
}

QLineEdit* DesktopListBox::openEditor() const
{
    return static_cast<ListBoxCellDelegate*>(view()->itemDelegate())->openEditor();
}

std::shared_ptr<ListBoxTextField> DesktopListBox::ActiveTextControl() const
{
    catchUp();
    QLineEdit* const field = editedRow_ >= 0 ? openEditor() : nullptr;
    return field ? std::make_shared<ListBoxTextField>(field) : nullptr;
}

void DesktopListBox::editorClosed(int row, int column, QString const& text)
{
    // An editor that closes because another opened leaves the new one's cell.
    if (row == editedRow_ && column == editedColumn_) {
        editedRow_ = -1;
        editedColumn_ = -1;
    }
    if (row >= 0 && row < RowCount()) {
        CellTextAt(row, column, text);
        focusLostRow_ = row;
        focusLostColumn_ = column;
    }
}

void DesktopListBox::editorTextChanged(int row, int column, QString const& text)
{
    if (row < 0 || row >= RowCount() || column < 0 || CellTextAt(row, column) == text)
        return;
    QStringList& cells = rows_[size_t(row)].cells;
    while (cells.size() <= column)
        cells.append(QString());
    // The field covers the cell: no repaint, which would also set the
    // field's text again.
    cells[column] = text;
    CellTextChanged.Raise(*this, row, column);
}

void DesktopListBox::raiseFocusLost()
{
    int const row = focusLostRow_;
    int const column = focusLostColumn_;
    focusLostRow_ = -1;
    focusLostColumn_ = -1;
    if (row < 0 || closing_ || row >= RowCount())
        return;
    Guard([&] { CellFocusLost.Raise(*this, row, column); });
}

ListBoxTextField::ListBoxTextField(QLineEdit* field)
    : field_(field)
{
}

QLineEdit* ListBoxTextField::open() const
{
    // A closed cell's field is hidden until the event loop deletes it.
    return field_ && !field_->isHidden() ? field_.data() : nullptr;
}

QString ListBoxTextField::Text() const
{
    QLineEdit const* field = open();
    return field ? field->text() : QString();
}

void ListBoxTextField::Text(QString const& text)
{
    if (QLineEdit* field = open())
        field->setText(text);
}

int ListBoxTextField::Left() const
{
    QLineEdit const* field = open();
    QWidget const* list = field ? field->parentWidget() : nullptr;
    while (list && !qobject_cast<QTreeView const*>(list))
        list = list->parentWidget();
    return list ? field->mapTo(list, QPoint(0, 0)).x() : 0;
}

int ListBoxTextField::Width() const
{
    QLineEdit const* field = open();
    return field ? field->width() : 0;
}

void ListBoxTextField::Width(int width)
{
    if (QLineEdit* field = open())
        field->resize(std::max(0, width), field->height());
}

QString DesktopListBox::CellTextAt(int row, int column) const
{
    checkRow(row);
    QStringList const& cells = rows_[size_t(row)].cells;
    return column >= 0 && column < cells.size() ? cells[column] : QString();
}

void DesktopListBox::CellTextAt(int row, int column, QString const& text)
{
    checkRow(row);
    if (column < 0)
        throw OutOfBoundsException(QStringLiteral("column %1").arg(column));
    QStringList& cells = rows_[size_t(row)].cells;
    while (cells.size() <= column)
        cells.append(QString());
    cells[column] = text;
    rowChanged(row);
}

bool DesktopListBox::CellCheckBoxValueAt(int row, int column) const
{
    checkRow(row);
    auto const& checks = rows_[size_t(row)].checks;
    auto const found = checks.find(column);
    return found != checks.end() && found->second;
}

void DesktopListBox::CellCheckBoxValueAt(int row, int column, bool checked)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].checks[column] = checked;
    rowChanged(row);
}

bool DesktopListBox::CellIsCheckBox(int row, int column) const
{
    return CellTypeAt(row, column) == CellTypes::CheckBox;
}

DesktopListBox::CellTypes DesktopListBox::CellTypeAt(int row, int column) const
{
    checkRow(row);
    Row const& r = rows_[size_t(row)];
    if (auto const own = r.types.find(column); own != r.types.end() && own->second != CellTypes::Default)
        return own->second;
    if (r.checks.contains(column))
        return CellTypes::CheckBox;
    return ColumnTypeAt(column);
}

void DesktopListBox::CellTypeAt(int row, int column, CellTypes type)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].types[column] = type;
    rowChanged(row);
}

void DesktopListBox::toggleCheckBox(int row, int column)
{
    CellCheckBoxValueAt(row, column, !CellCheckBoxValueAt(row, column));
    CellAction.Raise(*this, row, column);
}

Variant DesktopListBox::CellTagAt(int row, int column) const
{
    checkRow(row);
    auto const& tags = rows_[size_t(row)].cellTags;
    auto const found = tags.find(column);
    return found == tags.end() ? Variant() : found->second;
}

void DesktopListBox::CellTagAt(int row, int column, Variant const& tag)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].cellTags[column] = tag;
    // Paint handlers draw from cell tags.
    rowChanged(row);
}

bool DesktopListBox::CellBoldAt(int row, int column) const
{
    checkRow(row);
    auto const& bolds = rows_[size_t(row)].bolds;
    auto const found = bolds.find(column);
    return found != bolds.end() && found->second;
}

void DesktopListBox::CellBoldAt(int row, int column, bool bold)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].bolds[column] = bold;
    rowChanged(row);
}

bool DesktopListBox::CellItalicAt(int row, int column) const
{
    checkRow(row);
    auto const& italics = rows_[size_t(row)].italics;
    auto const found = italics.find(column);
    return found != italics.end() && found->second;
}

void DesktopListBox::CellItalicAt(int row, int column, bool italic)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].italics[column] = italic;
    rowChanged(row);
}

DesktopListBox::Alignments DesktopListBox::CellAlignmentAt(int row, int column) const
{
    checkRow(row);
    auto const& alignments = rows_[size_t(row)].alignments;
    auto const found = alignments.find(column);
    return found == alignments.end() ? Alignments::Default : found->second;
}

void DesktopListBox::CellAlignmentAt(int row, int column, Alignments alignment)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].alignments[column] = alignment;
    rowChanged(row);
}

QString DesktopListBox::CellTooltipAt(int row, int column) const
{
    checkRow(row);
    auto const& tips = rows_[size_t(row)].cellTooltips;
    auto const found = tips.find(column);
    return found == tips.end() ? QString() : found->second;
}

void DesktopListBox::CellTooltipAt(int row, int column, QString const& text)
{
    checkRow(row);
    checkColumn(column);
    rows_[size_t(row)].cellTooltips[column] = text;
}

Variant DesktopListBox::RowTagAt(int row) const
{
    checkRow(row);
    return rows_[size_t(row)].tag;
}

void DesktopListBox::RowTagAt(int row, Variant const& tag)
{
    checkRow(row);
    rows_[size_t(row)].tag = tag;
}

int DesktopListBox::RowDepthAt(int row) const
{
    checkRow(row);
    return rows_[size_t(row)].depth;
}

bool DesktopListBox::RowExpandableAt(int row) const
{
    checkRow(row);
    return rows_[size_t(row)].expandable;
}

void DesktopListBox::RowExpandableAt(int row, bool expandable)
{
    checkRow(row);
    if (!expandable)
        RowExpandedAt(row, false);
    rows_[size_t(row)].expandable = expandable;
    hierarchical_ = hierarchical_ || expandable;
    rowChanged(row);
    view()->viewport()->update();
}

bool DesktopListBox::RowExpandedAt(int row) const
{
    checkRow(row);
    return rows_[size_t(row)].expanded;
}

void DesktopListBox::RowExpandedAt(int row, bool expanded)
{
    checkRow(row);
    Row& r = rows_[size_t(row)];
    if (!r.expandable || r.expanded == expanded)
        return;
    r.expanded = expanded;
    rowChanged(row);
    if (!expanded) {
        removeRows(row + 1, childrenEnd(row));
        RowCollapsed.Raise(*this, row);
        return;
    }
    int const savedAt = insertAt_;
    int const savedDepth = insertDepth_;
    int const rowsBefore = RowCount();
    insertAt_ = row + 1;
    insertDepth_ = r.depth + 1;
    // A row expanded while another one is filled: the outer filling goes on
    // after this row's children.
    auto restore = [&] {
        insertAt_ = savedAt > row ? std::max(row + 1, savedAt + RowCount() - rowsBefore) : savedAt;
        insertDepth_ = savedDepth;
    };
    try {
        RowExpanded.Raise(*this, row);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

std::shared_ptr<Picture> DesktopListBox::RowImageAt(int row) const
{
    checkRow(row);
    return rows_[size_t(row)].image;
}

void DesktopListBox::RowImageAt(int row, std::shared_ptr<Picture> picture)
{
    checkRow(row);
    rows_[size_t(row)].image = std::move(picture);
    rowChanged(row);
}

void DesktopListBox::ColumnWidths(QString const& widths)
{
    columnWidths_ = widths;
    QStringList const parts = widths.split(QLatin1Char(','));
    std::vector<int> sized(size_t(columnCount_), -1);
    for (int column = 0; column < parts.size() && column < columnCount_; ++column) {
        QString const part = parts[column].trimmed();
        bool ok = false;
        int pixels = 0;
        if (part.endsWith(QLatin1Char('%'))) {
            double const percent = part.chopped(1).toDouble(&ok);
            pixels = int(std::max(0, Width()) * percent / 100);
        } else {
            pixels = part.toInt(&ok);
        }
        if (ok && pixels >= 0)
            sized[size_t(column)] = pixels;
    }
    // The widths are meant for scroll bars that float over the rows. Here a
    // vertical bar takes room of its own, which would all come out of the
    // last column (often a narrow check column); the widest sized column
    // gives it up instead.
    QScrollBar const* const bar = view()->verticalScrollBar();
    bool const lastStretches = sized.back() < 0 || parts.size() < columnCount_;
    if (lastStretches && bar->maximum() > 0 && view()->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        auto widest = std::max_element(sized.begin(), sized.end());
        int const room = bar->sizeHint().width();
        if (*widest > 2 * room)
            *widest -= room;
    }
    for (int column = 0; column < columnCount_; ++column)
        if (sized[size_t(column)] >= 0)
            view()->setColumnWidth(column, sized[size_t(column)]);
}

void DesktopListBox::sizeChanged(QSize)
{
    if (columnWidths_.contains(QLatin1Char('%')))
        ColumnWidths(columnWidths_);
}

QString DesktopListBox::HeaderAt(int column) const
{
    return column >= 0 && column < headings_.size() ? headings_[column] : QString();
}

void DesktopListBox::HeaderAt(int column, QString const& heading)
{
    if (column < 0)
        throw OutOfBoundsException(QStringLiteral("column %1").arg(column));
    while (headings_.size() <= column)
        headings_.append(QString());
    headings_[column] = heading;
    model_->headingsChanged();
}

bool DesktopListBox::HasHeader() const
{
    return !view()->isHeaderHidden();
}

void DesktopListBox::HasHeader(bool shown)
{
    view()->setHeaderHidden(!shown);
}

void DesktopListBox::SelectionType(SelectionTypes type)
{
    selectionType_ = type;
    view()->setSelectionMode(type == SelectionTypes::Multiple ? QAbstractItemView::ExtendedSelection
                                                              : QAbstractItemView::SingleSelection);
}

bool DesktopListBox::RowSelectedAt(int row) const
{
    catchUp();
    checkRow(row);
    return view()->selectionModel()->isSelected(model_->index(row, 0));
}

void DesktopListBox::RowSelectedAt(int row, bool selected)
{
    catchUp();
    checkRow(row);
    if (selected && selectionType_ == SelectionTypes::Single) {
        SelectedRowIndex(row);
        return;
    }
    auto const flags = (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows;
    view()->selectionModel()->select(model_->index(row, 0), flags);
}

int DesktopListBox::SelectedRowCount() const
{
    catchUp();
    int count = 0;
    for (int row = 0; row < RowCount(); ++row)
        count += view()->selectionModel()->isSelected(model_->index(row, 0)) ? 1 : 0;
    return count;
}

int DesktopListBox::SelectedRowIndex() const
{
    catchUp();
    int first = -1;
    for (QItemSelectionRange const& range : view()->selectionModel()->selection()) {
        if (first < 0 || range.top() < first)
            first = range.top();
    }
    return first;
}

void DesktopListBox::SelectedRowIndex(int row)
{
    catchUp();
    if (row == -1) {
        view()->selectionModel()->clearSelection();
        return;
    }
    checkRow(row);
    view()->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int DesktopListBox::ScrollPosition() const
{
    catchUp();
    QModelIndex const top = view()->indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : 0;
}

void DesktopListBox::ScrollPosition(int row)
{
    catchUp();
    if (RowCount() == 0)
        return;
    view()->scrollTo(model_->index(std::clamp(row, 0, LastRowIndex()), 0), QAbstractItemView::PositionAtTop);
}

void DesktopListBox::AllowRowDragging(bool allow)
{
    allowRowDragging_ = allow;
    updateDragging();
}

void DesktopListBox::AllowRowReordering(bool allow)
{
    allowRowReordering_ = allow;
    updateDragging();
}

void DesktopListBox::AcceptTextDrop()
{
    acceptsText_ = true;
    updateDragging();
}

void DesktopListBox::AcceptRawDataDrop(QString const& kind)
{
    if (!acceptedRawKinds_.contains(kind, Qt::CaseInsensitive))
        acceptedRawKinds_.append(kind);
    updateDragging();
}

void DesktopListBox::AcceptFileDrop(QString const& filter)
{
    if (filter == QLatin1String("????")) {
        if (!acceptedExtensions_.contains(QStringLiteral("*")))
            acceptedExtensions_.append(QStringLiteral("*"));
    } else {
        for (FileType::Registered const& type : FileType::TypesInFilter(filter)) {
            for (QString const& extension : type.extensions) {
                QString const plain = (extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension).toLower();
                if (!plain.isEmpty() && !acceptedExtensions_.contains(plain))
                    acceptedExtensions_.append(plain);
            }
        }
    }
    updateDragging();
}

void DesktopListBox::updateDragging()
{
    view()->setDragEnabled(allowRowDragging_ || allowRowReordering_);
    view()->setAcceptDrops(allowRowReordering_ || acceptsText_ || !acceptedRawKinds_.isEmpty()
                           || !acceptedExtensions_.isEmpty());
    view()->setDropIndicatorShown(allowRowReordering_);
}

std::unique_ptr<QMimeData> DesktopListBox::rowMimeData(int row)
{
    checkRow(row);
    DragItem item;
    bool const drags = allowRowDragging_ && DragRow.Raise(*this, item, row);
    if (!drags && !allowRowReordering_)
        return nullptr;
    std::unique_ptr<QMimeData> data = drags ? item.toMimeData() : std::make_unique<QMimeData>();
    if (allowRowReordering_)
        data->setData(ListBoxRowMimeType, dragMark_ + ' ' + QByteArray::number(row));
    return data;
}

bool DesktopListBox::acceptsDrop(QMimeData const& data) const
{
    if (allowRowReordering_ && data.data(ListBoxRowMimeType).startsWith(dragMark_ + ' '))
        return true;
    if (acceptsText_ && data.hasText())
        return true;
    for (QString const& kind : acceptedRawKinds_) {
        if (data.hasFormat(DragItem::rawDataMimeType(kind)))
            return true;
    }
    QList<QUrl> const urls = data.urls();
    if (!acceptedExtensions_.isEmpty() && !urls.isEmpty() && urls.front().isLocalFile()) {
        QString const extension = QFileInfo(urls.front().toLocalFile()).suffix().toLower();
        return acceptedExtensions_.contains(QStringLiteral("*"))
               || (!extension.isEmpty() && acceptedExtensions_.contains(extension));
    }
    return false;
}

bool DesktopListBox::dropRow(QMimeData const& data, int before)
{
    QByteArray const mark = data.data(ListBoxRowMimeType);
    if (!allowRowReordering_ || !mark.startsWith(dragMark_ + ' '))
        return false;
    // The row may have gone since the drag began: such a drop does nothing.
    bool ok = false;
    int const row = mark.mid(dragMark_.size() + 1).toInt(&ok);
    if (!ok || row < 0 || row >= RowCount() || before < 0 || before > RowCount())
        return true;
    int const end = childrenEnd(row);
    int const depth = before < RowCount() ? rows_[size_t(before)].depth : 0;
    int parent = -1;
    for (int i = before - 1; depth > 0 && i >= 0; --i) {
        if (rows_[size_t(i)].depth < depth) {
            parent = i;
            break;
        }
    }
    if (DragReorderRows.Raise(*this, before, parent))
        return true;
    // A row dropped into its own children stays.
    if (before > row && before < end)
        return true;
    if (before < 0 || row >= RowCount() || end > RowCount() || before > RowCount())
        return true; // the handler changed the rows
    std::vector<Row> moved(rows_.begin() + row, rows_.begin() + end);
    int const shift = depth - moved.front().depth;
    for (Row& r : moved)
        r.depth = std::max(0, r.depth + shift);
    quiet_ = true;
    removeRows(row, end);
    int const at = before > row ? before - int(moved.size()) : before;
    int const lastAdded = lastAdded_;
    for (std::size_t i = 0; i < moved.size(); ++i)
        insertRow(std::move(moved[i]), at + int(i));
    lastAdded_ = lastAdded;
    quiet_ = false;
    SelectedRowIndex(at);
    return true;
}

bool DesktopListBox::HasBorder() const
{
    return view()->frameShape() != QFrame::NoFrame;
}

void DesktopListBox::HasBorder(bool border)
{
    view()->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

void DesktopListBox::AllowFocusRing(bool allow)
{
    allowFocusRing_ = allow;
    view()->setAttribute(Qt::WA_MacShowFocusRect, allow);
    view()->viewport()->update();
}

bool DesktopListBox::ShowContextualMenu(int x, int y)
{
    // Shared, so that the handler may hand the base item on as a menu.
    auto const base = std::make_shared<DesktopMenuItem>();
    ConstructContextualMenu.Raise(*this, *base, x, y);
    if (base->Count() == 0)
        return false;
    std::shared_ptr<DesktopMenuItem> const chosen = base->PopUp();
    return chosen && ContextualMenuItemSelected.Raise(*this, *chosen);
}

} // namespace ravik
