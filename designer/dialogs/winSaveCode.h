#pragma once

#include "designer/dialogs/SaveCodeTree.h"
#include "designer/valuetools/QVBrowser.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DesktopWindow.h"

#include <memory>

// Asks where in the home part of the value tree an event, message or macro
// is to be stored: a location at or below the caller's root and a name. OK
// leaves location + "." + name in Globals_lib.dState; any other way out
// leaves it empty. New Folder makes an empty folder in the shown location
// and has the home data written at once. The folder list is a data browser
// of the engine's global tree.
//
// A name is refused, with a message, when it has an empty part (a leading,
// trailing or doubled dot), holds "[", "]", ":" or a control character, or
// names a folder already at the location (storing there would replace the
// folder and all it holds).
class winSaveCode : public ravik::DesktopWindow {
public:
    winSaveCode();

    // The tree the dialog checks names against and adds folders to; set
    // before Init.
    std::shared_ptr<SaveCodeTree> tree;

    void Init(QString const& path, QString const& name);
    void PopLocation_Show(QString const& path);
    void BoxData_Show(QString const& path);
    void BoxData_Init();
    void Event_Opening();
    void popLocation_SelectionChanged();
    void BoxData_DirectoryChanged(QString const& path);
    void btnSave_Pressed();
    void btnCancel_Pressed();
    void btnNewFolder_Pressed();

    // The message refusing name at location; empty when it is accepted.
    QString nameRefusal(QString const& location, QString const& name) const;

    std::shared_ptr<ravik::DesktopTextField> const& fldName() const { return fldName_; }
    std::shared_ptr<ravik::DesktopPopupMenu> const& popLocation() const { return popLocation_; }
    std::shared_ptr<QVBrowser> const& BoxData() const { return boxData_; }
    std::shared_ptr<ravik::DesktopButton> const& btnNewFolder() const { return btnNewFolder_; }
    std::shared_ptr<ravik::DesktopButton> const& btnCancel() const { return btnCancel_; }
    std::shared_ptr<ravik::DesktopButton> const& btnSave() const { return btnSave_; }

private:
    void selectFirstLocation(QString const& path);

    std::shared_ptr<ravik::DesktopTextField> fldName_;
    std::shared_ptr<ravik::DesktopPopupMenu> popLocation_;
    std::shared_ptr<QVBrowser> boxData_;
    std::shared_ptr<ravik::DesktopButton> btnNewFolder_;
    std::shared_ptr<ravik::DesktopButton> btnCancel_;
    std::shared_ptr<ravik::DesktopButton> btnSave_;
    bool isSetControl = false;
    bool saved_ = false;
};
