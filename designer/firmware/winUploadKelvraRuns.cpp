// The three esptool runs of the flasher and the checks before them.

#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/winMsg.h"
#include "designer/firmware/EspToolLine.h"
#include "designer/firmware/EspToolOutput.h"
#include "designer/firmware/FlasherBoards.h"
#include "designer/firmware/winUploadKelvra.h"
#include "designer/monitor/winLog.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/Dialogs.h"

#include <QFile>

#include <sys/stat.h>

using namespace ravik;
using EspToolOutput::LineEnd;

namespace {


// Entries of a folder; 0 for a plain file and for what cannot be listed.
std::size_t itemCount(FolderItem const& entry)
{
    if (!entry.IsFolder())
        return 0;
    try {
        return entry.Children().size();
    } catch (IOException const&) {
        return 0;
    }
}

bool answeredOK()
{
    return same(Globals_lib::dState, QStringLiteral("OK"));
}

} // namespace

QString winUploadKelvra::ProgramPath()
{
    QString const set = Globals::Prefs ? Globals::Prefs->GetString(ProgramKey, QString()) : QString();
    if (!set.isEmpty())
        return set;
    return Globals::folderOS ? Globals::folderOS->Child(QStringLiteral("esptool"))->NativePath() : QString();
}

bool winUploadKelvra::ESPTool_Available()
{
    QString const program = ProgramPath();
    FolderItem const item(program);
    if (!program.isEmpty() && item.Exists()) {
        program_ = program;
        cmdLineESPTool = item.ShellPath() + QLatin1Char(' ');
        return true;
    }
    std::shared_ptr<FolderItem> const folder = program.isEmpty() ? Globals::folderOS : item.Parent();
    QString const releases =
        Globals::Prefs ? Globals::Prefs->GetString(ReleasesKey, DefaultReleasesPage) : DefaultReleasesPage;
    MessageBox(QStringLiteral("Please put the esptool into folder ") + (folder ? folder->ShellPath() : QString())
               + LineEnd + LineEnd + QStringLiteral("Please download for your OS at ") + releases);
    return false;
}

bool winUploadKelvra::CheckFolders()
{
    std::shared_ptr<FolderItem> const os = Globals::folderOS;
    if (!os || !os->IsFolder()) {
        MessageBox(QStringLiteral("Could not find folder OS."));
        return false;
    }
    std::shared_ptr<FolderItem> const devices = os->Child(QStringLiteral("Devices"));
    if (!devices->IsFolder()) {
        MessageBox(QStringLiteral("Could not find folder OS:Devices."));
        return false;
    }
    std::vector<std::shared_ptr<FolderItem>> const entries = devices->Children();
    if (entries.empty()) {
        MessageBox(QStringLiteral("OS folders missing."));
        return false;
    }
    for (auto const& entry : entries) {
        // Hidden entries and the folders start-up makes empty for boards
        // without firmware yet are passed over.
        if (entry->Name().startsWith(QLatin1Char('.')) || itemCount(*entry) < 3)
            continue;
        auto has = [&entry](char const* name) { return entry->Child(QLatin1String(name))->Exists(); };
        if (!has("bootloader.bin")) {
            MessageBox(QStringLiteral("Please put bootloader.bin in the folder Files/OS."));
            return false;
        }
        if (!has("partitions.bin") && !has("partitions.m4.bin")) {
            MessageBox(QStringLiteral("Please put partitions.bin in the folder Files/OS."));
            return false;
        }
        if (!has("firmware.bin")) {
            MessageBox(QStringLiteral("Please put firmware.bin in the folder Files/OS."));
            return false;
        }
    }
    return true;
}

// esptool takes whatever path it is given as its port: only a character
// device (a serial port, after resolving links) is handed to it.
bool winUploadKelvra::portUsable()
{
    struct stat info{};
    bool const usable = !portName.isEmpty()
                        && ::stat(QFile::encodeName(portName).constData(), &info) == 0 && S_ISCHR(info.st_mode);
    if (!usable)
        MessageBox(QStringLiteral("Please select a serial port"));
    return usable;
}

void winUploadKelvra::startRun(EspToolLine const& line)
{
    data.clear();
    ESPTool_->ExecuteMode(Shell::ExecuteModes::Asynchronous);
    ESPTool_->Execute(line.program, line.arguments);
}

void winUploadKelvra::runningLook(QString const& progressText, int height)
{
    heightBeforeRun_ = Height();
    Height(height);
    btnUpload_->Visible(false);
    btnScan_->Visible(false);
    ProgressBar1_->Visible(true);
    ProgressBar1_->Indeterminate(true);
    lblProgress_->Text(progressText);
    lblProgress_->Visible(true);
}

void winUploadKelvra::Cmd_Upload()
{
    // One run at a time: the window has one shell, and the handlers read
    // `command` for the run under way.
    if (ESPTool_->IsRunning() || !ESPTool_Available())
        return;
    command = QStringLiteral("Upload");
    if (!portUsable())
        return;
    QString const board = Pop_SelectedText(*popChip_);
    QString const size = Pop_SelectedText(*popPart_);
    QString const baud = Pop_SelectedText(*popBaud_);
    std::optional<FlasherBoards::BoardImage> const image = FlasherBoards::ImageFor(board);
    if (board.isEmpty() || !image) {
        MessageBox(QStringLiteral("Please select a chip"));
        return;
    }
    if (size.isEmpty()) {
        MessageBox(QStringLiteral("Please select a partition size"));
        return;
    }
    if (baud.isEmpty()) {
        MessageBox(QStringLiteral("Please select a baud rate. Most devices work with speeds of 115200 baud or higher."));
        return;
    }

    std::shared_ptr<FolderItem> const folder =
        Globals::folderOS->Child(QStringLiteral("Devices"))->Child(image->folder);
    std::shared_ptr<FolderItem> const bootloader = folder->Child(image->bootloader);
    std::shared_ptr<FolderItem> const partitions = folder->Child(FlasherBoards::PartitionFileFor(size));
    std::shared_ptr<FolderItem> const application = folder->Child(image->application);
    EspToolLine const line =
        EspToolLine::WriteFlash(program_, portName, image->chip, baud, image->bootloaderOffset,
                                bootloader->NativePath(), partitions->NativePath(), application->NativePath());
    DesktopWindow::Implicit<winLog>()->Add_AppLog(LineEnd + line.ShellForm() + LineEnd + LineEnd);

    QString const confirmation = bootloader->ShellPath() + LineEnd + partitions->ShellPath() + LineEnd
                                 + application->ShellPath() + LineEnd + LineEnd + QStringLiteral("Settings:")
                                 + LineEnd + QStringLiteral("Uploader = ") + espToolVersion + LineEnd
                                 + QStringLiteral("Port = ") + portName + LineEnd + QStringLiteral("Chip = ")
                                 + image->chip + LineEnd + QStringLiteral("Upload speed = ") + baud
                                 + QStringLiteral(" baud") + LineEnd + LineEnd;
    DesktopWindow::Implicit<winMsg>()->Cmd_OKCancel(QStringLiteral("Uploading the device..."), confirmation);
    if (!answeredOK())
        return;

    runningLook(QStringLiteral("Prepairing upload to ") + portName + QStringLiteral("..."), 175);
    if (lblChip_->Text().isEmpty())
        lblChip_->Text(image->chip);
    if (lblFeatures_->Text().isEmpty())
        lblFeatures_->Text(QStringLiteral("Flash = ") + size);
    startRun(line);
}

void winUploadKelvra::Cmd_Erase()
{
    if (ESPTool_->IsRunning() || !ESPTool_Available())
        return;
    command = QStringLiteral("Erase");
    if (!portUsable())
        return;
    QString const board = Pop_SelectedText(*popChip_);
    if (board.isEmpty()) {
        MessageBox(QStringLiteral("Please select a chip"));
        return;
    }
    EspToolLine const line = EspToolLine::EraseFlash(program_, portName, FlasherBoards::EraseChipFor(board));
    QString const question = QStringLiteral("Are you sure you want to erase the entire flash with ") + espToolVersion
                             + QStringLiteral("?") + LineEnd + LineEnd
                             + QStringLiteral("Check if you backed up your configuration. You have to reinstall the "
                                              "kelvra and restore the configuration from a backup.")
                             + LineEnd;
    DesktopWindow::Implicit<winMsg>()->Cmd_OKNo(QStringLiteral("Flashing the device..."), question);
    if (!answeredOK())
        return;

    runningLook(QStringLiteral("Erasing flash to ") + portName + QStringLiteral(". This may take a while..."),
                Height() + 50);
    USB_Disconnect();
    startRun(line);
    DesktopApplication::DoEvents(1000);
}

void winUploadKelvra::Cmd_ChipDetect()
{
    if (ESPTool_->IsRunning() || !ESPTool_Available())
        return;
    command = QStringLiteral("ChipDetect");
    if (!portUsable())
        return;
    lblChip_->Text(QStringLiteral("Checking device, please wait a few seconds..."));
    lblChip_->Visible(true);
    startRun(EspToolLine::FlashId(program_, portName));
}
