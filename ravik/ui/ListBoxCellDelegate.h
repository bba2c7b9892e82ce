/*
 * Paints the cells of a list box and runs the text field that edits them, reading the list's own
 * rows rather than the model's data. One layout places the triangle, picture, check box and text,
 * and both painting and the editor's geometry use it, so the field opens where the text stands.
 * Text typed into the field goes to the list at each change. Editing ends by a lost focus, by
 * Escape, or by Return or Tab, and the list is told of the lost focus after the editor has been
 * asked to close.
 */
#pragma once

#include "ravik/core/Exceptions.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Keyboard.h"
#include "ravik/ui/ListBoxLayout.h"
#include "ravik/ui/Picture.h"
#include "ravik/ui/ShapedTexts.h"

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

#include <algorithm>

namespace ravik {

// The delegate is a child of the list's widget, which deletes it, and it keeps only a reference to
// the list, so the list must exist for as long as the view uses the delegate.
class ListBoxCellDelegate : public QStyledItemDelegate {
public:
    explicit ListBoxCellDelegate(DesktopListBox& list) : QStyledItemDelegate(list.widget()), list_(list) {}

    // Walks x from the left edge and moves it past each part the cell has; parts it lacks keep
    // their default rectangles, which paint tests with isValid. The row must exist, as it indexes
    // rows_ directly: callers compare it with RowCount first. With a 16 by 16 picture in a cell 20
    // high, the picture sits 2 below the top and x moves on by 20.
    ListBoxCellLayout layout(int row, int column, QRect const& cell, QStyle const* style) const
    {
        ListBoxCellLayout parts;
        DesktopListBox::Row const& r = list_.rows_[size_t(row)];
        int x = cell.left() + ListBoxCellPadding;
        if (column == 0) {
            x += r.depth * ListBoxIndentStep;
            // The triangle's space is set aside in each row of a hierarchical list, expandable or
            // not, so that texts of the same depth line up.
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

    // Draws from back to front: background, triangle, picture, check box, text. The background and
    // text handlers each return whether they did the painting; on false the default drawing
    // follows.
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

        // Taken only after the background handler has run, since a change of the rows could leave
        // an earlier reference dangling. For the same reason nothing below the text handler's call
        // may use it.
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
            // Both bits are cleared before one is set, so the style never sees a cell as on and
            // off at once.
            check.state = (check.state & ~(QStyle::State_On | QStyle::State_Off))
                          | (list_.CellCheckBoxValueAt(row, column) ? QStyle::State_On : QStyle::State_Off);
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
        }

        QFont font = opt.font;
        if (list_.CellBoldAt(row, column))
            font.setBold(true);
        if (list_.CellItalicAt(row, column))
            font.setItalic(true);
        // Made after bold and italic are set, because they change the widths that alignment and
        // shortening rely on.
        QFontMetrics const metrics(font);
        QString const text = list_.CellTextAt(row, column);
        int const room = cell.right() - parts.textLeft;
        // The text handler's area is where the text goes: after column 0's
        // indentation, triangle and picture.
        QRect area = cell;
        if (column == 0)
            area.setLeft(parts.textLeft - ListBoxCellPadding);
        // From here x counts from the area's left edge, as the text handler expects. In column 0
        // it starts as ListBoxCellPadding; in other columns it also takes in a check box and its
        // gap.
        int x = parts.textLeft - area.left();
        // With a room of 96 and a text 40 wide, centring adds 28. The lower bound of 0 keeps a
        // text wider than the room starting at textLeft, so that it is its end that gets cut off.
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
        // The baseline, counted from the cell's top: in a cell 20 high, a font of height 16 and
        // ascent 12 gives 2 + 12 = 14.
        int const y = (cell.height() - metrics.height()) / 2 + metrics.ascent();
        bool const selected = opt.state & QStyle::State_Selected;
        QPalette::ColorGroup const group = opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        Color colour = Color::fromQColor(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // A background painted by its handler still gets its text.
        bool textPainted = false;
        if (list_.PaintCellText.IsHandled()) {
            paintInCell(painter, area, [&](Graphics& g) {
                g.FontName(font.family());
                // The context takes sizes in pixels, and a font set in points reports no pixel
                // size of its own, so the resolved one is asked for.
                g.FontSize(QFontInfo(font).pixelSize());
                g.Bold(font.bold());
                g.DrawingColor(colour);
                textPainted = list_.PaintCellText.Raise(list_, g, row, column, x, y);
                // A handler that only changes the drawing colour and returns false thereby
                // recolours the default text.
                colour = g.DrawingColor();
            });
        }
        if (textPainted)
            return;
        // The view goes on to other cells with the same painter, so the font, pen and clip set
        // here must be undone.
        painter->save();
        painter->setFont(font);
        painter->setPen(colour.toQColor());
        painter->setClipRect(cell);
        // Back in the painter's coordinates: textLeft plus the shift that alignment added.
        int const left = area.left() + x;
        // Shaping a cell's text is most of a list's repaint, and the same
        // cells repaint whenever rows come: each text is shaped once.
        if (ShapedTexts::suits(text)) {
            // Static text is placed by its top-left corner and drawText by its baseline, hence the
            // ascent taken off here and not in the other branch.
            painter->drawStaticText(QPoint(left, cell.top() + y - metrics.ascent()),
                                    shaped_.get(text, font, cell.right() - left));
        } else {
            painter->drawText(QPoint(left, cell.top() + y), metrics.elidedText(text, Qt::ElideRight, cell.right() - left));
        }
        painter->restore();
    }

    // The delegate filters the field's events itself, which is how eventFilter sees its keys and
    // loss of focus. The const_cast is needed because this override is const and a filter object
    // is not.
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
        // The pointer clears itself when the field is deleted, but a closed field can live on
        // hidden until then, so both are tested.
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
        // No commitData is emitted here to take the list through setModelData and editorClosed, so
        // the edited cell is moved to the focus-lost fields by hand, before closing and before the
        // report.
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
    // The model is left alone: the text goes to the list, which keeps the cells.
    void setModelData(QWidget* editor, QAbstractItemModel*, QModelIndex const& index) const override
    {
        list_.editorClosed(index.row(), index.column(), static_cast<QLineEdit*>(editor)->text());
    }
    // The field starts at the text, leaving the triangle, picture and check box uncovered. For a
    // row the list no longer has it takes the whole cell.
    void updateEditorGeometry(QWidget* editor, QStyleOptionViewItem const& option, QModelIndex const& index) const override
    {
        QRect area = option.rect;
        if (index.row() < list_.RowCount()) {
            QStyle const* style = option.widget ? option.widget->style() : QApplication::style();
            area.setLeft(layout(index.row(), index.column(), option.rect, style).textLeft);
        }
        editor->setGeometry(area);
    }
    // A default row height above 0 wins, even over a taller picture. Otherwise column 0, the only
    // one that shows the picture, makes room for it: a hint of 18 with a picture 24 high becomes
    // 26, and with one 12 high stays 18.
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
    // Takes over the keys that end editing and returns true for them, so that the base class does
    // not act on them as well; other keys keep its handling.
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
        // Read before closing, which may change these fields: the handler must get the cell that
        // was being edited.
        int const row = list_.editedRow_;
        int const column = list_.editedColumn_;
        closeOpen();
        Qt::KeyboardModifiers modifiers = key->modifiers();
        // Tab and Backtab both report "\t"; adding Shift lets a handler tell them apart through
        // Keyboard::ShiftKey, which reads the scope below while the event is raised.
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
        // For a cell at (40, 60) the handler's (0, 0) lands on (40, 60). The clip is set after the
        // move, in the new coordinates, and intersected so that it can only narrow the one the
        // painter already had.
        painter->save();
        painter->translate(cell.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), cell.size()), Qt::IntersectClip);
        Graphics graphics(*painter, cell.size());
        Guard([&] { paint(graphics); });
        painter->restore();
    }

    DesktopListBox& list_;
    // Mutable, like the shaped texts below, because the overrides that fill them, createEditor and
    // paint, are const.
    mutable QPointer<QLineEdit> open_;
    mutable ShapedTexts shaped_;
};

} // namespace ravik
