#include "designer/dialogs/winAbout.h"

#include "designer/dialogs/WindowSettings.h"

#include "designer/app/FirmwareVersion.h"
#include "designer/core/Globals_lib.h"
#include "ravik/core/DateTime.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Keyboard.h"
#include "ravik/ui/Picture.h"

#include <QtGlobal>

using namespace ravik;

namespace {

Color const Blue = Color::RGB(0, 0, 255);
Color const Black = Color::RGB(0, 0, 0);
Color const White = Color::RGB(255, 255, 255);

} // namespace

winAbout::winAbout()
{
    WindowSettings{QStringLiteral("About Quorvel©"), Types::Document, 300, 189, 300, 150, false, false, Locations::MainScreen}.applyTo(*this);
    HasBackgroundColor(true);
    BackgroundColor(White);
    CreateControls();
    MouseDown.AddHandler([this](int x, int y) { return Event_MouseDown(x, y); });
    MouseWheel.AddHandler([this](int x, int y, int dx, int dy) { return Event_MouseWheel(x, y, dx, dy); });
    AddMenuHandlers();
}

void winAbout::CreateControls()
{
    timer1_.RunMode(Timer::RunModes::Multiple);
    timer1_.Period(1000);
    timer1_.Enabled(true);
    timer1_.Action.AddHandler([this](Timer& t) { Timer1_Action(t); });

    fldCredits_ = NewControl<DesktopCanvas>(QStringLiteral("fldCredits"), 0, 85, 300, 104);
    fldCredits_->LockLeft(true);
    fldCredits_->LockTop(true);
    fldCredits_->LockRight(true);
    fldCredits_->LockBottom(true);
    fldCredits_->Paint.AddHandler([this](DesktopCanvas& c, Graphics& g) { fldCredits_Paint(c, g); });
}

void winAbout::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

bool winAbout::_FileClose_Action()
{
    Close();
    return false;
}

void winAbout::Init()
{
    rowStart = 30;
    rowEnd = -800;
    rowCount = 30;
    osVersion_ = Globals::Check_OSVersion();

    auto backdrop = std::make_shared<Picture>(Width(), Height());
    if (Globals_lib::progIcon) {
        Picture const& logo = *Globals_lib::progIcon;
        backdrop->Graphics().DrawPicture(logo, (Width() - logo.Width()) / 2.0, 0);
    }
    Backdrop(backdrop);

    timer1_.RunMode(Timer::RunModes::Multiple);
    timer1_.Period(1500);
}

void winAbout::Timer1_Action(Timer&)
{
    if (rowCount < rowEnd) {
        rowCount = rowStart;
        timer1_.RunMode(Timer::RunModes::Off);
    }
    timer1_.Period(50);
    fldCredits_->Refresh();
}

void winAbout::fldCredits_Paint(DesktopCanvas&, Graphics& g)
{
    Do_Credits(g);
}

void winAbout::Do_Credits(Graphics& g)
{
    rowCount -= 1;
    int const year = DateTime::Now().Year();

    Picture credits(fldCredits_->Width(), fldCredits_->Height());
    Graphics& pg = credits.Graphics();
    pg.DrawingColor(White);
    pg.FillRectangle(0, 0, credits.Width(), credits.Height());
    pg.DrawingColor(Black);

    leftOff = 10;
    lineOff = 20;
    topOff = rowCount + 10;

    QString const framework = QStringLiteral("(Ravik on Qt %1)").arg(QString::fromLatin1(qVersion()));
    Draw_Text(QStringLiteral("Designer V") + Globals_lib::progVersion + QLatin1Char(' ') + framework, credits, 0);
    topOff += lineOff;
    Draw_Text(QStringLiteral("Kelvra V") + osVersion_, credits, 0);
    topOff += 2 * lineOff;
    Draw_Text(QStringLiteral("© 2019-%1 Quorvel Systems, all rights reserved").arg(year), credits, 1);
    topOff += 3 * lineOff;
    Draw_Text(QStringLiteral("Developed by"), credits, 1);
    topOff += lineOff;
    Draw_Text(QStringLiteral("Concept & Design"), credits, 0);
    Draw_Text(QStringLiteral("Mara Lindqvist"), credits, 2);
    Draw_Text(QStringLiteral("Operating System Kelvra"), credits, 0);
    Draw_Text(QStringLiteral("Tomas Ekberg"), credits, 2);
    Draw_Text(QStringLiteral("Ines Faro"), credits, 2);
    Draw_Text(QStringLiteral("Quorvel Designer"), credits, 0);
    Draw_Text(QStringLiteral("Jonas Weller"), credits, 2);
    Draw_Text(QStringLiteral("Aiko Tanabe"), credits, 2);
    Draw_Text(QStringLiteral("Cloud & Web Services"), credits, 0);
    Draw_Text(QStringLiteral("Pavel Horak"), credits, 2);
    Draw_Text(QStringLiteral("Lea Brunner"), credits, 2);
    Draw_Text(QStringLiteral("Graphic Design"), credits, 0);
    Draw_Text(QStringLiteral("Nina Castell"), credits, 2);
    Draw_Text(QStringLiteral("Marketing & Social Media"), credits, 0);
    Draw_Text(QStringLiteral("Oskar Vidal"), credits, 2);
    Draw_Text(QStringLiteral("Selin Aydin"), credits, 2);

    topOff += 2 * lineOff;
    pg.DrawingColor(Blue);
    pg.DrawText(QStringLiteral("Special thanks to"), double(leftOff), double(topOff));
    pg.DrawingColor(Black);

    Draw_Text(QStringLiteral("The Kelvra community"), credits, 2);
    Draw_Text(QStringLiteral("Early testers"), credits, 2);
    Draw_Text(QStringLiteral("Open source contributors"), credits, 2);
    Draw_Text(QStringLiteral("Our families"), credits, 2);

    pg.DrawingColor(Blue);
    topOff += 2 * lineOff;
    Draw_Text(QStringLiteral("Quorvel and Kelvra are trademarks of Quorvel Systems"), credits, 1);

    g.DrawPicture(credits, 0, 0);
}

void winAbout::Draw_Text(QString const& text, Picture& picture, int kind)
{
    Graphics& g = picture.Graphics();
    topOff += lineOff;
    std::int64_t const textWidth = std::int64_t(g.TextWidth(text));
    std::int64_t const width = picture.Width();
    std::int64_t x = 0;
    switch (kind) {
    case 0:
        x = leftOff;
        g.DrawingColor(Blue);
        break;
    case 1:
        x = (width - textWidth) / 2;
        break;
    case 2:
        x = width - textWidth - leftOff;
        break;
    default:
        break;
    }
    g.DrawText(text, double(x), double(topOff));
    g.DrawingColor(Black);
}

bool winAbout::Event_MouseDown(int, int)
{
    timer1_.RunMode(Timer::RunModes::Multiple);
    return false;
}

bool winAbout::Event_MouseWheel(int, int, int, int deltaY)
{
    if (!Keyboard::CommandKey())
        return false;
    rowCount += deltaY;
    if (rowCount < rowEnd)
        rowCount = rowStart;
    if (rowCount > rowStart)
        rowCount = rowStart;
    return false;
}
