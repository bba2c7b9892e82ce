#include "designer/dialogs/winText.h"

#include "designer/core/FileHelpers.h"
#include "designer/core/FileTypes.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/WindowSettings.h"
#include "designer/menus/MenuBars.h"
#include "ravik/ui/Dialogs.h"

using namespace ravik;

winText::winText()
{
    WindowSettings{QStringLiteral("Untitled"), Types::Document, 476, 357, 300, 150, true, true, Locations::MainScreen}
        .applyTo(*this);
    MenuBar(MBText::Instance());

    fldText_ = NewControl<DesktopTextArea>(QStringLiteral("fldText"), 0, 40, 476, 317);
    fldText_->LockRight(true);
    fldText_->LockBottom(true);
    fldText_->FontName(QStringLiteral("Monaco"));
    fldText_->FontSize(10);
    fldText_->TextColor(Color::RGB(0, 0, 0));
    fldText_->BackgroundColor(Color::RGB(255, 255, 255));
    fldText_->HasBorder(true);
    fldText_->HasVerticalScrollbar(true);
    fldText_->HasHorizontalScrollbar(false);

    fldSearch_ = NewControl<DesktopTextField>(QStringLiteral("fldSearch"), 316, 10, 140, 22);
    fldSearch_->LockLeft(false);
    fldSearch_->LockRight(true);
    fldSearch_->TextChanged.AddHandler([this](DesktopTextField&) { fldSearch_TextChanged(); });

    Closing.AddHandler([this] { Globals_lib::dState = fldText_->Text(); });
    AddMenuHandler(QStringLiteral("FileOpen"), [this] {
        Cmd_OpenText();
        return true;
    });
    AddMenuHandler(QStringLiteral("FileSaveAs"), [this] {
        Cmd_SaveAs();
        return false;
    });
    // Claimed so that it reaches no other window; the text has no file of
    // its own to save to.
    AddMenuHandler(QStringLiteral("FileSave"), [] { return true; });
    AddMenuHandler(QStringLiteral("FileClose"), [this] {
        Close();
        return false;
    });
}

std::shared_ptr<winText> winText::Instance()
{
    return DesktopWindow::Implicit<winText>();
}

void winText::Init(QString const& title, QString const& text, QString const& kind)
{
    Title(title);
    fldText_->Text(text);
    fType = kind;
}

void winText::fldSearch_TextChanged()
{
    TextAreaSearch(*fldText_, fldSearch_->Text());
}

void winText::Cmd_OpenText()
{
    pFile = ShowOpenFileDialog(QString(QVFileTypes::text()) + QLatin1Char(';') + QString(QVFileTypes::json()));
    if (!pFile)
        return;
    fldText_->Text(Globals::Read_Text(pFile));
}

void winText::Cmd_SaveAs()
{
    Globals::Write_Text_SaveAsDLOG(QVFileTypes::json(), Title() + QLatin1Char('.') + fType, fldText_->Text(), false);
}
