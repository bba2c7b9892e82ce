#pragma once

#include "ravik/core/Color.h"
#include "ravik/ui/ControlParent.h"
#include "ravik/ui/DesktopUIControl.h"

namespace ravik {

// The framework's rectangle shape: a filled box with a border, its corners
// rounded by CornerSize (the width and height of each corner's quarter
// oval; 0 for square corners). It holds controls of its own, placed in its
// coordinates and following their anchors as in a container.
class DesktopRectangle : public DesktopUIControl, public ControlParent {
public:
    DesktopRectangle();

    Color FillColor() const { return fillColor_; }
    void FillColor(Color color);
    Color BorderColor() const { return borderColor_; }
    void BorderColor(Color color);
    int BorderThickness() const { return borderThickness_; }
    void BorderThickness(int pixels);
    int CornerSize() const { return cornerSize_; }
    void CornerSize(int pixels);

    DesktopWindow* ParentWindow() const override { return Window(); }

protected:
    void sizeChanged(QSize oldSize) override;
    void open() override;
    void close() override;
    std::vector<ControlParent*> innerParents() override { return {this}; }

private:
    friend class RectangleWidget;

    Color fillColor_ = Color::RGB(255, 255, 255);
    Color borderColor_ = Color::RGB(0, 0, 0);
    int borderThickness_ = 1;
    int cornerSize_ = 0;
};

} // namespace ravik
