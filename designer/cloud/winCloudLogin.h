#pragma once

#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DesktopWindow.h"

#include <memory>

// Signs the user in to the designer service. A sign-in that the service
// accepts keeps the user name, the password and the token in the account
// store (the signed-in cloud user, apart from the designer folder's
// account) and closes the dialog; a refusal shows the service's reason and
// empties the token; anything else leaves the store as it was and the
// dialog open.
class winCloudLogin : public ravik::DesktopWindow {
public:
    winCloudLogin();

    void Cmd_Login();

    std::shared_ptr<ravik::DesktopComboBox> const& fldUsername() const { return fldUsername_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldPassword() const { return fldPassword_; }
    std::shared_ptr<ravik::DesktopButton> const& btnLogin() const { return btnLogin_; }
    std::shared_ptr<ravik::DesktopButton> const& btnCancel() const { return btnCancel_; }

private:
    void Event_Opening();

    std::shared_ptr<ravik::DesktopCanvas> Canvas1_;
    std::shared_ptr<ravik::DesktopLabel> Label2_;
    std::shared_ptr<ravik::DesktopComboBox> fldUsername_;
    std::shared_ptr<ravik::DesktopLabel> Label1_;
    std::shared_ptr<ravik::DesktopTextField> fldPassword_;
    std::shared_ptr<ravik::DesktopButton> btnCancel_;
    std::shared_ptr<ravik::DesktopButton> btnLogin_;
};
