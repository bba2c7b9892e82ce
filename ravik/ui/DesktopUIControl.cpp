#include "ravik/ui/DesktopUIControl.h"

#include "ravik/core/Introspection.h"
#include "ravik/ui/ControlParent.h"
#include "ravik/ui/PlainText.h"

#include <algorithm>

namespace ravik {

TypeInfo const& DesktopUIControl::StaticType()
{
    static TypeInfo const info(QStringLiteral("DesktopUIControl"), &Object::StaticType(), nullptr);
    return info;
}

DesktopUIControl::DesktopUIControl(QWidget* widget)
    : widget_(widget)
{
    // Until it has a parent the widget stays hidden: a shown widget without a
    // parent would be a window of its own.
    widget_->hide();
}

DesktopUIControl::~DesktopUIControl()
{
    // A control may go while its widget is still delivering one of its own
    // events (a button whose press closes the container that holds it), so
    // the widget leaves from the event loop.
    if (widget_) {
        widget_->hide();
        QObject::disconnect(widget_, nullptr, nullptr, nullptr);
        widget_->deleteLater();
    }
}

void DesktopUIControl::SetBounds(int left, int top, int width, int height)
{
    QSize const old(width_, height_);
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    applyGeometry();
    if (old != QSize(width_, height_))
        sizeChanged(old);
}

void DesktopUIControl::followParent(int dx, int dy)
{
    int left = left_, top = top_, width = width_, height = height_;
    if (lockRight_) {
        if (lockLeft_)
            width += dx;
        else
            left += dx;
    }
    if (lockBottom_) {
        if (lockTop_)
            height += dy;
        else
            top += dy;
    }
    SetBounds(left, top, width, height);
}

void DesktopUIControl::applyGeometry()
{
    if (!widget_)
        return;
    QPoint const origin = parent_ ? parent_->surfaceOrigin() : QPoint();
    widget_->setGeometry(origin.x() + left_, origin.y() + top_, std::max(0, width_), std::max(0, height_));
}

void DesktopUIControl::attach(ControlParent* parent, QWidget* surface)
{
    parent_ = parent;
    widget_->setParent(surface);
    applyGeometry();
    widget_->setVisible(visible_);
}

void DesktopUIControl::Visible(bool visible)
{
    visible_ = visible;
    if (parent_ && widget_)
        widget_->setVisible(visible);
}

void DesktopUIControl::Enabled(bool enabled)
{
    enabled_ = enabled;
    widget_->setEnabled(enabled);
}

QString DesktopUIControl::Tooltip() const
{
    return tooltip_;
}

void DesktopUIControl::Tooltip(QString const& text)
{
    // Tool tips often show device and peer text: never read as HTML.
    tooltip_ = text;
    widget_->setToolTip(ShownAsIs(text));
}

void DesktopUIControl::SetFocus()
{
    widget_->setFocus(Qt::OtherFocusReason);
}

bool DesktopUIControl::HasFocus() const
{
    return widget_->hasFocus();
}

void DesktopUIControl::Refresh()
{
    widget_->update();
}

void DesktopUIControl::Refresh(bool immediately)
{
    if (immediately)
        widget_->repaint();
    else
        widget_->update();
}

void DesktopUIControl::Close()
{
    close();
    if (parent_)
        parent_->removeControl(this);
}

DesktopWindow* DesktopUIControl::Window() const
{
    return parent_ ? parent_->ParentWindow() : nullptr;
}

void DesktopUIControl::open()
{
    Opening.Raise();
}

void DesktopUIControl::close()
{
    Closing.Raise();
}

} // namespace ravik
