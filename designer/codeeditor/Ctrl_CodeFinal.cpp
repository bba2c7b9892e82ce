// The editor control's construction, opening, layout, wheel and drop.
#include "designer/codeeditor/Ctrl_CodeFinal.h"

#include "designer/codeeditor/RecoveryFileWriter.h"

#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopRectangle.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DragItem.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <algorithm>

namespace {

// Builds the editor control, opens it, and keeps its drawing in step with resizing, the wheel and
// dropped text. The constructor creates the children and wires their events to handler methods,
// but leaves the timer and the off-screen view for later. open() then reads the settings, arranges
// the children for one or several files, creates the view and restores documents when there is a
// TempFolder. After that, a changed size or text ends in drawText, which is called only once the
// state it should show is in place.
QString const CodeFontName = QStringLiteral("Courier");
constexpr double CodeFontSize = 14;

// Creates a child, names and places it, and adds it to the parent only when its bounds and locks
// are complete. The lock flags come in the order left, top, right, bottom, and the position is
// relative to the parent.
template <class C>
std::shared_ptr<C> placedChild(ravik::ControlParent& parent, QString const& name, int left, int top, int width, int height,
                         bool lockLeft, bool lockTop, bool lockRight, bool lockBottom)
{
    auto control = std::make_shared<C>();
    control->Name(name);
    control->SetBounds(left, top, width, height);
    control->LockLeft(lockLeft);
    control->LockTop(lockTop);
    control->LockRight(lockRight);
    control->LockBottom(lockBottom);
    parent.AddControl(control);
    return control;
}

void setUpScrollbar(ravik::DesktopScrollbar& bar)
{
    // The range starts at 0 to 0, which Event_MouseWheel takes to mean that there is nothing to
    // scroll.
    bar.MinimumValue(0);
    bar.MaximumValue(0);
    bar.Value(0);
    bar.LineStep(1);
    bar.PageStep(20);
    bar.AllowLiveScrolling(true);
}

// A new off-screen view of that size, drawing in the code font.
std::shared_ptr<ravik::Picture> newView(int width, int height)
{
    // A canvas squeezed to a negative size yields a picture of size 0 instead of a negative one.
    auto picture = std::make_shared<ravik::Picture>(std::max(0, width), std::max(0, height));
    picture->Graphics().FontName(CodeFontName);
    picture->Graphics().FontSize(CodeFontSize);
    return picture;
}

} // namespace

Ctrl_CodeFinal::Ctrl_CodeFinal()
    : DesktopContainer(DesignWidth, DesignHeight)
{
    createChildren();
    declareEvent(QStringLiteral("Data_Store"), Data_Store);
    declareEvent(QStringLiteral("Data_Close"), Data_Close);
    declareEvent(QStringLiteral("Data_Reload"), Data_Reload);
    declareEvent(QStringLiteral("Data_Build"), Data_Build);
    declareEvent(QStringLiteral("Data_New"), Data_New);
    declareEvent(QStringLiteral("Data_Open"), Data_Open);
    declareEvent(QStringLiteral("Opening"), Opening);
    declareEvent(QStringLiteral("ConstructContextualMenu"), ConstructContextualMenu);
    declareEvent(QStringLiteral("ContextualMenuItemSelected"), ContextualMenuItemSelected);
    declareEvent(QStringLiteral("Data_Closing"), Data_Closing);
}

// Both steps belong in the destructor's body, while the members still exist. The focus handler
// holds a bare pointer to this control, so it has to be gone before the list is. The writer is
// null when the control was opened without a TempFolder or never opened.
Ctrl_CodeFinal::~Ctrl_CodeFinal()
{
    // The list may lose the focus while the control goes.
    lbAutoComp_->FocusLost.RemoveHandler();
    // The recovery files hold the last state of every document.
    if (recoveryWriter_)
        recoveryWriter_->finish();
}

void Ctrl_CodeFinal::createChildren()
{
    editorTimer_.Period(500);
    editorTimer_.RunMode(ravik::Timer::RunModes::Multiple);
    // The handlers here capture this without owning it, so they may run only while the control
    // lives. The timer has its handler now but is not enabled until Event_Opening.
    editorTimer_.Action.AddHandler([this](ravik::Timer&) { EditorTimer_Action(); });

    // The control takes the focus itself; the canvas takes none.
    AllowFocus(true);
    cnvText_ = placedChild<ravik::DesktopCanvas>(*this, QStringLiteral("CnvText"), 0, 20, 1339, 929, true, true, true, true);
    cnvText_->MouseUp.AddHandler([this](ravik::DesktopCanvas&, int x, int y) { CnvText_MouseUp(x, y); });
    cnvText_->MouseDown.AddHandler([this](ravik::DesktopCanvas&, int x, int y) { return CnvText_MouseDown(x, y); });
    cnvText_->MouseDrag.AddHandler([this](ravik::DesktopCanvas&, int x, int y) { CnvText_MouseDrag(x, y); });
    cnvText_->DoublePressed.AddHandler([this](ravik::DesktopCanvas&, int x, int y) { CnvText_DoublePressed(x, y); });

    // The completion box lies over the text; its list sits inside it.
    rectAutoComp_ =
        placedChild<ravik::DesktopRectangle>(*this, QStringLiteral("RectAutoComp"), 299, 348, 300, 160, true, true, false, false);
    rectAutoComp_->Visible(false);
    rectAutoComp_->BorderThickness(1);
    rectAutoComp_->BorderColor(ravik::Color(0xFF000000));
    rectAutoComp_->CornerSize(20);
    rectAutoComp_->FillColor(ravik::Color(0xFFFFFF));
    // The list's place is given relative to the box: 310 - 299 puts it 11 to the right of the
    // box's left edge, and 357 - 348 puts it 9 below its top.
    lbAutoComp_ = placedChild<ravik::DesktopListBox>(*rectAutoComp_, QStringLiteral("LbAutoComp"), 310 - 299, 357 - 348, 276,
                                              141, true, true, false, false);
    lbAutoComp_->ColumnCount(1);
    lbAutoComp_->HasHeader(false);
    lbAutoComp_->FontName(CodeFontName);
    lbAutoComp_->FontSize(CodeFontSize);
    lbAutoComp_->DefaultRowHeight(15);
    lbAutoComp_->HasBorder(false);
    lbAutoComp_->SelectionType(ravik::DesktopListBox::SelectionTypes::Single);
    lbAutoComp_->PaintCellBackground.AddHandler(
        [this](ravik::DesktopListBox&, ravik::Graphics& g, int row, int column) {
            return LbAutoComp_PaintCellBackground(g, row, column);
        });
    lbAutoComp_->KeyDown.AddHandler([this](ravik::DesktopListBox&, QString key) { return LbAutoComp_KeyDown(key); });
    lbAutoComp_->FocusLost.AddHandler([this](ravik::DesktopListBox&) { LbAutoComp_FocusLost(); });
    lbAutoComp_->DoublePressed.AddHandler([this](ravik::DesktopListBox&, int) { LbAutoComp_DoublePressed(); });

    // Locked at the right but not the left, the bar keeps its width and follows the right edge.
    // The horizontal bar does the same at the bottom edge.
    scrY_ = placedChild<ravik::DesktopScrollbar>(*this, QStringLiteral("ScrY"), 1337, 24, 15, 929, false, true, true, true);
    setUpScrollbar(*scrY_);
    scrY_->ValueChanged.AddHandler([this](ravik::DesktopScrollbar&) { ScrY_ValueChanged(); });
    scrX_ = placedChild<ravik::DesktopScrollbar>(*this, QStringLiteral("ScrX"), 0, 951, 1339, 15, true, false, true, true);
    setUpScrollbar(*scrX_);
    scrX_->ValueChanged.AddHandler([this](ravik::DesktopScrollbar&) { ScrX_ValueChanged(); });

    butPrev_ = placedChild<ravik::DesktopButton>(*this, QStringLiteral("ButPrev"), 10, 0, 33, 20, true, true, false, false);
    butPrev_->Caption(QStringLiteral("<"));
    butNext_ = placedChild<ravik::DesktopButton>(*this, QStringLiteral("ButNext"), 43, 0, 33, 20, true, true, false, false);
    butNext_->Caption(QStringLiteral(">"));
    butPrev_->Pressed.AddHandler([this](ravik::DesktopButton&) { ButPrev_Pressed(); });
    butNext_->Pressed.AddHandler([this](ravik::DesktopButton&) { ButNext_Pressed(); });
    // Both buttons stay hidden unless Event_Opening finds MultiFile set.
    for (auto const& button : {butPrev_, butNext_}) {
        button->Visible(false);
        button->Enabled(false);
    }

    cnvNavigator_ =
        placedChild<ravik::DesktopCanvas>(*this, QStringLiteral("CnvNavigator"), 0, 0, 1352, 24, true, true, true, false);
    cnvNavigator_->Paint.AddHandler([this](ravik::DesktopCanvas&, ravik::Graphics& g) { CnvNavigator_Paint(g); });
    cnvNavigator_->MouseDown.AddHandler([this](ravik::DesktopCanvas&, int x, int y) { return CnvNavigator_MouseDown(x, y); });

    lbErrors_ = placedChild<ravik::DesktopListBox>(*this, QStringLiteral("LBErrors"), 0, 766, 1352, 200, true, false, true, true);
    lbErrors_->ColumnCount(2);
    lbErrors_->HasHeader(true);
    // The line number gets 5% of the width and the message takes the rest.
    lbErrors_->ColumnWidths(QStringLiteral("5%,*"));
    lbErrors_->HeaderAt(0, QStringLiteral("Line"));
    lbErrors_->HeaderAt(1, QStringLiteral("Error"));
    lbErrors_->SelectionType(ravik::DesktopListBox::SelectionTypes::Single);
    lbErrors_->Visible(false);
    lbErrors_->Enabled(false);
    lbErrors_->SelectionChanged.AddHandler([this](ravik::DesktopListBox&) { LBErrors_SelectionChanged(); });

    KeyDown.AddHandler([this](QString const& key) { return Event_KeyDown(key); });
    // The class has events of its own with these two names, which hide the inherited ones. The
    // qualified names attach the handlers to the base class's events.
    DesktopContainer::ConstructContextualMenu.AddHandler(
        [this](ravik::DesktopMenuItem& base, int x, int y) { return Event_ConstructContextualMenu(base, x, y); });
    DesktopContainer::ContextualMenuItemSelected.AddHandler(
        [this](ravik::DesktopMenuItem& item) { return Event_ContextualMenuItemSelected(item); });
    MouseWheel.AddHandler([this](int x, int y, int dx, int dy) { return Event_MouseWheel(x, y, dx, dy); });
    DropObject.AddHandler([this](ravik::DragItem& item, ravik::DragItem::Types, int, int) { Event_DropObject(item); });
}

void Ctrl_CodeFinal::open()
{
    openControls();
    Event_Opening();
}

// Order matters here. The host's handlers run before MultiFile, TempFolder, TabulatorLength and
// CompleteBoxColor are read, so changes they make to these still count. The view is made only
// after the canvas has its final bounds, because it copies the canvas's size.
void Ctrl_CodeFinal::Event_Opening()
{
    // The host's opening code runs first.
    Opening.Raise();
    AcceptTextDrop();
    rectAutoComp_->FillColor(CompleteBoxColor);
    // Keys typed into the text reach the control, Tab among them.
    AllowTabs(true);
    lbAutoComp_->AllowFocusRing(false);
    if (MultiFile) {
        butPrev_->Visible(true);
        butNext_->Visible(true);
        navHelper = std::make_shared<ravik::Dictionary>();
        cnvNavigator_->Visible(true);
        // A dictionary that is already there is kept, while navHelper is made anew.
        if (!multiDictionary)
            multiDictionary = std::make_shared<ravik::Dictionary>();
        Refresh();
    } else {
        // The text canvas takes the tab bar's place.
        cnvText_->SetBounds(cnvText_->Left(), 0, cnvText_->Width(), Height() - scrX_->Height());
        // The canvas moves to the top and takes the whole height except for the horizontal bar.
        cnvNavigator_->Enabled(false);
        cnvNavigator_->Visible(false);
    }
    // This follows both branches because the second one moves the canvas. The canvas's width
    // serves as the bar's left edge, which fits a canvas that starts at 0.
    scrY_->SetBounds(cnvText_->Width(), cnvText_->Top(), scrY_->Width(), cnvText_->Height());

    imgNext = newView(cnvText_->Width(), cnvText_->Height());
    // The width of one "x" can stand for every character because the code font is fixed-width. It
    // is measured on the new view, which already has that font set, and any fraction is dropped.
    charWidth = std::int64_t(imgNext->Graphics().TextWidth(QStringLiteral("x")));
    // With a TabulatorLength of 4, four spaces are appended.
    for (std::int64_t i = 1; i <= TabulatorLength; ++i)
        tabHelper += QLatin1Char(' ');
    editorTimer_.Enabled(true);
    if (TempFolder) {
        // The writer exists before the documents are restored. Without a TempFolder neither step
        // happens and recoveryWriter_ stays null.
        recoveryWriter_ = std::make_shared<RecoveryFileWriter>();
        restoreDocuments();
    }
    cnvNavigator_->Refresh();
}

void Ctrl_CodeFinal::sizeChanged(QSize oldSize)
{
    // The base class handles the new size before Cmd_Resizing reads the canvas's width and height.
    DesktopContainer::sizeChanged(oldSize);
    Event_Resizing();
}

void Ctrl_CodeFinal::Event_Resizing()
{
    Cmd_Resizing();
}

void Ctrl_CodeFinal::Cmd_Resizing()
{
    int const width = cnvText_->Width();
    int const height = cnvText_->Height();
    // A canvas with no area keeps the previous view and layouts, and nothing is drawn until a
    // later resize gives it one.
    if (width <= 0 || height <= 0)
        return;
    imgNext = newView(width, height);
    // The layouts are dropped before drawing, so the new view is not drawn from those kept for the
    // old size.
    layouts_.clear();
    drawText(-1);
    if (MultiFile)
        cnvNavigator_->Refresh();
}

bool Ctrl_CodeFinal::Event_MouseWheel(int, int, int, int deltaY)
{
    int const maximum = scrY_->MaximumValue();
    // False reports the wheel as unused when there is nothing to scroll or no vertical movement.
    // At either end of the range the result is still true, although the value stays the same.
    if (maximum == 0 || deltaY == 0)
        return false;
    // The value stays within the bar's range: from 2, a delta of -5 gives 0, and from 95 with a
    // maximum of 98, a delta of 5 gives 98.
    scrY_->Value(std::clamp(scrY_->Value() + deltaY, 0, maximum));
    drawText(-1);
    return true;
}

void Ctrl_CodeFinal::Event_DropObject(ravik::DragItem& item)
{
    // A drop without an open document, or one that carries no text, changes nothing and does not
    // take the focus.
    if (!currentEdit || !item.TextAvailable())
        return;
    SetFocus();
    currentEdit->insertText(item.Text());
    textChanged();
    // The snapshot is recorded after the insertion, so that the history includes the dropped text,
    // and drawing comes last to show the finished state.
    recordSnapshot(-1);
    drawText(-1);
}
