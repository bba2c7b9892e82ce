#pragma once

#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DesktopWindow.h"

namespace ravik {
class Graphics;
}

// The question dialog: asks for one line of text. Cmd_Ask returns when the
// dialog has closed; the answer is then in Globals_lib.dState, the empty
// text meaning no answer (Cancel, Escape, or closing the window).
//
// Outside secret mode the dialog remembers the last text of its answer field
// in the preference "winAskEdit". A secret question (asked with the secret
// flag, or with "Password" in its title) masks the answer and never
// remembers it.
class winAsk : public ravik::DesktopWindow {
public:
    winAsk();

    void Cmd_Ask(QString const& title, QString const& message, QString const& answer, bool secret = false);

    std::shared_ptr<ravik::DesktopCanvas> const& Canvas1() const { return canvas1_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldMessage() const { return fldMessage_; }
    std::shared_ptr<ravik::DesktopButton> const& btnOK() const { return btnOK_; }
    std::shared_ptr<ravik::DesktopButton> const& btnCancel() const { return btnCancel_; }
    std::shared_ptr<ravik::DesktopTextField> const& fldAnswer() const { return fldAnswer_; }

    void Canvas1_Paint(ravik::DesktopCanvas& canvas, ravik::Graphics& g);
    void btnOK_Pressed(ravik::DesktopButton& button);
    void btnCancel_Pressed(ravik::DesktopButton& button);
    void fldAnswer_Closing();

private:
    void CreateControls();

    std::shared_ptr<ravik::DesktopCanvas> canvas1_;
    std::shared_ptr<ravik::DesktopLabel> fldMessage_;
    std::shared_ptr<ravik::DesktopButton> btnOK_;
    std::shared_ptr<ravik::DesktopButton> btnCancel_;
    std::shared_ptr<ravik::DesktopTextField> fldAnswer_;
    bool secret_ = false;
    bool answered_ = false;
};
