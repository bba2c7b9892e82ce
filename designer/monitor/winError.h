#pragma once

#include "ravik/core/DateTime.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopWindow.h"

#include <QStringList>

#include <memory>
#include <optional>

// The error report: what the user sees when a failure escaped every
// handler. It names the failure and shows its stack, takes the user's
// notes, and either mails a crash report and quits, or quits without
// sending; every way out ends the application with exit code 0, through its
// normal closing (windows closed, preferences written, engine stopped). One
// instance, reached with Implicit and shown at once; a further failure
// fills it again.
//
// The mail goes only when its settings are supplied (CrashMailSettings), over
// STARTTLS with the server's certificate verified. The send is awaited; its
// failure is said instead of the thanks.
class winError : public ravik::DesktopWindow {
public:
    winError();

    void Layout();
    void CreateControls();
    void _CreateControls0();

    std::shared_ptr<ravik::DesktopTextArea> const& fldErrorStack() const { return fldErrorStack_; }
    std::shared_ptr<ravik::DesktopLabel> const& lblErrorName() const { return lblErrorName_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label2() const { return label2_; }
    std::shared_ptr<ravik::DesktopButton> const& btnSend() const { return btnSend_; }
    std::shared_ptr<ravik::DesktopButton> const& btnDontSend() const { return btnDontSend_; }
    std::shared_ptr<ravik::DesktopTextArea> const& fldAdditional() const { return fldAdditional_; }
    std::shared_ptr<ravik::DesktopLabel> const& Label3() const { return label3_; }

    void btnSend_Pressed();
    void btnDontSend_Pressed();
    void Event_Closing();
    // Fills the window for one failure: its full class name and its stack,
    // one text (which replaces the stack shown) or one text per frame (each
    // but the last appended on a line of its own).
    void Init(QString const& name, QString const& stack);
    void Init(QString const& name, QStringList const& stack);
    void Cmd_SendMail();

    // When the window was last filled.
    std::optional<ravik::DateTime> dCur;

private:
    void quit();

    std::shared_ptr<ravik::DesktopTextArea> fldErrorStack_;
    std::shared_ptr<ravik::DesktopLabel> lblErrorName_;
    std::shared_ptr<ravik::DesktopLabel> label2_;
    std::shared_ptr<ravik::DesktopButton> btnSend_;
    std::shared_ptr<ravik::DesktopButton> btnDontSend_;
    std::shared_ptr<ravik::DesktopTextArea> fldAdditional_;
    std::shared_ptr<ravik::DesktopLabel> label3_;
    bool sending_ = false;
};
