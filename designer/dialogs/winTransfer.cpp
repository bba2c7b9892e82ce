#include "designer/dialogs/winTransfer.h"

#include "designer/dialogs/WindowSettings.h"

#include <algorithm>
#include <utility>

using namespace ravik;

winTransfer::winTransfer()
{
    WindowSettings{QStringLiteral("Transfer"), Types::Document, 488, 150, 300, 150, false, false, Locations::MainScreen}
        .applyTo(*this);
    MenuBarVisible(false);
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
    fldCount_ = NewControl<DesktopLabel>(QStringLiteral("fldCount"), 20, 84, 448, 20);
    fldCount_->TextAlignment(DesktopLabel::TextAlignments::Left);
    btnCancel_ = NewControl<DesktopButton>(QStringLiteral("btnCancel"), 368, 114, 100, 24);
    btnCancel_->Caption(QStringLiteral("Cancel"));
    btnCancel_->Cancel(true);
    btnCancel_->Enabled(false);
    btnCancel_->Pressed.AddHandler([this](DesktopButton&) {
        stopTransfer();
        Close();
    });
    Closing.AddHandler([this] { stopTransfer(); });
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

std::shared_ptr<winTransfer> winTransfer::Instance()
{
    return DesktopWindow::Implicit<winTransfer>();
}

std::shared_ptr<winTransfer> winTransfer::Opened()
{
    for (auto const& window : DesktopWindow::Windows()) {
        if (auto transfer = std::dynamic_pointer_cast<winTransfer>(window); transfer && !transfer->IsClosed())
            return transfer;
    }
    return nullptr;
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
    showCount();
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
    // The count changes with every chunk; a label given new text repaints
    // at the next pass of the loop, so it takes the text with the window's
    // paced refresh. The label and the bar repaint themselves; the rest of
    // the window has not changed.
    if (refreshes_.Hold()) {
        countHeld_ = true;
        return;
    }
    showCount();
}

void winTransfer::TwoReset()
{
    bar2_->Value(0);
    bar2_->MaximumValue(0);
    bar2_->Visible(false);
    showCount();
}

std::shared_ptr<ravik::DesktopLabel> const& winTransfer::fldCount()
{
    if (countHeld_)
        showCount();
    return fldCount_;
}

void winTransfer::showCount()
{
    countHeld_ = false;
    if (!bar2_->Visible()) {
        fldCount_->Text(QString());
        return;
    }
    auto const done = std::int64_t(bar2_->Value());
    std::int64_t const whole = bar2_->MaximumValue();
    if (whole <= 0) {
        fldCount_->Text(QStringLiteral("%1 bytes").arg(done));
        return;
    }
    std::int64_t const percent = std::clamp<std::int64_t>(done * 100 / whole, 0, 100);
    fldCount_->Text(QStringLiteral("%1 of %2 bytes (%3 %)").arg(done).arg(whole).arg(percent));
}

bool winTransfer::_FileClose_Action()
{
    Close();
    return false;
}

void winTransfer::Cancellable(std::function<void()> stop)
{
    stop_ = std::move(stop);
    btnCancel_->Enabled(bool(stop_));
}

void winTransfer::Finish()
{
    Cancellable({});
    Close();
}

void winTransfer::stopTransfer()
{
    // Taken first: the feature's stop may close this window, which comes
    // back here.
    std::function<void()> const stop = std::exchange(stop_, {});
    btnCancel_->Enabled(false);
    if (stop)
        stop();
}
