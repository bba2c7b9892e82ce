#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace ravik {

class DesktopUIControl;
class DesktopWindow;

// Something controls sit on: a window, a container or a page of a page
// panel. It owns its controls and moves and sizes them by their locked edges
// whenever its own size changes.
class ControlParent {
public:
    virtual ~ControlParent();
    ControlParent(ControlParent const&) = delete;
    ControlParent& operator=(ControlParent const&) = delete;

    // Places the control at its current bounds. A control added to a parent
    // that is open already opens at once; the others open with the window.
    void AddControl(std::shared_ptr<DesktopUIControl> control);
    // A new control of class C under that name at those bounds.
    template <class C>
    std::shared_ptr<C> NewControl(QString const& name, int left, int top, int width, int height);

    // The first control of that name (letter case ignored), or nullptr.
    std::shared_ptr<DesktopUIControl> Control(QString const& name) const;
    template <class C>
    std::shared_ptr<C> Control(QString const& name) const
    {
        return std::dynamic_pointer_cast<C>(Control(name));
    }
    std::vector<std::shared_ptr<DesktopUIControl>> const& Controls() const { return controls_; }
    // Every control here and in the containers and pages below, depth first.
    void ForEachControl(std::function<void(DesktopUIControl&)> const& visit) const;

    // The window this parent belongs to; nullptr while it belongs to none.
    virtual DesktopWindow* ParentWindow() const = 0;

    QWidget* surface() const { return surface_; }
    // Where the controls' coordinates start on the surface.
    QPoint surfaceOrigin() const { return origin_; }

protected:
    ControlParent() = default;

    void setSurface(QWidget* surface, QSize size);
    // The surface now has this size: the controls follow their anchors.
    void resizeSurface(QSize size);
    QSize surfaceSize() const { return size_; }
    // Moves the controls' coordinate origin on the surface, and the controls
    // with it.
    void setSurfaceOrigin(QPoint origin);
    bool isOpen() const { return open_; }
    void openControls();
    void closeControls();

private:
    friend class DesktopUIControl;
    void removeControl(DesktopUIControl* control);

    QWidget* surface_ = nullptr;
    QSize size_;
    QPoint origin_;
    bool open_ = false;
    std::vector<std::shared_ptr<DesktopUIControl>> controls_;
};

template <class C>
std::shared_ptr<C> ControlParent::NewControl(QString const& name, int left, int top, int width, int height)
{
    auto control = std::make_shared<C>();
    control->Name(name);
    control->SetBounds(left, top, width, height);
    AddControl(control);
    return control;
}

} // namespace ravik
