#pragma once

#include "ravik/core/Object.h"
#include "ravik/core/Event.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace ravik {

class ControlParent;
class DesktopWindow;

// Base of every control: a Qt widget at absolute geometry on its parent (a
// window, a container or a page of a page panel). Left and top are relative
// to the parent. A locked edge keeps its distance to the same edge of the
// parent when the parent changes size; with neither edge of a direction
// locked the control keeps its place. Anchors may drive a size below zero;
// the control then shows as empty and comes back when the parent grows.
class DesktopUIControl : public Object, public std::enable_shared_from_this<DesktopUIControl> {
    RAVIK_OBJECT
public:
    ~DesktopUIControl() override;
    DesktopUIControl(DesktopUIControl const&) = delete;
    DesktopUIControl& operator=(DesktopUIControl const&) = delete;

    QString const& Name() const { return name_; }
    void Name(QString name) { name_ = std::move(name); }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void Left(int left) { SetBounds(left, top_, width_, height_); }
    void Top(int top) { SetBounds(left_, top, width_, height_); }
    void Width(int width) { SetBounds(left_, top_, width, height_); }
    void Height(int height) { SetBounds(left_, top_, width_, height); }
    void SetBounds(int left, int top, int width, int height);

    bool LockLeft() const { return lockLeft_; }
    bool LockTop() const { return lockTop_; }
    bool LockRight() const { return lockRight_; }
    bool LockBottom() const { return lockBottom_; }
    void LockLeft(bool lock) { lockLeft_ = lock; }
    void LockTop(bool lock) { lockTop_ = lock; }
    void LockRight(bool lock) { lockRight_ = lock; }
    void LockBottom(bool lock) { lockBottom_ = lock; }

    // The control's own setting; it shows only while its parent shows too.
    bool Visible() const { return visible_; }
    void Visible(bool visible);
    bool Enabled() const { return enabled_; }
    void Enabled(bool enabled);
    QString Tooltip() const;
    void Tooltip(QString const& text);

    void SetFocus();
    bool HasFocus() const;
    // Asks for a redraw; it happens later, from the event loop.
    void Refresh();
    // With immediately true the control is painted again before this
    // returns; otherwise as Refresh().
    void Refresh(bool immediately);
    // Removes the control, with whatever it holds, from its parent.
    void Close();

    ControlParent* Parent() const { return parent_; }
    DesktopWindow* Window() const;

    Event<void()> Opening;
    Event<void()> Closing;

    QWidget* widget() const { return widget_.data(); }

protected:
    explicit DesktopUIControl(QWidget* widget);

    // The control's size changed from oldSize, by code or by its anchors.
    virtual void sizeChanged(QSize oldSize) {}
    // Raises Opening and Closing; controls that hold others pass them on.
    virtual void open();
    virtual void close();
    // The parents this control holds (a container, the pages of a panel).
    virtual std::vector<ControlParent*> innerParents() { return {}; }

private:
    friend class ControlParent;

    void followParent(int dx, int dy);
    void applyGeometry();
    void attach(ControlParent* parent, QWidget* surface);

    QPointer<QWidget> widget_;
    ControlParent* parent_ = nullptr;
    QString name_;
    QString tooltip_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool lockLeft_ = false;
    bool lockTop_ = false;
    bool lockRight_ = false;
    bool lockBottom_ = false;
    bool visible_ = true;
    bool enabled_ = true;
};

} // namespace ravik
