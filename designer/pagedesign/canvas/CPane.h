#pragma once

#include "designer/pagedesign/canvas/PageGeometry.h"
#include "ravik/ui/DesktopCanvas.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace ravik {
class DesktopSlider;
class DragItem;
class Graphics;
class GraphicsBrush;
class Picture;
} // namespace ravik

class Cam;
class CPage;
class CPageElement;
class CPageProject;

// The page canvas: shows one page of a page design (presentPage of
// pageProject) at a zoom factor (magnify) from the canvas point
// (offsetLeft, offsetTop), and in edit mode (isEdit) lets the user select,
// move, resize, add, duplicate, delete and arrange the page's elements with
// the pointer, dropped kinds and files, and keys. In run mode (isEdit
// false) a press carries out an element's action and bound texts show live
// device values. The page designer and the dashboard window embed it and
// drive it through its public members and operations.
//
// A page point p shows at canvas point p * magnify + (offsetLeft,
// offsetTop); a pointer position converts back by subtracting the offsets
// and dividing by magnify. Grid spacing, selection marks and the coordinate
// display are in picture pixels and do not follow the zoom.
//
// Every paint composes the picture of the page afresh (pagePicture) and
// shows it. The canvas paints only when something shown changed: its own
// input and commands ask for it, an error watch that runs out asks for it,
// and the embedding window calls Refresh after it changes the view or when
// live values come in.
//
// The painting is split by concern: CPanePaint.cpp (the page, grid,
// selection marks, coordinates), CPaneElements.cpp (each element kind),
// CPaneLogSlider.cpp (logs and sliders), CPaneBrush.cpp (gradients),
// CPaneLive.cpp (movement and the error watch in run mode), CPaneMouse.cpp
// (selection and pointer editing), CPaneCommands.cpp (element commands and
// keys), CPaneClipboard.cpp (copy, cut and paste of an element),
// CPaneDrops.cpp (dropped kinds and picture files), CPaneVideo.cpp (camera
// streams of video elements).
class CPane : public ravik::DesktopCanvas {
public:
    CPane();
    ~CPane() override;

    // Index of the selected element in presentPage's element list; -1 when
    // nothing is selected.
    std::int64_t selectedElementIndex = -1;
    std::int64_t offsetLeft = 0;
    std::int64_t offsetTop = 0;
    // The page shown, one of pageProject's pages; nothing is painted while
    // it is nullptr.
    std::shared_ptr<CPage> presentPage;
    double magnify = 1.0;
    bool isEdit = true;
    std::shared_ptr<CPageProject> pageProject;
    // Kept by the windows: presentPage's index in the project's pages.
    std::int64_t selectedPageIndex = 0;
    // Picture pixels between grid lines; below 5 there is no grid.
    std::int64_t gridSpacing = 0;
    bool showCoordinates = false;
    // Template sliders from the embedding window: slot 0 vertical, slot 1
    // horizontal; slot 2 stays empty. Where the window gives none, slider
    // elements are drawn with a pair of the canvas's own.
    std::array<std::shared_ptr<ravik::DesktopSlider>, 3> ctrlSlider;
    // The camera streams of the design's video elements; a new one with
    // every Init.
    std::shared_ptr<Cam> CamManager;
    // How long a live text's error watch waits for a new value.
    static inline int ErrorTimeoutMs = 5000;
    // The picture of the page as the last paint composed it; kept for the
    // page designer's export.
    std::shared_ptr<ravik::Picture> pagePicture;

    // A press or a dropped kind changed or confirmed the selection; the
    // selected element, or nullptr when the selection was cleared.
    ravik::Event<void(CPane&, std::shared_ptr<CPageElement> const& selected)> SelectionChanged;
    // While a paint in edit mode shows a selected element: its left, top,
    // width and height in decimal.
    ravik::Event<void(CPane&, QString const& left, QString const& top, QString const& width, QString const& height)>
        UpdateCoordinates;

    // A new empty design for the mode ("Display", "Mobile", "Dashboard"),
    // after Reset, and a new camera wrapper with the platform's manager.
    virtual void Init(QString const& mode);
    // No page shown, nothing selected, magnify 1, and an immediate repaint;
    // the design, the offsets, the mode, the grid and the coordinate flag
    // stay.
    virtual void Reset();

    // Moves the element at `from` to position `to` of the list and numbers
    // every element's layer by its new place; nothing happens for an index
    // outside the list. The selection index stays as it is.
    virtual void Layer_Arrange(std::int64_t from, std::int64_t to);
    virtual void Layer_Back();
    virtual void Layer_Front();
    virtual void Layer_Behind();
    virtual void Layer_Forward();
    // A copy of the selected element 10 page pixels right and down, on top
    // and selected; nothing without a selection.
    virtual void Element_Duplicate();
    // Removes the selected element; without a selection removes the page's
    // background picture instead (its name stays).
    virtual void Element_Delete();
    // In run mode, the action of a pressed element: "goToPage" on a Button,
    // Image, Oval, Rectangle or Text shows the page named by its parameter.
    virtual void Selection_Action(std::shared_ptr<CPageElement> const& element);

    // The selected element to the system clipboard as its design-document
    // text ("jSONItem"); Cut then removes it and selects nothing. Paste adds
    // the clipboard's element at the end of the shown page, at its own
    // place and name, and selects it; a text that is too large
    // (PageDocument::MaxBytes), no JSON or of another design class than a
    // page element fails with a framework exception and changes nothing.
    virtual void Element_Copy();
    virtual void Element_Cut();
    virtual void Element_Paste();

    // Connects a video element's stream by its network ("USB": videoURL is
    // the camera number, "RTSP": the address; another kind only enters it
    // in the register); a refused stream is said in a message box. Without
    // an argument: every video element of the shown page.
    virtual void Connect_Video(std::shared_ptr<CPageElement> const& element);
    virtual void Connect_Video();

    // In run mode, moves or stretches the box (picture pixels) of a shape
    // by the element's live value, as its moveDirection says: the
    // displacement is (moveMax - moveMin) / (valueMax - valueMin) times the
    // value, cut toward zero. A missing binding or value, an empty value
    // range, and a value or displacement that is no finite number within
    // the 64-bit range move nothing.
    void Calculate_Animate(CPageElement const& element, std::int64_t& left, std::int64_t& top, std::int64_t& width,
                           std::int64_t& height) const;

    // The gradient brush of a shape over the box (picture pixels), or
    // nullptr when the element's gradient names none.
    static std::shared_ptr<ravik::GraphicsBrush> Calculate_Brush(CPageElement const& element, std::int64_t left,
                                                                 std::int64_t top, std::int64_t width,
                                                                 std::int64_t height);

private:
    enum class Handle { None, LeftTop, LeftCentre, LeftBottom, TopCentre, BottomCentre, RightTop, RightCentre,
                        RightBottom };

    // The framework canvas's events.
    void Event_Paint(ravik::Graphics& g);
    bool Event_MouseDown(int x, int y);
    void Event_MouseDrag(int x, int y);
    void Event_MouseUp(int x, int y);
    void Event_DropObject(ravik::DragItem& item);
    bool Event_KeyDown(QString const& key);

    // Painting.
    std::shared_ptr<ravik::Picture> Draw_Page();
    void Draw_AllElements(ravik::Graphics& g);
    void Draw_Grid(ravik::Graphics& g);
    void Draw_ElementSelected(ravik::Graphics& g, CPageElement const& element);
    void Draw_Coordinates(ravik::Graphics& g);
    void Draw_Element(ravik::Graphics& g, std::shared_ptr<CPageElement> const& element);
    void Draw_Text(ravik::Graphics& g, std::shared_ptr<CPageElement> const& element);
    void Draw_Shape(ravik::Graphics& g, CPageElement const& element);
    void Draw_Line(ravik::Graphics& g, CPageElement const& element);
    // Image and Video elements: the picture stretched over the box, or a
    // placeholder, in a frame.
    void Draw_Image(ravik::Graphics& g, CPageElement const& element);
    void Draw_Button(ravik::Graphics& g, CPageElement const& element);
    // The newest lines of the log's text that fit its box, in a frame; the
    // lines that do not fit leave the element's text.
    void Draw_Log(ravik::Graphics& g, CPageElement& element);
    // The element's value on a slider control drawn at its box.
    void Draw_Slider(ravik::Graphics& g, CPageElement const& element);
    // In run mode, a bound text with an error time-out: its watch starts
    // anew when the value it shows changes (and at its first paint), and
    // clears its error mark.
    void Arm_ErrorWatch(std::shared_ptr<CPageElement> const& element, bool valueChanged);
    std::shared_ptr<ravik::DesktopSlider> const& slider(bool horizontal);
    // The start every element's drawing shares: its transparency, solid
    // lines, and its box in picture pixels.
    PageGeometry::Box beginElement(ravik::Graphics& g, CPageElement const& element) const;
    // The page picture's size for the project at the zoom.
    std::int64_t pageWidth() const;
    std::int64_t pageHeight() const;

    // Selection and pointer editing.
    bool Element_WithIn(CPageElement const& element, double x, double y) const;
    bool Element_WithInSelected(CPageElement const& element, double x, double y, double size);
    void Element_Select(int x, int y);

    // Commands.
    void Element_Add(QString const& kind, std::int64_t x, std::int64_t y);
    void Element_DropPicture(ravik::DragItem& item);
    // The selected element of the present page; nullptr when nothing (or
    // no element of the list) is selected.
    std::shared_ptr<CPageElement> selectedElement() const;

    std::int64_t lOrig = 0;
    std::int64_t tOrig = 0;
    Handle dragType = Handle::None;
    std::int64_t wOrig = 0;
    std::int64_t hOrig = 0;
    std::int64_t xOrig = 0;
    std::int64_t yOrig = 0;
    // The last pointer position a press, a drag or a drop gave; shown by
    // the coordinate display.
    std::int64_t xDrag = 0;
    std::int64_t yDrag = 0;
    // The canvas's own sliders, made when first needed: vertical, then
    // horizontal.
    std::array<std::shared_ptr<ravik::DesktopSlider>, 2> ownSliders_;
};
