#include "designer/panes/Ctrl_WS2812.h"

#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Function_Lib.h"
#include "designer/core/Globals.h"
#include "designer/core/ScriptText.h"
#include "designer/prefs/CPrefs.h"
#include "designer/ui/DesktopColorPickerTag.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Array.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"


#include <algorithm>
#include <cmath>

namespace {

Ctrl_Master::PaneLayout stripLayout()
{
    Ctrl_Master::PaneLayout layout;
    layout.width = Ctrl_WS2812::PaneWidth;
    layout.listWidth = 0;
    layout.buttonLeft = 122;
    layout.iconLeft = 137;
    return layout;
}

// Element n of a component array as 0 to 255; 0 past its end and for
// anything that is no number.
int stripComponent(std::shared_ptr<ravik::Array> const& array, int n)
{
    if (!array || n >= array->Count())
        return 0;
    ravik::Variant const& element = array->At(n);
    if (!element.IsNumeric())
        return 0;
    double const value = element.DoubleValue();
    if (!(value > 0))
        return 0;
    return int(std::min(value, 255.0));
}

} // namespace

Ctrl_WS2812::Ctrl_WS2812()
    : Ctrl_Master(stripLayout())
{
    int const frameTop = GroupBox1()->Top();
    pane_ = GroupBox1()->NewControl<ravik::DesktopCanvas>(QStringLiteral("pane"), 10, 36 - frameTop, 106, 106);
    pane_->LockLeft(true);
    pane_->LockTop(false);
    pane_->LockRight(true);
    pane_->LockBottom(true);
    pane_->Paint.AddHandler([this](ravik::DesktopCanvas&, ravik::Graphics& g) { pane_Paint(g); });
    pane_->MouseDown.AddHandler([this](ravik::DesktopCanvas&, int x, int y) { return pane_MouseDown(x, y); });

    fldCenterLed_ = GroupBox1()->NewControl<ravik::DesktopTextField>(QStringLiteral("fldCenterLed"), 123, 62 - frameTop, 30, 22);
    fldCenterLed_->LockLeft(false);
    fldCenterLed_->LockTop(false);
    fldCenterLed_->LockRight(true);
    fldCenterLed_->LockBottom(true);
    fldCenterLed_->HasBorder(true);
    fldCenterLed_->TextAlignment(ravik::DesktopTextField::TextAlignments::Right);
    fldCenterLed_->Tooltip(QStringLiteral("The LED in the centre of the ring (empty: none)"));
    fldCenterLed_->Visible(false);
    fldCenterLed_->FocusLost.AddHandler([this](ravik::DesktopTextField&) { fldCenterLed_FocusLost(); });

    ColorPicker1_ = std::make_shared<DesktopColorPickerTag>();
    ColorPicker1_->ColorSelected.AddHandler(
        [this](ravik::DesktopColorPicker&, ravik::Color colour) { ColorPicker1_ColorSelected(colour); });
}

std::shared_ptr<CtrlControl> Ctrl_WS2812::Get_NewControl()
{
    return std::make_shared<Ctrl_WS2812>();
}

void Ctrl_WS2812::Event_Opening()
{
    if (Globals::Prefs)
        fldCenterLed_->Text(Globals::Prefs->GetString(CenterLedPreference, QString()));
    takeCenterLed();
    Init();
    pane_->Refresh();
}

bool Ctrl_WS2812::circular() const
{
    return ravik::same(styleType, CircularStyle);
}

void Ctrl_WS2812::MenuFunctions_Show()
{
    auto menu = std::make_shared<ravik::DesktopMenuItem>();
    menu->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Read")));
    menu->AddMenu(std::make_shared<ravik::DesktopMenuItem>(ravik::DesktopMenuItem::TextSeparator));
    gridItem_ = std::make_shared<ravik::DesktopMenuItem>(GridStyle);
    circularItem_ = std::make_shared<ravik::DesktopMenuItem>(CircularStyle);
    gridItem_->HasCheckMark(!circular());
    circularItem_->HasCheckMark(circular());
    menu->AddMenu(gridItem_);
    menu->AddMenu(circularItem_);
    menu->AddMenu(std::make_shared<ravik::DesktopMenuItem>(ravik::DesktopMenuItem::TextSeparator));
    menu->AddMenu(CommandsEntry());
    btnFunctions()->Menu(menu);
}

bool Ctrl_WS2812::MenuFunctions_Own(ravik::DesktopMenuItem& item)
{
    // The layout entries by their identity: a driver command may carry the
    // same caption.
    if (&item != gridItem_.get() && &item != circularItem_.get())
        return Ctrl_Master::MenuFunctions_Own(item);
    styleType = &item == circularItem_.get() ? CircularStyle : GridStyle;
    fldCenterLed_->Visible(circular());
    MenuFunctions_Show();
    pane_->Refresh();
    return true;
}

void Ctrl_WS2812::takeCenterLed()
{
    bool number = false;
    double const value = fldCenterLed_->Text().trimmed().toDouble(&number);
    centerLed = number && std::isfinite(value) && std::abs(value) < 1e9 ? int(value) : -1;
}

void Ctrl_WS2812::fldCenterLed_FocusLost()
{
    takeCenterLed();
    if (Globals::Prefs)
        Globals::Prefs->SetString(CenterLedPreference, fldCenterLed_->Text());
    pane_->Refresh();
}

void Ctrl_WS2812::Event_Update(std::shared_ptr<ravik::Dictionary> const& values)
{
    ShowFocus();
    if (TakesKeyboard())
        pane_->SetFocus();
    if (values)
        Update_Colors(values);
    pane_->Refresh();
}

void Ctrl_WS2812::Update_Colors(std::shared_ptr<ravik::Dictionary> const& values)
{
    // The arrays are read where they are; an element past the end of a
    // shorter array counts as 0.
    auto component = [&values](char const* key) -> std::shared_ptr<ravik::Array> {
        if (!values)
            return nullptr;
        ravik::Variant const array = values->Lookup(ravik::Variant(QString::fromLatin1(key)), ravik::Variant());
        return array.IsArray() ? array.ArrayValue() : nullptr;
    };
    std::shared_ptr<ravik::Array> const red = component("red");
    std::shared_ptr<ravik::Array> const green = component("green");
    std::shared_ptr<ravik::Array> const blue = component("blue");
    ledCount = int(std::min<qsizetype>(blue ? blue->Count() : 0, MaxLeds));
    colors.clear();
    colors.reserve(std::size_t(ledCount));
    for (int n = 0; n < ledCount; ++n)
        colors.push_back(ravik::Color::RGB(stripComponent(red, n), stripComponent(green, n), stripComponent(blue, n)));
}

void Ctrl_WS2812::CalculateGrid(int width, int height)
{
    if (ledCount <= 0) {
        ledCount = 1;
        numRows = 1;
        numCols = 1;
    } else {
        double const root = std::sqrt(double(ledCount));
        numRows = int(std::floor(root));
        numCols = int(std::ceil(root));
        if (numRows * numCols < ledCount)
            numRows = numCols;
    }
    int const cellWidth = (width - (numCols - 1) * spacer) / numCols;
    int const cellHeight = (height - (numRows - 1) * spacer) / numRows;
    pixelSize = std::min(cellWidth, cellHeight);
}

void Ctrl_WS2812::DrawGrid(ravik::Graphics& g, int width, int height)
{
    try {
        CalculateGrid(width, height);
        if (width <= 0 || height <= 0 || pixelSize <= 0)
            return;
        // Squares on whole pixels: the canvas's painter fills them on its
        // fast path, as a plain painter would.
        int const pitch = pixelSize + spacer;
        ravik::Color const before = g.DrawingColor();
        for (int n = 0; n < ledCount; ++n) {
            g.DrawingColor(std::size_t(n) < colors.size() ? colors[std::size_t(n)] : ravik::Color::RGB(0, 0, 0));
            g.FillRectangle((n % numCols) * pitch, (n / numCols) * pitch, pixelSize, pixelSize);
        }
        g.DrawingColor(before);
    } catch (ravik::RuntimeException const& failure) {
        // A paint that fails ends with what it drew; nobody is told.
        Function_Lib::CheckError(failure, QStringLiteral("DrawGrid"));
    }
}

void Ctrl_WS2812::Draw_Leds(ravik::Graphics& g)
{
    try {
        if (circular())
            DrawCircular(g, pane_->Width(), pane_->Height());
        else
            DrawGrid(g, pane_->Width(), pane_->Height());
    } catch (ravik::RuntimeException const& failure) {
        Function_Lib::CheckError(failure, fldName()->Text() + QStringLiteral(".Draw_Leds"));
    }
}

void Ctrl_WS2812::pane_Paint(ravik::Graphics& g)
{
    Draw_Leds(g);
}

int Ctrl_WS2812::LedAt(int x, int y) const
{
    // A canvas too small for its squares still maps clicks.
    int const pitch = std::max(1, pixelSize + spacer);
    if (x < 0 || y < 0)
        return -1;
    int const c = x / pitch;
    int const r = y / pitch;
    if (c >= numCols || r >= numRows)
        return -1;
    int const n = r * numCols + c;
    // The empty cells of the last row belong to no LED.
    return n < ledCount ? n : -1;
}

bool Ctrl_WS2812::pane_MouseDown(int x, int y)
{
    if (circular())
        ClickCircular(x, y);
    else
        ClickGrid(x, y);
    return false;
}

void Ctrl_WS2812::ClickGrid(int x, int y)
{
    pickColour(LedAt(x, y));
}

void Ctrl_WS2812::pickColour(int led)
{
    if (led < 0)
        return;
    ravik::Color const preset = std::size_t(led) < colors.size() ? colors[std::size_t(led)] : ravik::Color::RGB(0, 0, 0);
    ColorPicker1_->tag = ravik::Variant(std::int64_t(led));
    ColorPicker1_->Show(preset, QStringLiteral("Select a color for led ") + QString::number(led), 0, 0, 230, 415);
}

void Ctrl_WS2812::ColorPicker1_ColorSelected(ravik::Color colour)
{
    Cmd_ColorChange(int(ColorPicker1_->tag.Int64Value()), colour);
}

void Ctrl_WS2812::Cmd_ColorChange(int led, ravik::Color colour)
{
    if (Commands::IsLocalDevice(deviceName))
        return;
    // The driver's name becomes script text: only a plain name may.
    if (!ScriptText::IsIdentifier(driverName)) {
        ravik::MessageBox(QStringLiteral("The colour is not sent: \"%1\" is no valid driver name.").arg(driverName));
        return;
    }
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(deviceName, {});
    QString const script = QStringLiteral(":me.result = drv.") + driverName + QStringLiteral(".setLeds(")
                           + QString::number(colour.Red()) + QLatin1Char(',') + QString::number(colour.Green())
                           + QLatin1Char(',') + QString::number(colour.Blue()) + QStringLiteral(",1,")
                           + QString::number(led) + QLatin1Char(')');
    msg->Subscript(rvk::Variant("onReceive"), std::make_shared<RI20::Value>(rvk::Variant(script.toStdString())));
    auto cmd = std::make_shared<RI20::Value>();
    cmd->setText("SetLeds");
    msg->Subscript(rvk::Variant("cmd"), cmd);
    Globals::qvSys->SendMessage(msg, self());
}

void Ctrl_WS2812::MessageReceived(std::shared_ptr<RI20::Message> reply)
{
    try {
        std::shared_ptr<RI20::Value> const result =
            reply->Contains(rvk::Variant("result")) ? reply->Subscript(rvk::Variant("result")) : nullptr;
        std::shared_ptr<ravik::Dictionary> const values = ResultRows(result);
        if (IsCommand(*reply, "GetConfig")) {
            GetConfigArrived();
        } else if (IsCommand(*reply, "Read") || IsCommand(*reply, "update") || IsCommand(*reply, "clear")) {
            Update_Colors(values);
            pane_->Refresh();
        } else if (IsCommand(*reply, "SetLeds")) {
            Commands::Cmd_Read(deviceName, driverName, self());
        }
    } catch (ravik::RuntimeException const& failure) {
        ravik::MessageBox(Function_Lib::CheckError(failure, fldName()->Text() + QStringLiteral(".MessageReceived")));
    }
}
