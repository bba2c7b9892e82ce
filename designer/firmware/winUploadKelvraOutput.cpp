// esptool's output while it runs, and the end of each kind of run.

#include "designer/core/UIHelpers.h"
#include "designer/firmware/EspToolOutput.h"
#include "designer/firmware/winUploadKelvra.h"
#include "designer/monitor/winLog.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/Dialogs.h"

using namespace ravik;
using EspToolOutput::LineEnd;

void winUploadKelvra::ESPTool_DataAvailable(Shell& sender)
{
    OutputPiece(sender.ReadAll());
}

void winUploadKelvra::OutputPiece(QString const& piece)
{
    if (data.size() < MaxRunOutput)
        data += piece.left(MaxRunOutput - data.size());
    DesktopWindow::Implicit<winLog>()->Add_AppLog(piece);
    if (!same(command, QStringLiteral("Upload")))
        return;
    if (data.indexOf(EspToolOutput::ScriptFailure, 0, Qt::CaseInsensitive) > 0) {
        MessageBox(QStringLiteral("Problem opening the serial port. Check log for more information."));
        return;
    }
    if (data.indexOf(EspToolOutput::ErasingText, 0, Qt::CaseInsensitive) > 0) {
        ProgressBar1_->Indeterminate(true);
        lblFeatures_->Text(QStringLiteral("Erasing flash (this may take a while).."));
        return;
    }
    // Connection and verification lines carry no figures: the bar and its
    // label keep the last ones.
    std::optional<EspToolOutput::Progress> const progress = EspToolOutput::ProgressOf(piece);
    if (!progress)
        return;
    ProgressBar1_->Indeterminate(false);
    ProgressBar1_->Value(double(progress->done));
    ProgressBar1_->MaximumValue(progress->total);
    lblProgress_->Text(EspToolOutput::ProgressText(*progress));
}

void winUploadKelvra::ESPTool_Completed(Shell& sender)
{
    bool const succeeded = sender.FailureText().isEmpty() && sender.ExitCode() == 0;
    if (same(command, QStringLiteral("ChipDetect"))) {
        chipDetectDone();
        if (!succeeded)
            runFailed(sender);
    } else if (same(command, QStringLiteral("Upload"))) {
        if (succeeded) {
            lblProgress_->Text(QStringLiteral("Done uploading. Please wait a few seconds..."));
            DesktopApplication::DoEvents(2000);
            Close();
        } else {
            runFailed(sender);
        }
    } else if (same(command, QStringLiteral("Erase"))) {
        if (succeeded) {
            MessageBox(QStringLiteral("Done erasing"));
            Close();
        } else {
            runFailed(sender);
        }
    }
    data.clear();
}

void winUploadKelvra::chipDetectDone()
{
    lblProgress_->Visible(true);
    EspToolOutput::ChipReport const report(data);
    espToolVersion = report.FirstKey();
    QString const chipType = report.Value(QStringLiteral("Chip type"));
    QString const features = report.Value(QStringLiteral("Features"));
    QString flashSize = report.Value(QStringLiteral("Detected flash size"));
    if (flashSize.isEmpty())
        flashSize = QStringLiteral("4MB");
    lblChip_->Text(chipType + QLatin1Char('@') + flashSize + QStringLiteral(" Flash"));
    lblFeatures_->Text(features);

    QString model = EspToolOutput::ModelOf(chipType);
    if (std::optional<QString> const row = EspToolOutput::ChipRowOf(model, chipType))
        model = *row;
    else
        lblChip_->Text(EspToolOutput::TextAfterPort(data, portName));
    // The chip first: its defaults choose a flash size, which the detected
    // one then replaces.
    Pop_Select(popChip_.get(), model);
    Pop_Select(popPart_.get(), flashSize);
}

// A run that did not end with code 0 did not do its job, whatever its
// output says: the user is told so and gets the window back as it was
// before the run, to try again.
void winUploadKelvra::runFailed(Shell const& sender)
{
    QString const reason = sender.FailureText().isEmpty()
                               ? QStringLiteral("ended with exit code %1").arg(sender.ExitCode())
                               : sender.FailureText();
    DesktopWindow::Implicit<winLog>()->Add_AppLog(LineEnd + QStringLiteral("esptool ") + reason + LineEnd);
    if (!same(command, QStringLiteral("ChipDetect"))) {
        Height(heightBeforeRun_);
        ProgressBar1_->Indeterminate(false);
        ProgressBar1_->Visible(false);
        lblProgress_->Visible(false);
        btnUpload_->Visible(true);
        btnScan_->Visible(true);
    }
    QString const run = same(command, QStringLiteral("Upload"))  ? QStringLiteral("upload")
                        : same(command, QStringLiteral("Erase")) ? QStringLiteral("erase")
                                                                 : QStringLiteral("chip scan");
    MessageBox(QStringLiteral("The ") + run + QStringLiteral(" failed: esptool ") + reason
               + QStringLiteral(". Check log for more information."));
}
