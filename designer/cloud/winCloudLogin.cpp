#include "designer/cloud/winCloudLogin.h"

#include "designer/app/CAccountStore.h"
#include "designer/app/ServiceSettings.h"
#include "designer/core/Globals.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/JSONItem.h"
#include "ravik/core/URLConnection.h"
#include "ravik/ui/Dialogs.h"

winCloudLogin::winCloudLogin()
{
    Title(QStringLiteral("Quorvel Cloud Login"));
    Width(296);
    Height(121);
    Resizeable(false);
    HasMinimizeButton(false);
    HasMaximizeButton(false);
    HasFullScreenButton(false);
    DefaultLocation(Locations::MainScreen);
    // A small dialog: File > Close reaches it without a bar of its own.
    MenuBarVisible(false);

    Canvas1_ = NewControl<ravik::DesktopCanvas>(QStringLiteral("Canvas1"), 5, 0, 71, 71);
    Canvas1_->AllowFocus(false);
    Label2_ = NewControl<ravik::DesktopLabel>(QStringLiteral("Label2"), 75, 20, 75, 20);
    Label2_->Text(QStringLiteral("Username"));
    fldUsername_ = NewControl<ravik::DesktopComboBox>(QStringLiteral("fldUsername"), 155, 20, 121, 20);
    fldUsername_->AllowAutoComplete(false);
    Label1_ = NewControl<ravik::DesktopLabel>(QStringLiteral("Label1"), 75, 44, 75, 20);
    Label1_->Text(QStringLiteral("Password"));
    fldPassword_ = NewControl<ravik::DesktopTextField>(QStringLiteral("fldPassword"), 155, 44, 121, 22);
    fldPassword_->Password(true);
    btnCancel_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnCancel"), 20, 81, 80, 20);
    btnCancel_->Caption(QStringLiteral("Cancel"));
    btnCancel_->Cancel(true);
    btnCancel_->Pressed.AddHandler([this](ravik::DesktopButton&) { Close(); });
    btnLogin_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnLogin"), 196, 81, 80, 20);
    btnLogin_->Caption(QStringLiteral("Login"));
    btnLogin_->Default(true);
    btnLogin_->Pressed.AddHandler([this](ravik::DesktopButton&) { Cmd_Login(); });

    AddMenuHandler(QStringLiteral("FileClose"), [this] {
        Close();
        return true;
    });
    Event_Opening();
}

void winCloudLogin::Event_Opening()
{
    fldUsername_->RemoveAllRows();
    if (!Globals::accountStore)
        return;
    for (QString const& user : Globals::accountStore->UserNames())
        fldUsername_->AddRow(user);
    fldUsername_->Text(Globals::accountStore->CloudUser());
}

void winCloudLogin::Cmd_Login()
{
    ServiceSettings const settings = ServiceSettings::Current();
    if (!AppSettings::askServices) {
        ravik::MessageBox(QStringLiteral("The application runs offline: the sign-in was not sent."));
        return;
    }
    if (settings.designerService.isEmpty()) {
        ravik::MessageBox(QStringLiteral("No address of the designer service is set (\"designerService\" in %1).")
                              .arg(ServiceSettings::FileName()));
        return;
    }
    QString const user = fldUsername_->Text();
    QString const password = fldPassword_->Text();
    ravik::JSONItem body;
    body.Value(QStringLiteral("UserName"), user);
    body.Value(QStringLiteral("UserPassword"), password);

    QString reply;
    try {
        ravik::URLConnection request;
        request.TrustFile(settings.trustFile);
        request.SetRequestContent(body.ToString().toUtf8(), QStringLiteral("application/json"));
        reply = request.SendSync(QStringLiteral("POST"), settings.designerService + QStringLiteral("/login.php"),
                                 settings.loginTimeoutSeconds);
    } catch (ravik::RuntimeException const& error) {
        ravik::MessageBox(QStringLiteral("The sign-in could not reach the designer service.\n\n") + error.Message());
        return;
    }

    std::shared_ptr<ravik::JSONItem> answer;
    try {
        answer = std::make_shared<ravik::JSONItem>(reply);
        if (answer->IsArray())
            answer = answer->ChildAt(0);
    } catch (ravik::RuntimeException const&) {
        answer.reset();
    }
    if (!answer) {
        ravik::MessageBox(QStringLiteral("The designer service sent an answer to the sign-in that is not understood."));
        return;
    }
    if (answer->IsArray())
        return;
    if (answer->HasKey(QStringLiteral("error"))) {
        ravik::MessageBox(QStringLiteral("Error:") + answer->Value(QStringLiteral("error")).StringValue());
        if (Globals::accountStore)
            Globals::accountStore->ClearCloudToken();
        return;
    }
    if (answer->HasKey(QStringLiteral("token"))) {
        if (Globals::accountStore)
            Globals::accountStore->SignIn(user, password, answer->Value(QStringLiteral("token")).StringValue());
        ravik::MessageBox(QStringLiteral("Access granted!"));
        Close();
    }
}
