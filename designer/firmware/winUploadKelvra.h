#pragma once

#include "ravik/core/Shell.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopProgressBar.h"
#include "ravik/ui/DesktopSeparator.h"
#include "ravik/ui/DesktopWindow.h"

#include <QString>

#include <memory>

struct EspToolLine;

// The firmware flasher: writes the device OS onto a board on a USB serial
// port, erases a board's flash, or scans a board for its chip, each by
// running esptool in the background (the shell ESPTool). One window at a
// time (Implicit); the USB serial pane prepares it with Init_Upload or
// Init_Erase, which take the port from the engine's USB driver.
//
// esptool is started directly with an argument list; the command line the
// log and the confirmation show is its shell form, for reading only. The
// program is the setting ProgramKey, by default "esptool" in the OS folder.
// A run is reported as done only when esptool ended with code 0; any other
// end is reported as a failure, and the window stays open for another try.
// Closing the window stops a running esptool and gives the port back to
// the driver it was taken from.
class winUploadKelvra : public ravik::DesktopWindow {
public:
    winUploadKelvra();

    // The preference that names the esptool program (empty: "esptool" in
    // the OS folder), and the one with the address that the message about a
    // missing esptool points to.
    static inline QString const ProgramKey = QStringLiteral("ESPToolPath");
    static inline QString const ReleasesKey = QStringLiteral("ESPToolReleasesPage");
    static inline QString const DefaultReleasesPage = QStringLiteral("https://github.com/espressif/esptool/releases");
    // The output of one run kept for reading it (the log gets all of it).
    static constexpr qsizetype MaxRunOutput = 4 * 1024 * 1024;
    // How long a closing window lets a running esptool end before killing it.
    static constexpr int StopGraceMs = 3000;

    // The esptool program the settings name.
    static QString ProgramPath();

    // The serial port and the USB driver that held it; the output of the
    // current run; esptool's version from the last chip scan; the kind of
    // run ("Upload", "Erase", "ChipDetect"); the program part of the
    // command line as shown; and whether the popups are being refilled.
    QString portName;
    QString driverName;
    QString data;
    QString espToolVersion;
    QString command;
    QString cmdLineESPTool;
    bool isSetControl = false;

    void Layout();
    void CreateControls();
    void _CreateControls0();

    // Prepares writing the OS (version: shown in the title) or erasing the
    // flash of the board on the port, whose connection the USB driver of
    // that name holds.
    void Init_Upload(QString const& port, QString const& driver, QString const& version);
    void Init_Erase(QString const& port, QString const& driver);
    void PopChip_Show();
    void PopBaud_Show();
    void PopPart_Show();
    bool _FileClose_Action();

    // The runs: each checks esptool and the choices, then starts esptool.
    void Cmd_Upload();
    void Cmd_Erase();
    void Cmd_ChipDetect();
    // The firmware folders of the OS folder; false after telling the user.
    bool CheckFolders();
    // Whether the esptool program is there (then cmdLineESPTool is set);
    // false after telling the user.
    bool ESPTool_Available();

    // Takes the port from the USB driver, and gives it back.
    void USB_Disconnect();
    void USB_Connect();

    void popChip_SelectionChanged(ravik::DesktopPopupMenu& popup);
    void popBaud_SelectionChanged(ravik::DesktopPopupMenu& popup);
    void popPart_SelectionChanged(ravik::DesktopPopupMenu& popup);
    void btnUpload_Pressed(ravik::DesktopButton& button);
    void btnScan_Pressed(ravik::DesktopButton& button);
    void ESPTool_DataAvailable(ravik::Shell& sender);
    void ESPTool_Completed(ravik::Shell& sender);
    void AddMenuHandlers();
    void Event_Closing();

    // One piece of esptool's output, as the output event delivers it.
    void OutputPiece(QString const& piece);

    std::shared_ptr<ravik::DesktopLabel> const& lblChipSelect() const { return lblChipSelect_; }
    std::shared_ptr<ravik::DesktopLabel> const& lblBaud() const { return lblBaud_; }
    std::shared_ptr<ravik::DesktopPopupMenu> const& popChip() const { return popChip_; }
    std::shared_ptr<ravik::DesktopPopupMenu> const& popBaud() const { return popBaud_; }
    std::shared_ptr<ravik::Shell> const& ESPTool() const { return ESPTool_; }
    std::shared_ptr<ravik::DesktopLabel> const& lblProgress() const { return lblProgress_; }
    std::shared_ptr<ravik::DesktopSeparator> const& Separator1() const { return Separator1_; }
    std::shared_ptr<ravik::DesktopLabel> const& lblChipH() const { return lblChipH_; }
    std::shared_ptr<ravik::DesktopLabel> const& lblFeaturesH() const { return lblFeaturesH_; }
    std::shared_ptr<ravik::DesktopLabel> const& lblFeatures() const { return lblFeatures_; }
    std::shared_ptr<ravik::DesktopButton> const& btnUpload() const { return btnUpload_; }
    std::shared_ptr<ravik::DesktopProgressBar> const& ProgressBar1() const { return ProgressBar1_; }
    std::shared_ptr<ravik::DesktopLabel> const& lblPartSelect() const { return lblPartSelect_; }
    std::shared_ptr<ravik::DesktopPopupMenu> const& popPart() const { return popPart_; }
    std::shared_ptr<ravik::DesktopLabel> const& lblChip() const { return lblChip_; }
    std::shared_ptr<ravik::DesktopLabel> const& lblTitle() const { return lblTitle_; }
    std::shared_ptr<ravik::DesktopButton> const& btnScan() const { return btnScan_; }

private:
    void prepare(QString const& port, QString const& driver);
    // Whether portName names a character device (links resolved); false
    // after telling the user.
    bool portUsable();
    void startRun(EspToolLine const& line);
    void runningLook(QString const& progressText, int height);
    void chipDetectDone();
    void runFailed(ravik::Shell const& sender);
    std::shared_ptr<ravik::DesktopLabel> newLabel(QString const& name, int left, int top, int width, int height,
                                                  QString const& text);

    // The program the last availability check found.
    QString program_;
    // Whether USB_Disconnect took the port from the driver, so that it goes
    // back when the window closes.
    bool portTaken_ = false;
    // The height before a write or erase changed it.
    int heightBeforeRun_ = 150;

    std::shared_ptr<ravik::DesktopLabel> lblChipSelect_;
    std::shared_ptr<ravik::DesktopLabel> lblBaud_;
    std::shared_ptr<ravik::DesktopPopupMenu> popChip_;
    std::shared_ptr<ravik::DesktopPopupMenu> popBaud_;
    std::shared_ptr<ravik::Shell> ESPTool_;
    std::shared_ptr<ravik::DesktopLabel> lblProgress_;
    std::shared_ptr<ravik::DesktopSeparator> Separator1_;
    std::shared_ptr<ravik::DesktopLabel> lblChipH_;
    std::shared_ptr<ravik::DesktopLabel> lblFeaturesH_;
    std::shared_ptr<ravik::DesktopLabel> lblFeatures_;
    std::shared_ptr<ravik::DesktopButton> btnUpload_;
    std::shared_ptr<ravik::DesktopProgressBar> ProgressBar1_;
    std::shared_ptr<ravik::DesktopLabel> lblPartSelect_;
    std::shared_ptr<ravik::DesktopPopupMenu> popPart_;
    std::shared_ptr<ravik::DesktopLabel> lblChip_;
    std::shared_ptr<ravik::DesktopLabel> lblTitle_;
    std::shared_ptr<ravik::DesktopButton> btnScan_;
};
