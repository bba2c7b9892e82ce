#pragma once

#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopWindow.h"

#include <memory>

namespace ravik {
class Graphics;
class Picture;
} // namespace ravik

// The application's modal message box: a title, a message, an icon and up
// to three buttons, No, Cancel and OK. A caller takes the shared instance
// (DesktopWindow::Implicit<winMsg>()) and calls one preset, which returns
// when the box has closed; the caption of the button pressed is then in
// Globals_lib.dState, or the empty text when the box was closed otherwise.
// Every use gets a fresh box, so each preset starts from the layout.
class winMsg : public ravik::DesktopWindow {
public:
    winMsg();

    // The box type the preset recorded; chooses the icon.
    QString winType;
    // The picture a custom box shows in place of an icon.
    std::shared_ptr<ravik::Picture> winIcon;

    std::shared_ptr<ravik::DesktopCanvas> const& IconPane() const { return iconPane_; }
    std::shared_ptr<ravik::DesktopButton> const& btnNo() const { return btnNo_; }
    std::shared_ptr<ravik::DesktopButton> const& btnCancel() const { return btnCancel_; }
    std::shared_ptr<ravik::DesktopButton> const& btnOk() const { return btnOk_; }
    std::shared_ptr<ravik::DesktopLabel> const& fldMessage() const { return fldMessage_; }

    void Cmd_Custom(QString const& title, QString const& message, QString const& okCaption);
    void Cmd_Custom(QString const& title, QString const& message, QString const& noCaption,
                    QString const& cancelCaption, QString const& okCaption);
    void Cmd_Custom(QString const& title, QString const& message, QString const& noCaption,
                    QString const& cancelCaption, QString const& okCaption, std::shared_ptr<ravik::Picture> picture);
    void Cmd_Delete();
    void Cmd_Delete(QString const& message);
    void Cmd_OK(QString const& title, QString const& message);
    void Cmd_OKCancel(QString const& title, QString const& message);
    void Cmd_OKMessage(QString const& message);
    void Cmd_OKNo(QString const& title, QString const& message);
    void Cmd_OKNoCancel(QString const& title, QString const& message);
    void Cmd_OKQuit(QString const& title, QString const& message);
    void Cmd_Revert();
    void Cmd_SaveDocument();
    void Cmd_SaveDocument(QString const& name);
    void Cmd_SaveRecord();

    void IconPane_Paint(ravik::DesktopCanvas& canvas, ravik::Graphics& g);
    void btnNo_Pressed(ravik::DesktopButton& button);
    void btnCancel_Pressed(ravik::DesktopButton& button);
    void btnOk_Pressed(ravik::DesktopButton& button);
    void Event_Opening();

private:
    void CreateControls();
    void Cmd_Open();
    void Paint(ravik::Graphics& g);
    void SizeBox(QString const& message);
    int minimumBoxWidth() const;
    void fill(QString const& title, QString const& message);
    void showBox();
    void answer(ravik::DesktopButton& button);

    std::shared_ptr<ravik::DesktopCanvas> iconPane_;
    std::shared_ptr<ravik::DesktopButton> btnNo_;
    std::shared_ptr<ravik::DesktopButton> btnCancel_;
    std::shared_ptr<ravik::DesktopButton> btnOk_;
    std::shared_ptr<ravik::DesktopLabel> fldMessage_;
};
