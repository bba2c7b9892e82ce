/*
 * Keeps the list of controls on a surface and passes the parent's opening, closing, resizing and
 * origin changes on to them. A control sits in one parent's list at a time: adding it elsewhere
 * first takes it out of the old one. Loops that run control code walk a copy of the list, whose
 * shared pointers also keep the controls alive until the loop ends.
 */
#include "ravik/ui/ControlParent.h"

#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopUIControl.h"

#include <algorithm>

namespace ravik {

ControlParent::~ControlParent() = default;

void ControlParent::setSurface(QWidget* surface, QSize size)
{
    surface_ = surface;
    size_ = size;
}

void ControlParent::AddControl(std::shared_ptr<DesktopUIControl> control)
{
    if (!control)
        return;
    if (control->Parent())
        control->Parent()->removeControl(control.get());
    control->attach(this, surface_);
    controls_.push_back(control);
    if (open_)
        control->open();
}

std::shared_ptr<DesktopUIControl> ControlParent::Control(QString const& name) const
{
    for (auto const& control : controls_) {
        if (same(control->Name(), name))
            return control;
    }
    return nullptr;
}

void ControlParent::ForEachControl(std::function<void(DesktopUIControl&)> const& visit) const
{
    // A copy: a visit may close controls.
    std::vector<std::shared_ptr<DesktopUIControl>> const controls = controls_;
    for (auto const& control : controls) {
        visit(*control);
        for (ControlParent* inner : control->innerParents())
            inner->ForEachControl(visit);
    }
}

void ControlParent::setSurfaceOrigin(QPoint origin)
{
    if (origin == origin_)
        return;
    origin_ = origin;
    for (auto const& control : controls_)
        control->applyGeometry();
}

void ControlParent::resizeSurface(QSize size)
{
    // Controls get the change, not the new size: from 400x300 to 420x290 they are told 20 and -10.
    int const dx = size.width() - size_.width();
    int const dy = size.height() - size_.height();
    size_ = size;
    if (dx == 0 && dy == 0)
        return;
    std::vector<std::shared_ptr<DesktopUIControl>> const controls = controls_;
    for (auto const& control : controls)
        control->followParent(dx, dy);
}

void ControlParent::openControls()
{
    // Set before the loop: a control added while the others open is not in the copy, and
    // AddControl opens it because the flag is already true.
    open_ = true;
    std::vector<std::shared_ptr<DesktopUIControl>> const controls = controls_;
    for (auto const& control : controls)
        control->open();
}

void ControlParent::closeControls()
{
    open_ = false;
    std::vector<std::shared_ptr<DesktopUIControl>> const controls = controls_;
    for (auto const& control : controls)
        control->close();
}

void ControlParent::removeControl(DesktopUIControl* control)
{
    auto const it = std::find_if(controls_.begin(), controls_.end(),
                                 [control](auto const& c) { return c.get() == control; });
    if (it == controls_.end())
        return;
    // The list may hold the last reference, so this one keeps the control alive while its parent
    // is cleared and its widget hidden.
    std::shared_ptr<DesktopUIControl> const keep = *it;
    controls_.erase(it);
    keep->parent_ = nullptr;
    if (keep->widget())
        keep->widget()->hide();
}

} // namespace ravik
