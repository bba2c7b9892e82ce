#pragma once

#include "ravik/ui/ControlParent.h"
#include "ravik/ui/DesktopUIControl.h"

namespace ravik {

// The framework's container control: a control that holds controls of its
// own, placed in a window at design time or embedded in a window or another
// container at run time. Its controls follow their anchors when the
// container changes size; Resizing and Resized then fire, for changes made
// by code and by anchors alike.
class DesktopContainer : public DesktopUIControl, public ControlParent {
public:
    DesktopContainer(int width, int height);

    // Places the container on the parent at those bounds.
    void EmbedWithin(ControlParent& parent, int left, int top, int width, int height);

    DesktopWindow* ParentWindow() const override { return Window(); }

    Event<void()> Resizing;
    Event<void()> Resized;

protected:
    void sizeChanged(QSize oldSize) override;
    void open() override;
    void close() override;
    std::vector<ControlParent*> innerParents() override { return {this}; }
};

} // namespace ravik
