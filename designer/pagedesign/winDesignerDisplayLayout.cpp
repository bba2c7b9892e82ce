/*
 * Builds the page designer's window and ties its controls to the methods that serve them. The
 * constructor sets the window's own properties, creates the controls and then attaches the menu,
 * editing, install and window handlers, in that order, because the later steps use controls made
 * by the earlier ones. Positions are written as window coordinates, and small helpers turn them
 * into positions inside a container and set the edges a control is locked to. The handlers hold
 * little logic: they forward to methods of the window.
 */
#include "designer/pagedesign/winDesignerDisplay.h"

#include "designer/menus/MenuBars.h"
#include "ravik/ui/Keyboard.h"

using namespace ravik;

namespace {

// The window edges a control keeps its distance from when the window is resized. Locked to two
// opposite edges it stretches between them; locked to one, it moves along with that edge.
struct Locks {
    bool left, top, right, bottom;
};

constexpr Locks LT{true, true, false, false};
// The letters name the locked edges. BoxPages_ uses this one: when the window grows from 558 to
// 658 high, the list grows from 494 to 594 and keeps its width of 200.
constexpr Locks LTB{true, true, false, true};
constexpr Locks LTR{true, true, true, false};
constexpr Locks TRB{false, true, true, true};
constexpr Locks LTRB{true, true, true, true};
constexpr Locks LRB{true, false, true, true};
constexpr Locks LB{true, false, false, true};

// A control at window coordinates; inside a container its bounds are
// taken relative to the container's origin (originLeft, originTop).
template <class C>
std::shared_ptr<C> placed(ControlParent& parent, QString const& name, int left, int top, int width, int height,
                          Locks locks, int originLeft = 0, int originTop = 0)
{
    // The origin must be that of the direct parent. GroupBox1 at (740, 50) in a panel with origin
    // (740, 44) lands at (0, 6); Label2 at (802, 104) inside that box, with origin (740, 50),
    // lands at (62, 54).
    auto control = parent.NewControl<C>(name, left - originLeft, top - originTop, width, height);
    control->LockLeft(locks.left);
    control->LockTop(locks.top);
    control->LockRight(locks.right);
    control->LockBottom(locks.bottom);
    return control;
}

// Labels are 20 high and locked to the top left; one that has to follow another edge needs its
// locks changed after the call.
std::shared_ptr<DesktopLabel> label(ControlParent& parent, QString const& name, int left, int top, int width,
                                    QString const& text, int originLeft, int originTop, bool centred = false)
{
    auto control = placed<DesktopLabel>(parent, name, left, top, width, 20, LT, originLeft, originTop);
    control->TextColor(Color::RGB(0, 0, 0));
    control->Text(text);
    if (centred)
        control->TextAlignment(DesktopLabel::TextAlignments::Center);
    return control;
}

// With right set, the text is aligned to the right. The width fields use this, so that their
// number stands against the "x" before the height.
std::shared_ptr<DesktopTextField> field(ControlParent& parent, QString const& name, int left, int top, int width,
                                        Locks locks, int originLeft, int originTop, bool right = false)
{
    auto control = placed<DesktopTextField>(parent, name, left, top, width, 22, locks, originLeft, originTop);
    control->BackgroundColor(Color::RGB(255, 255, 255));
    control->TextColor(Color::RGB(0, 0, 0));
    control->HasBorder(true);
    control->TextAlignment(right ? DesktopTextField::TextAlignments::Right : DesktopTextField::TextAlignments::Left);
    return control;
}

std::shared_ptr<DesktopListBox> list(ControlParent& parent, QString const& name, int left, int top, int width,
                                     int height, Locks locks, int originLeft, int originTop)
{
    auto control = placed<DesktopListBox>(parent, name, left, top, width, height, locks, originLeft, originTop);
    control->AllowFocusRing(false);
    control->HasBorder(false);
    return control;
}

// The side panel's origin in the window.
constexpr int PanelLeft = 740;
// The origin for controls placed straight into a panel; controls in a group box pass that box's
// corner instead. The children's positions are written out as numbers, so a change here moves the
// panel but also shifts them inside it unless they are changed as well.
constexpr int PanelTop = 44;

} // namespace

// The controls must exist before BindEditing and AddInstallHandlers, as the latter dereferences
// the combo boxes. The window's own events are attached last, so the sizes set in Layout do not
// reach Event_Resizing.
winDesignerDisplay::winDesignerDisplay()
{
    Layout();
    CreateControls();
    AddMenuHandlers();
    BindEditing();
    AddInstallHandlers();
    Activated.AddHandler([this] { Event_Activated(); });
    Closing.AddHandler([this] { Event_Closing(); });
    CancelClosing.AddHandler([this] { return Event_CancelClosing(); });
    Resized.AddHandler([this] { Event_Resizing(); });
}

void winDesignerDisplay::Layout()
{
    BackgroundColor(Color::RGB(255, 255, 255));
    HasBackgroundColor(false);
    MenuBar(MBDesignerDisplay::Instance());
    // The control positions are laid out for exactly this size: 200 for the page list, 540 for the
    // canvas and 228 for the side panel make 968, and 44 + 494 + 20 for the info line make 558.
    // The locks work from these distances, so size and positions have to change together.
    Width(968);
    Height(558);
    MinimumWidth(64);
    MinimumHeight(64);
    MaximumWidth(32000);
    MaximumHeight(32000);
    Type(Types::Document);
    Title(QStringLiteral("Untitled"));
    HasCloseButton(true);
    HasMinimizeButton(true);
    HasMaximizeButton(true);
    HasFullScreenButton(false);
    Resizeable(true);
    DefaultLocation(Locations::MainScreen);
    Visible(true);
}

// The order is fixed: the second half ends with Init_Inspector, which needs the inspector's list
// from the first.
void winDesignerDisplay::CreateControls()
{
    _CreateControls0();
    _CreateControls1();
}

void winDesignerDisplay::_CreateControls0()
{
    CtrlToolPane_ = placed<Ctrl_ToolPane>(*this, QStringLiteral("CtrlToolPane"), 0, 0, 968, 45, LTR);
    // The pane starts hidden, yet the controls beneath it begin at 44, so its strip stays
    // reserved.
    CtrlToolPane_->Visible(false);

    BoxPages_ = list(*this, QStringLiteral("BoxPages"), 0, 44, 200, 494, LTB, 0, 0);

    PagePanel1_ = placed<PagePanel>(*this, QStringLiteral("PagePanel1"), PanelLeft, PanelTop, 228, 494, TRB);
    // The panels have to be added before Panel(0) to Panel(4) are fetched below.
    for (int i = 0; i < 5; ++i)
        PagePanel1_->AddPanel();
    PagePanel1_->SelectedPanelIndex(0);
    PagePanel1_->Enabled(false);
    ControlParent& library = PagePanel1_->Panel(0);
    // The index matters outside this method: Pane_Changed brings panel 1 to the front and
    // Pane_UpdateCoordinates works only while it is there, so the inspector has to stay at 1.
    ControlParent& inspect = PagePanel1_->Panel(1);
    ControlParent& images = PagePanel1_->Panel(2);
    ControlParent& settings = PagePanel1_->Panel(3);
    ControlParent& cloud = PagePanel1_->Panel(4);

    BoxElements_ = list(library, QStringLiteral("BoxElements"), 740, 44, 228, 494, LTRB, PanelLeft, PanelTop);
    BoxElements_->AllowRowDragging(true);
    BoxInspector_ = list(inspect, QStringLiteral("BoxInspector"), 740, 44, 228, 494, LTRB, PanelLeft, PanelTop);
    BoxInspector_->FontSize(10);

    GroupBox1_ = placed<DesktopGroupBox>(settings, QStringLiteral("GroupBox1"), 740, 50, 228, 163, LT, PanelLeft, PanelTop);
    GroupBox1_->Caption(QStringLiteral("Screen"));
    // The "x" stands between the two fields, with the width right-aligned on its left and the
    // height on its right, so they read as one size such as 720 x 1560.
    Label2_ = label(*GroupBox1_, QStringLiteral("Label2"), 802, 104, 20, QStringLiteral("x"), 740, 50, true);
    fldSizeHeight_ = field(*GroupBox1_, QStringLiteral("fldSizeHeight"), 825, 104, 50, LT, 740, 50);
    fldSizeWidth_ = field(*GroupBox1_, QStringLiteral("fldSizeWidth"), 752, 104, 50, LT, 740, 50, true);
    popSize_ = placed<DesktopPopupMenu>(*GroupBox1_, QStringLiteral("popSize"), 752, 79, 204, 20, LT, 740, 50);
    // Each preset carries its size in the row's text, width before height; "Custom" is the one
    // without numbers.
    for (char const* row : {"Phone(Portrait), 720x1560", "Phone(Landscape), 1560x720", "Tablet(Portrait), 1536x2048",
                            "Tablet(Landscape), 2048x1536", "QVGA, 320x240", "VGA, 640x480", "XGA, 1024x768",
                            "720p, 1280x720", "1080p, 1920x1080", "Custom"})
        popSize_->AddRow(QString::fromLatin1(row));
    // No preset is chosen at first. The handler for a change of selection is attached further
    // down, so this does not trigger it.
    popSize_->SelectedRowIndex(-1);
    Label1_ = label(*GroupBox1_, QStringLiteral("Label1"), 760, 138, 83, QStringLiteral("Gridspacing"), 740, 50);
    fldGridSpacing_ = field(*GroupBox1_, QStringLiteral("fldGridSpacing"), 841, 136, 40, LT, 740, 50);
    fldGridSpacing_->Text(QStringLiteral("20"));
    fldShowCoordinates_ =
        placed<DesktopCheckBox>(*GroupBox1_, QStringLiteral("fldShowCoordinates"), 752, 170, 196, 20, LT, 740, 50);
    fldShowCoordinates_->Caption(QStringLiteral("Show Coordinates"));

    BoxImages_ = list(images, QStringLiteral("BoxImages"), 740, 44, 228, 494, LTRB, PanelLeft, PanelTop);
    BoxImages_->HasBorder(true);
    BoxImages_->DefaultRowHeight(20);

    gbCloud_ = placed<DesktopGroupBox>(cloud, QStringLiteral("gbCloud"), 740, 50, 228, 488, LTB, PanelLeft, PanelTop);
    gbCloud_->Caption(QStringLiteral("Cloud"));
    gbCloud_->Enabled(false);
    BoxDesigns_ = list(*gbCloud_, QStringLiteral("BoxDesigns"), 752, 75, 204, 365, LTRB, 740, 50);
    BoxDesigns_->HasBorder(true);
    BoxDesigns_->AllowFocusRing(true);
    BoxDesigns_->HasHeader(true);
    btnUpload_ = placed<DesktopButton>(*gbCloud_, QStringLiteral("btnUpload"), 876, 508, 80, 20, LB, 740, 50);
    btnUpload_->Caption(QStringLiteral("Upload"));
    // Escape closes nothing here, and least of all sends a design away.
    btnUpload_->Cancel(false);
    Label3_ = label(*gbCloud_, QStringLiteral("Label3"), 752, 452, 100, QStringLiteral("Design Name"), 740, 50);
    // label() locks to the top, but the name field beside this label follows the bottom edge.
    // Without the two changes they would drift apart as soon as the window got taller.
    Label3_->LockTop(false);
    Label3_->LockBottom(true);
    fldAppName_ = field(*gbCloud_, QStringLiteral("fldAppName"), 848, 452, 108, LB, 740, 50);
    fldPublic_ = placed<DesktopCheckBox>(*gbCloud_, QStringLiteral("fldPublic"), 752, 476, 120, 20, LB, 740, 50);
    fldPublic_->Caption(QStringLiteral("Allow public"));

    gbMacro_ = placed<DesktopGroupBox>(settings, QStringLiteral("gbMacro"), 740, 219, 228, 138, LT, PanelLeft, PanelTop);
    gbMacro_->Caption(QStringLiteral("Install Macro in"));
    // Hidden at first, but its controls are created all the same, because the install handlers and
    // commands read them without a check.
    gbMacro_->Visible(false);
    Label4_ = label(*gbMacro_, QStringLiteral("Label4"), 751, 246, 50, QStringLiteral("Device"), 740, 219);
    Label5_ = label(*gbMacro_, QStringLiteral("Label5"), 751, 270, 50, QStringLiteral("Driver"), 740, 219);
    fldMacroDevices_ = placed<DesktopComboBox>(*gbMacro_, QStringLiteral("fldMacroDevices"), 813, 246, 142, 20, LT, 740, 219);
    fldMacroDrivers_ = placed<DesktopComboBox>(*gbMacro_, QStringLiteral("fldMacroDrivers"), 813, 270, 142, 20, LT, 740, 219);
    fldMacroTouch_ = placed<DesktopComboBox>(*gbMacro_, QStringLiteral("fldMacroTouch"), 813, 294, 142, 20, LT, 740, 219);
    // A completed entry could replace a half-typed key by a listed one, and the handlers for
    // changed text would then store and request a device or driver the user had not finished
    // typing.
    for (auto const& box : {fldMacroDevices_, fldMacroDrivers_, fldMacroTouch_})
        box->AllowAutoComplete(false);
    Label6_ = label(*gbMacro_, QStringLiteral("Label6"), 751, 294, 50, QStringLiteral("TScreen"), 740, 219);
    Label7_ = label(*gbMacro_, QStringLiteral("Label7"), 801, 326, 20, QStringLiteral("x"), 740, 219, true);
    fldheightTouch_ = field(*gbMacro_, QStringLiteral("fldheightTouch"), 824, 326, 50, LT, 740, 219);
    fldwidthTouch_ = field(*gbMacro_, QStringLiteral("fldwidthTouch"), 751, 326, 50, LT, 740, 219, true);

    // The handlers come after the controls have been created and filled, so the starting values
    // set above do not set them off.
    CtrlToolPane_->Pressed.AddHandler([this](Ctrl_ToolPane&, QString const& name) { CtrlToolPane_Pressed(name); });
    CtrlToolPane_->MenuSelected.AddHandler(
        [this](Ctrl_ToolPane&, QString const& name, std::shared_ptr<DesktopMenuItem> item) {
            CtrlToolPane_MenuSelected(name, item);
        });
    BoxPages_->SelectionChanged.AddHandler([this](DesktopListBox&) { BoxPages_SelectionChanged(); });
    PagePanel1_->PanelChanged.AddHandler([this](PagePanel&) { PagePanel1_PanelChanged(); });
    BoxElements_->DragRow.AddHandler([this](DesktopListBox&, DragItem& item, int row) { return BoxElements_DragRow(item, row); });
    BoxImages_->DragRow.AddHandler([this](DesktopListBox&, DragItem& item, int row) { return BoxImages_DragRow(item, row); });
    BoxImages_->RowExpanded.AddHandler([this](DesktopListBox&, int row) { BoxImages_RowExpanded(row); });
    BoxDesigns_->ConstructContextualMenu.AddHandler(
        [this](DesktopListBox&, DesktopMenuItem& base, int, int) { return BoxDesigns_ConstructContextualMenu(base); });
    BoxDesigns_->ContextualMenuItemSelected.AddHandler(
        [this](DesktopListBox&, DesktopMenuItem& item) { return BoxDesigns_ContextualMenuItemSelected(item); });
    BoxDesigns_->SelectionChanged.AddHandler(
        [this](DesktopListBox& list) { BoxDesigns_Detail(list.SelectedRowIndex()); });
    // A press does nothing while cloudBusy_ is set, so a second upload cannot begin from here in
    // the meantime.
    btnUpload_->Pressed.AddHandler([this](DesktopButton&) {
        if (!cloudBusy_)
            Cmd_DesignUpload();
    });
    // The button's state is worked out when the name field gains or loses the focus, not at each
    // key.
    fldAppName_->FocusReceived.AddHandler([this](DesktopTextField&) { BtnUpload_Enable(); });
    fldAppName_->FocusLost.AddHandler([this](DesktopTextField&) { BtnUpload_Enable(); });
    fldSizeHeight_->FocusLost.AddHandler([this](DesktopTextField&) { fldSizeHeight_FocusLost(); });
    fldSizeWidth_->FocusLost.AddHandler([this](DesktopTextField&) { fldSizeWidth_FocusLost(); });
    popSize_->SelectionChanged.AddHandler([this](DesktopPopupMenu&) { popSize_SelectionChanged(); });
    fldGridSpacing_->FocusLost.AddHandler([this](DesktopTextField&) { fldGridSpacing_FocusLost(); });
    fldShowCoordinates_->ValueChanged.AddHandler([this](DesktopCheckBox&) { fldShowCoordinates_ValueChanged(); });
}

void winDesignerDisplay::_CreateControls1()
{
    // Has no size and is created directly, as there is nothing to place or lock. Its chosen colour
    // reaches the window through the handler attached in Init_Inspector.
    colPicker_ = NewControl<DesktopColorPicker>(QStringLiteral("colPicker"), 0, 0, 0, 0);
    // Locked on all four sides between a page list and a side panel of fixed width, so the canvas
    // takes up all the width the window gains.
    Pane_ = placed<CPane>(*this, QStringLiteral("Pane"), 200, 44, 540, 494, LTRB);
    // Pane_Changed gives the canvas the focus after a selection, so it must be able to take it.
    Pane_->AllowFocus(true);
    Pane_->AllowTabs(true);
    Pane_->magnify = 1.0;
    Pane_->selectedPageIndex = 0;
    // -1 means that no element is selected, while the page index above starts at the first page.
    Pane_->selectedElementIndex = -1;
    Pane_->isEdit = false;
    Pane_->gridSpacing = 0;
    Pane_->showCoordinates = false;
    // The Command key is read as the wheel turns and passed on with the two deltas; the result of
    // Pane_MouseWheel goes back as the event's answer.
    Pane_->MouseWheel.AddHandler([this](DesktopCanvas&, int, int, int deltaX, int deltaY) {
        return Pane_MouseWheel(deltaX, deltaY, Keyboard::CommandKey());
    });

    // The bars lie over the canvas along its right and bottom edges.
    ScrollbarTB_ = placed<DesktopScrollbar>(*this, QStringLiteral("ScrollbarTB"), 725, 44, 15, 494, TRB);
    // The outer edges meet those of the canvas: 523 + 15 = 538 at the bottom and, for the upright
    // bar, 725 + 15 = 740 at the right. The locks keep both bars on these edges when the canvas
    // grows.
    ScrollbarLR_ = placed<DesktopScrollbar>(*this, QStringLiteral("ScrollbarLR"), 200, 523, 528, 15, LRB);
    for (auto const& bar : {ScrollbarTB_, ScrollbarLR_}) {
        // With both ends of the range at 0 there is nothing to scroll until a larger maximum is
        // set. The value handlers are attached after the loop, so this setup is not reported as
        // scrolling.
        bar->MinimumValue(0);
        bar->MaximumValue(0);
        bar->Value(0);
        bar->LineStep(1);
        bar->PageStep(20);
        bar->AllowLiveScrolling(true);
    }
    ScrollbarTB_->ValueChanged.AddHandler([this](DesktopScrollbar&) { ScrollbarTB_ValueChanged(); });
    ScrollbarLR_->ValueChanged.AddHandler([this](DesktopScrollbar&) { ScrollbarLR_ValueChanged(); });

    // Never on screen: the canvas draws Slider elements through them.
    SliderH_ = placed<DesktopSlider>(*this, QStringLiteral("SliderH"), 752, -106, 200, 23, LT);
    // Ends at -71 + 48 = -23, left of the window, as the other slider ends at -106 + 23 = -83,
    // above it. Being locked to the top left, neither comes into view when the window is resized.
    SliderV_ = placed<DesktopSlider>(*this, QStringLiteral("SliderV"), -71, 69, 48, 200, LT);
    for (auto const& slider : {SliderH_, SliderV_}) {
        slider->MinimumValue(0);
        slider->MaximumValue(100);
        slider->Value(0);
        slider->LineStep(1);
        slider->PageStep(20);
    }

    // Fills the strip below the page list and the canvas, from 8 to 740, and stretches with the
    // window's width while keeping to its lower edge.
    fldInfo_ = placed<DesktopLabel>(*this, QStringLiteral("fldInfo"), 8, 538, 732, 20, LRB);
    fldInfo_->TextColor(Color::RGB(0, 0, 0));
    fldInfo_->Text(QStringLiteral("Untitled"));
    fldInfo_->FontSize(10);
    // Has to come last, when the list, the colour picker and the canvas all exist.
    Init_Inspector();
}
