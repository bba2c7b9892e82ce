#include "designer/firmware/winUserSwitch.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/CAccountStore.h"
#include "designer/app/Commands.h"
#include "designer/app/MessageRead.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/WindowSettings.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

using namespace ravik;

namespace {

QString ownSetting(char const* name)
{
    return Commands::TextOf(Commands::TreeValue({QStringLiteral("drv"), QStringLiteral("sys"), QStringLiteral("cfg"),
                                                 QLatin1String(name)}));
}

// The device's key is read as a plain map key of the mirror, whatever it
// holds.
QString mirroredSetting(QString const& device, char const* name)
{
    return Commands::TextOf(
        Commands::MirrorValue(device, {QStringLiteral("drv"), QStringLiteral("sys"), QStringLiteral("cfg"),
                                       QLatin1String(name)}));
}

void anchorTopLeft(DesktopUIControl& control)
{
    control.LockLeft(true);
    control.LockTop(true);
    control.LockRight(false);
    control.LockBottom(false);
}

// The rows below the group stay at the window's lower edge, so that the
// group's buttons, which follow that edge, never move over them.
void anchorBottomLeft(DesktopUIControl& control)
{
    control.LockLeft(true);
    control.LockTop(false);
    control.LockRight(false);
    control.LockBottom(true);
}

} // namespace

winUserSwitch::winUserSwitch()
{
    WindowSettings{QStringLiteral("Switch User"), Types::Document, 307, OpeningHeight, 300, OpeningHeight, true, true,
                   Locations::Default}
        .applyTo(*this);
    CreateControls();
    AddMenuHandlers();
}

std::shared_ptr<DesktopLabel> winUserSwitch::newLabel(QString const& name, int left, int top, QString const& text)
{
    auto label = NewControl<DesktopLabel>(name, left, top, 80, 20);
    label->Text(text);
    label->TextColor(Color::RGB(0, 0, 0));
    anchorTopLeft(*label);
    return label;
}

std::shared_ptr<DesktopTextField> winUserSwitch::newField(QString const& name, int left, int top, int width)
{
    auto field = NewControl<DesktopTextField>(name, left, top, width, 22);
    field->BackgroundColor(Color::RGB(255, 255, 255));
    field->TextColor(Color::RGB(0, 0, 0));
    field->HasBorder(true);
    anchorTopLeft(*field);
    return field;
}

std::shared_ptr<DesktopButton> winUserSwitch::newButton(QString const& name, int left, QString const& caption)
{
    auto button = NewControl<DesktopButton>(name, left, 119, 80, 20);
    button->Caption(caption);
    button->LockLeft(true);
    button->LockTop(false);
    button->LockRight(false);
    button->LockBottom(true);
    return button;
}

void winUserSwitch::CreateControls()
{
    GroupBox1_ = NewControl<DesktopGroupBox>(QStringLiteral("GroupBox1"), 10, 7, 287, 142);
    GroupBox1_->Caption(QStringLiteral("Untitled"));
    lockAllEdges(*GroupBox1_);

    fldDevice_ = newField(QStringLiteral("fldDevice"), 113, 85, 170);
    fldDevice_->Hint(QStringLiteral("AnyDeviceName"));
    fldDevice_->MaximumCharactersAllowed(20);
    fldProject_ = newField(QStringLiteral("fldProject"), 113, 60, 170);
    fldProject_->Hint(QStringLiteral("AnyProjectName"));
    fldProject_->MaximumCharactersAllowed(20);
    newLabel(QStringLiteral("Label3"), 23, 85, QStringLiteral("Device"));
    newLabel(QStringLiteral("Label2"), 23, 60, QStringLiteral("Project"));
    newLabel(QStringLiteral("Label1"), 23, 35, QStringLiteral("User"));
    auto separator = NewControl<DesktopSeparator>(QStringLiteral("Separator1"), 20, 167, 230, 20);
    anchorBottomLeft(*separator);

    fldUser_ = NewControl<DesktopComboBox>(QStringLiteral("fldUser"), 113, 35, 170, 20);
    fldUser_->Tooltip(QStringLiteral("Username you have registered with"));
    fldUser_->AllowAutoComplete(false);
    anchorTopLeft(*fldUser_);

    btnRestore_ = newButton(QStringLiteral("btnRestore"), 113, QStringLiteral("Restore"));
    btnRestore_->Pressed.AddHandler([this](DesktopButton&) { btnRestore_Pressed(); });
    btnCancel_ = newButton(QStringLiteral("btnCancel"), 23, QStringLiteral("Cancel"));
    btnCancel_->Cancel(true);
    btnCancel_->Pressed.AddHandler([this](DesktopButton&) { btnCancel_Pressed(); });
    btnSave_ = newButton(QStringLiteral("btnSave"), 205, QStringLiteral("OK"));
    btnSave_->Default(true);
    btnSave_->Pressed.AddHandler([this](DesktopButton&) { btnSave_Pressed(); });

    // The password labels take the room up to their fields, so that the
    // system font shows their text whole.
    auto const label5 = newLabel(QStringLiteral("Label5"), 20, 214, QStringLiteral("New Password"));
    label5->Width(88);
    anchorBottomLeft(*label5);
    fldPasswordNew_ = newField(QStringLiteral("fldPasswordNew"), 110, 214, 141);
    fldPasswordNew_->Password(true);
    anchorBottomLeft(*fldPasswordNew_);
    fldPasswordOld_ = newField(QStringLiteral("fldPasswordOld"), 110, 188, 141);
    fldPasswordOld_->Password(true);
    anchorBottomLeft(*fldPasswordOld_);
    auto const label4 = newLabel(QStringLiteral("Label4"), 20, 188, QStringLiteral("Old Password"));
    label4->Width(88);
    anchorBottomLeft(*label4);
}

void winUserSwitch::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

bool winUserSwitch::_FileClose_Action()
{
    Close();
    return false;
}

void winUserSwitch::Init(QString const& device, bool offerRestore)
{
    deviceName = device;
    if (Commands::IsLocalDevice(device)) {
        GroupBox1_->Caption(QStringLiteral("Switch user for ") + device);
        fldUser_->Text(ownSetting("user"));
        fldProject_->Text(ownSetting("project"));
        fldProject_->Enabled(false);
        fldDevice_->Text(ownSetting("device"));
        fldDevice_->Enabled(false);
    } else {
        GroupBox1_->Caption(QStringLiteral("Change user and device data"));
        fldUser_->Text(mirroredSetting(device, "user"));
        fldProject_->Text(mirroredSetting(device, "project"));
        fldDevice_->Text(mirroredSetting(device, "device"));
    }
    oldUser = fldUser_->Text();
    btnRestore_->Visible(offerRestore);
    fldUser_->RemoveAllRows();
    if (Globals::accountStore) {
        for (QString const& user : Globals::accountStore->UserNames())
            fldUser_->AddRow(user);
    }
    fldUser_->Text(oldUser);
}

QString winUserSwitch::userDataScript() const
{
    QStringList literals;
    for (QString const& value : {fldUser_->Text(), fldProject_->Text(), fldDevice_->Text(), fldPasswordOld_->Text(),
                                 fldPasswordNew_->Text()})
        literals << ScriptText::Literal(value);
    return QStringLiteral("{drv.sys.setUserData(") + literals.join(QLatin1Char(','))
           + QStringLiteral("); drv.sys.reset();}");
}

void winUserSwitch::Cmd_Save()
{
    QString const user = fldUser_->Text();
    if (Commands::IsLocalDevice(deviceName)) {
        // The switch itself would quietly keep the current account for a
        // name it does not know; the user is told instead.
        if (!Globals::accountStore || !Globals::accountStore->IsKnown(user)) {
            MessageBox(QStringLiteral("There is no account for the user ") + Globals_lib::quote + user
                       + Globals_lib::quote + QStringLiteral(" on this computer. Log in with it first."));
            return;
        }
        Globals::Switch_User(deviceName, user);
        Globals_lib::dState = QStringLiteral("Ok");
        Close();
        return;
    }

    if (!Globals::Prefs)
        throw NilObjectException(QStringLiteral("Globals.Prefs"));
    if (!Globals::Prefs->GetBoolean(QStringLiteral("Reminder1"), false) && !same(user, ownSetting("user"))) {
        Globals::MsgBox(1, QStringLiteral("Alert: User change"),
                        QStringLiteral("Changing the user makes the device invisible to present user ") + oldUser
                            + QStringLiteral(". Switch user in the designer to ") + Globals_lib::quote + user
                            + Globals_lib::quote + QStringLiteral(" to see the device. "),
                        QStringLiteral("Alert"));
        if (!same(Globals_lib::dState, QStringLiteral("OK")))
            return;
    }
    for (QString const& value : {user, fldProject_->Text(), fldDevice_->Text(), fldPasswordOld_->Text(),
                                 fldPasswordNew_->Text()}) {
        if (value.contains(QStringLiteral("default"), Qt::CaseInsensitive)) {
            MessageBox(QStringLiteral("The word default cannot be used. Please change it to another."));
            return;
        }
    }
    Globals::Switch_User(deviceName, userDataScript());
    Globals_lib::dState = QStringLiteral("Ok");
    Close();
}

void winUserSwitch::btnRestore_Pressed()
{
    Globals_lib::dState = QStringLiteral("Restore");
    Close();
}

void winUserSwitch::btnCancel_Pressed()
{
    Globals_lib::dState.clear();
    Close();
}

void winUserSwitch::btnSave_Pressed()
{
    Cmd_Save();
}

bool winUserSwitch::MessageError(std::shared_ptr<RI20::Message>)
{
    return false;
}

void winUserSwitch::MessageReceived(std::shared_ptr<RI20::Message> msg)
{
    if (msg && same(MessageRead::EntryText(*msg, QStringLiteral("cmd")), QStringLiteral("SaveUserData")))
        Close();
}
