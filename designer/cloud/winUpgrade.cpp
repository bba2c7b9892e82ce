#include "designer/cloud/winUpgrade.h"

#include "designer/cloud/PackageInstaller.h"
#include "designer/ui/IconSet.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

using ravik::Dictionary;

winUpgrade::winUpgrade()
{
    Title(QStringLiteral("Quorvel Software Upgrade"));
    Width(600);
    Height(350);
    Resizeable(false);
    HasCloseButton(false);
    HasMinimizeButton(false);
    HasMaximizeButton(false);
    HasFullScreenButton(false);
    DefaultLocation(Locations::MainScreen);
    CreateControls();
    AddMenuHandlers();
}

winUpgrade::~winUpgrade()
{
    CtrlDL_->Download_Shutdown();
}

void winUpgrade::CreateControls()
{
    Canvas1_ = NewControl<ravik::DesktopCanvas>(QStringLiteral("Canvas1"), 20, 0, 290, 78);
    Canvas1_->Backdrop(logo_transparent());
    Canvas1_->AllowFocus(false);
    btnStart_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnStart"), 500, 310, 80, 20);
    btnStart_->Caption(QStringLiteral("Upgrade"));
    btnStart_->Default(true);
    btnStart_->Pressed.AddHandler([this](ravik::DesktopButton&) { btnStart_Pressed(); });
    btnCancel_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnCancel"), 20, 310, 80, 20);
    btnCancel_->Caption(QStringLiteral("Cancel"));
    btnCancel_->Cancel(true);
    btnCancel_->Pressed.AddHandler([this](ravik::DesktopButton&) { btnCancel_Pressed(); });
    fldMessage_ = NewControl<ravik::DesktopLabel>(QStringLiteral("fldMessage"), 48, 90, 500, 208);
    fldMessage_->Multiline(true);
    fldMessage_->Selectable(false);
    CtrlDL_ = std::make_shared<Ctrl_DL>();
    CtrlDL_->Name(QStringLiteral("CtrlDL"));
    CtrlDL_->EmbedWithin(*this, 20, 169, 560, 129);
    CtrlDL_->FileDone.AddHandler([this](Ctrl_DL&, std::shared_ptr<Dictionary> entry, QString const&) {
        CtrlDL_FileDone(entry);
    });
    CtrlDL_->Error.AddHandler([this](Ctrl_DL&, QString const& message) { CtrlDL_Error(message); });
    CtrlDL_->DownloadComplete.AddHandler([this](Ctrl_DL&, QString const&) { CtrlDL_DownloadComplete(); });
    CtrlDL_->FileStopped.AddHandler([](Ctrl_DL&, std::int64_t, QString const&) {});
}

void winUpgrade::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    Closing.AddHandler([this] { CtrlDL_->Download_Shutdown(); });
}

void winUpgrade::Init(std::shared_ptr<Dictionary> files)
{
    dictFiles = std::move(files);
    CtrlDL_->Visible(false);
    QString text = QStringLiteral("Upgrading following files...\n\n");
    for (qsizetype i = 0; i < dictFiles->KeyCount(); ++i) {
        auto const entry = dictFiles->Value(dictFiles->Key(i)).ObjectValue<Dictionary>();
        if (!entry)
            throw ravik::TypeMismatchException(QStringLiteral("An entry of the update list is not a dictionary."));
        text += QLatin1Char('"') + entry->Value(QStringLiteral("file_name")).StringValue() + QLatin1Char('"')
              + QStringLiteral(" from version ") + entry->Value(QStringLiteral("oldVersion")).StringValue()
              + QStringLiteral(" to ") + entry->Value(QStringLiteral("newVersion")).StringValue() + QLatin1Char('\n');
    }
    text += QStringLiteral("\n\nPress upgrade to continue");
    fldMessage_->Text(text);
}

void winUpgrade::btnStart_Pressed()
{
    if (!ravik::same(btnStart_->Caption(), QStringLiteral("Upgrade"))) {
        Close();
        return;
    }
    CtrlDL_->Download_Start(dictFiles);
    CtrlDL_->Visible(true);
    fldMessage_->Text(QStringLiteral("Progress downloading...."));
    btnStart_->Enabled(false);
    btnCancel_->Visible(false);
}

void winUpgrade::btnCancel_Pressed()
{
    Close();
}

void winUpgrade::CtrlDL_FileDone(std::shared_ptr<Dictionary> const& entry)
{
    fldMessage_->Text(QStringLiteral("Download complete\n\nInstalling files..."));
    if (!Globals::Download_FilesSave(entry)) {
        // The installer said why; the upgrade ends here.
        installFailed_ = true;
        CtrlDL_->Download_Stop();
        fldMessage_->Text(QStringLiteral("Installation failed\n\nClose this window with File > Close."));
    }
}

void winUpgrade::CtrlDL_Error(QString const& message)
{
    ravik::MessageBox(message);
}

void winUpgrade::CtrlDL_DownloadComplete()
{
    if (!installFailed_)
        Do_Done();
}

void winUpgrade::Do_Done()
{
    fldMessage_->Text(QStringLiteral("Installation successfull\n\nYou can now continue using Quorvel Designer."));
    btnStart_->Caption(QStringLiteral("Done"));
    btnStart_->Enabled(true);
}

bool winUpgrade::_FileClose_Action()
{
    Close();
    return false;
}
