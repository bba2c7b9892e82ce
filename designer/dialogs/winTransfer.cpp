#include "designer/dialogs/winTransfer.h"

#include "designer/dialogs/WindowSettings.h"

using namespace ravik;

winTransfer::winTransfer()
{
    WindowSettings{QStringLiteral("Transfer"), Types::Document, 488, 90, 300, 150, false, false, Locations::MainScreen}
        .applyTo(*this);
    fldMsg_ = NewControl<DesktopLabel>(QStringLiteral("fldMsg"), 20, 10, 448, 20);
    fldMsg_->Text(QStringLiteral("..."));
    fldMsg_->TextColor(Color::RGB(0, 0, 0));
    fldMsg_->TextAlignment(DesktopLabel::TextAlignments::Left);
    fldMsg_->Selectable(false);
    bar1_ = NewControl<DesktopProgressBar>(QStringLiteral("ProgressBar1"), 20, 37, 448, 20);
    bar2_ = NewControl<DesktopProgressBar>(QStringLiteral("ProgressBar2"), 20, 60, 448, 20);
    bar1_->UpdateInterval(UpdateInterval);
    bar2_->UpdateInterval(UpdateInterval);
    bar2_->Visible(false);
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

std::shared_ptr<winTransfer> winTransfer::Instance()
{
    return DesktopWindow::Implicit<winTransfer>();
}

void winTransfer::Init(QString const& title, QString const& message, std::int64_t max1, std::int64_t max2)
{
    Title(title);
    fldMsg_->Text(message);
    bar1_->Value(0);
    bar1_->MaximumValue(max1);
    if (max2 > 0) {
        bar2_->MaximumValue(max2);
        bar2_->Visible(true);
    } else {
        bar2_->Visible(false);
    }
}

void winTransfer::OneAdd(QString const& message)
{
    bar1_->Value(bar1_->Value() + 1);
    fldMsg_->Text(message);
    TwoReset();
    Refresh();
}

void winTransfer::TwoSet(std::int64_t value, std::int64_t max)
{
    bar2_->Value(double(value));
    if (max != 0)
        bar2_->MaximumValue(max);
    bar2_->Visible(true);
    if (!refreshes_.Hold())
        Refresh();
}

void winTransfer::TwoReset()
{
    bar2_->Value(0);
    bar2_->MaximumValue(0);
    bar2_->Visible(false);
}

bool winTransfer::_FileClose_Action()
{
    Close();
    return false;
}
