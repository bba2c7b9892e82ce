/*
 * Puts the picture window together and routes its events. The constructor places the window,
 * creates the controls and then binds the menu commands, whose handlers pass the work on to the
 * reading and writing methods. The controls made here also hold data for those methods: the
 * destination fields, the name label and the size labels are read back when a picture is saved.
 * The canvas and slider handlers capture the window and pass the control on.
 */
#include "designer/viewers/winPicture.h"

#include "designer/dialogs/WindowSettings.h"
#include "designer/menus/MenuBars.h"
#include "ravik/core/Color.h"

using ravik::Color;

namespace {

QString const PictureFont = QStringLiteral("System");

} // namespace

winPicture::winPicture()
    : SecondaryWindow(WindowTitle)
{
    // The controls must exist before a menu command can run: methods such as savePicture use the
    // fields and the canvas without testing the pointers.
    Layout();
    CreateControls();
    AddMenuHandlers();
    Opening.AddHandler([this] { Event_Opening(); });
}

void winPicture::Layout()
{
    WindowSettings{WindowTitle, Types::Document, 642, 441, 400, 300, true, true, Locations::MainScreen}.applyTo(*this);
    MenuBar(MBPictures::Instance());
}

void winPicture::CreateControls()
{
    _CreateControls0();
}

// Leaves the edges unlocked; each caller locks the corner its label belongs to.
std::shared_ptr<ravik::DesktopLabel> winPicture::newLabel(QString const& name, int left, int top, int width,
                                                          int height, QString const& text)
{
    auto label = NewControl<ravik::DesktopLabel>(name, left, top, width, height);
    label->FontName(PictureFont);
    label->FontSize(10);
    label->TextColor(Color::RGB(0, 0, 0));
    label->Selectable(false);
    label->Text(text);
    return label;
}

void winPicture::_CreateControls0()
{
    // The top of 44 clears the two label rows above, the lower of which ends at 20 + 16 = 36.
    canvas1_ = NewControl<ravik::DesktopCanvas>(QStringLiteral("Canvas1"), 0, 44, 642, 358);
    lockAllEdges(*canvas1_);
    canvas1_->Opening.AddHandler([this] { Canvas1_Opening(*canvas1_); });
    canvas1_->DropObject.AddHandler([this](ravik::DesktopCanvas& canvas, ravik::DragItem& item, ravik::DragItem::Types action) {
        Canvas1_DropObject(canvas, item, action);
    });

    auto bottomLeft = [](ravik::DesktopUIControl& control) {
        control.LockLeft(true);
        control.LockBottom(true);
    };
    auto topLeft = [](ravik::DesktopUIControl& control) {
        control.LockLeft(true);
        control.LockTop(true);
    };
    auto topRight = [](ravik::DesktopUIControl& control) {
        control.LockTop(true);
        control.LockRight(true);
    };
    // Sets no text: a blank destination field counts as 0 in destinationValue, which the save
    // methods take as no size asked for.
    auto field = [&](QString const& name, int left, int top) {
        auto text = NewControl<ravik::DesktopTextField>(name, left, top, 40, 22);
        bottomLeft(*text);
        text->FontName(PictureFont);
        text->FontSize(10);
        text->TextColor(Color::RGB(0, 0, 0));
        text->BackgroundColor(Color::RGB(255, 255, 255));
        text->HasBorder(true);
        return text;
    };

    label1_ = newLabel(QStringLiteral("Label1"), 0, 411, 95, 20, QStringLiteral("Destination Width"));
    bottomLeft(*label1_);
    fldDestWidth_ = field(QStringLiteral("fldDestWidth"), 98, 411);
    label2_ = newLabel(QStringLiteral("Label2"), 143, 411, 48, 20, QStringLiteral("x Height"));
    bottomLeft(*label2_);
    fldDestHeight_ = field(QStringLiteral("fldDestHeight"), 194, 409);

    label3_ = newLabel(QStringLiteral("Label3"), 5, 0, 38, 16, QStringLiteral("Name"));
    topLeft(*label3_);
    fldName_ = newLabel(QStringLiteral("fldName"), 48, 0, 300, 16, QStringLiteral("Name"));
    topLeft(*fldName_);
    label4_ = newLabel(QStringLiteral("Label4"), 5, 20, 38, 16, QStringLiteral("Path"));
    topLeft(*label4_);
    fldPath_ = newLabel(QStringLiteral("fldPath"), 48, 20, 350, 16, QStringLiteral("Path"));
    topLeft(*fldPath_);

    label5_ = newLabel(QStringLiteral("Label5"), 554, 0, 38, 16, QStringLiteral("Width"));
    topRight(*label5_);
    // The "." stays until showRead writes a number. Write_RGB565 reads this label and fldHeight
    // back when no destination size is given, and leadingNumber turns "." into 0, so the save ends
    // with NoSizeMessage. Another starting text must not begin with a digit.
    fldWidth_ = newLabel(QStringLiteral("fldWidth"), 597, 0, 38, 16, QStringLiteral("."));
    topRight(*fldWidth_);
    label6_ = newLabel(QStringLiteral("Label6"), 554, 20, 38, 16, QStringLiteral("Height"));
    topRight(*label6_);
    fldHeight_ = newLabel(QStringLiteral("fldHeight"), 597, 20, 38, 16, QStringLiteral("."));
    topRight(*fldHeight_);
    label7_ = newLabel(QStringLiteral("Label7"), 461, 0, 38, 16, QStringLiteral("Type"));
    topRight(*label7_);
    fldFileType_ = newLabel(QStringLiteral("fldFileType"), 504, 0, 38, 16, QStringLiteral("."));
    topRight(*fldFileType_);
    for (auto const& value : {fldWidth_, fldHeight_, fldFileType_})
        value->TextAlignment(ravik::DesktopLabel::TextAlignments::Right);

    separator1_ = NewControl<ravik::DesktopSeparator>(QStringLiteral("Separator1"), 0, 395, 642, 20);
    separator1_->LockLeft(true);
    separator1_->LockRight(true);
    separator1_->LockBottom(true);

    slider1_ = NewControl<ravik::DesktopSlider>(QStringLiteral("Slider1"), 410, 409, 231, 30);
    bottomLeft(*slider1_);
    // A range for the time without a picture; Slider_SetRange replaces it with ZoomMinimum up to
    // the picture's longer side.
    slider1_->MinimumValue(0);
    slider1_->MaximumValue(100);
    slider1_->Value(0);
    slider1_->LineStep(1);
    slider1_->PageStep(20);
    slider1_->TickMarkStyle(ravik::DesktopSlider::TickMarkStyles::None);
    slider1_->AllowLiveScrolling(true);
    // Attached after the starting values are set, so those assignments run no zoom step.
    slider1_->ValueChanged.AddHandler([this](ravik::DesktopSlider& slider) { Slider1_ValueChanged(slider); });
}

void winPicture::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    AddMenuHandler(QStringLiteral("OpenImage"), [this] { return _OpenImage_Action(); });
    AddMenuHandler(QStringLiteral("OpenRGB565"), [this] { return _OpenRGB565_Action(); });
    AddMenuHandler(QStringLiteral("SaveAsJPEG"), [this] { return _SaveAsJPEG_Action(); });
    AddMenuHandler(QStringLiteral("SaveAsPNG"), [this] { return _SaveAsPNG_Action(); });
    AddMenuHandler(QStringLiteral("SaveAsRGB565"), [this] { return _SaveAsRGB565_Action(); });
}

// Looks the item up at each call instead of storing it, so the result follows the bar the window
// has now. A window without a bar gives nullptr, just as a missing item does.
std::shared_ptr<ravik::DesktopMenuItem> winPicture::menuItem(char const* name) const
{
    std::shared_ptr<ravik::DesktopMenuBar> const bar = MenuBar();
    return bar ? bar->FindItem(QLatin1String(name)) : nullptr;
}

bool winPicture::_FileClose_Action()
{
    Close();
    return true;
}

bool winPicture::_OpenImage_Action()
{
    // Passing no file makes Read_Image ask the user for one; a drop on the canvas calls the same
    // method with its file.
    Read_Image(nullptr);
    return true;
}

bool winPicture::_OpenRGB565_Action()
{
    Read_RGB565(nullptr);
    return true;
}

bool winPicture::_SaveAsJPEG_Action()
{
    // Write_JPG reports nothing back, so the true below says only that the command was taken: a
    // cancelled dialog or a failed write ends the same way.
    Write_JPG();
    return true;
}

bool winPicture::_SaveAsPNG_Action()
{
    Write_PNG();
    return true;
}

bool winPicture::_SaveAsRGB565_Action()
{
    Write_RGB565();
    return true;
}

bool winPicture::MessageError(std::shared_ptr<RI20::Message>)
{
    return false;
}

void winPicture::MessageReceived(std::shared_ptr<RI20::Message>) {}
