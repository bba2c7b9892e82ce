#pragma once

#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopRadioButton.h"
#include "ravik/ui/DesktopTabPanel.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/PagePanel.h"

#include <memory>
#include <vector>

class CiPrefs;

namespace ravik {
class DesktopMenuItem;
}

// The preferences window: the modules of the store's description in a list
// on the left, one page per module on the right, built on the module's first
// choice. Fields show the store's values (a field's default while its key
// holds nothing); check boxes store theirs on each change, the other fields
// when the window closes, which also writes the preferences file. Secret
// fields are masked and kept in the credential store. A text field is
// checked as it is typed: a text the store's check refuses turns red, its
// reason shows under the pages and in the field's tooltip, and the text
// stays for correction; closing stores valid texts only, so the stored
// value stays until a valid one is entered.
class winPreferences : public ravik::DesktopWindow {
public:
    winPreferences();

    // The open window, or a new one; shown and brought to the front. What the
    // application's preferences item and toolbar button call.
    static std::shared_ptr<winPreferences> Open();

    std::shared_ptr<ravik::DesktopListBox> const& BoxModules() const { return boxModules_; }
    std::shared_ptr<ravik::PagePanel> const& ppModules() const { return ppModules_; }
    std::shared_ptr<ravik::DesktopLabel> const& lblSorry() const { return lblSorry_; }
    // The reason the last refused text field gives; empty while none is.
    std::shared_ptr<ravik::DesktopLabel> const& lblRefusal() const { return lblRefusal_; }
    // The member of the set with that index (0: the template); nullptr when
    // there is none.
    std::shared_ptr<ravik::DesktopGroupBox> fldGroupBox(int index) const;
    std::shared_ptr<ravik::DesktopLabel> fldStaticText(int index) const;
    std::shared_ptr<ravik::DesktopTextField> fldTextField(int index) const;
    std::shared_ptr<ravik::DesktopCheckBox> fldCheckBox(int index) const;
    std::shared_ptr<ravik::DesktopPopupMenu> fldPopupMenu(int index) const;
    std::shared_ptr<ravik::DesktopTextField> fldPassField(int index) const;
    // Templates no entry kind uses: the radio-button set and a tab panel.
    std::shared_ptr<ravik::DesktopRadioButton> fldRadioButton(int index) const;
    std::shared_ptr<ravik::DesktopTabPanel> const& fldTabPanel() const { return fldTabPanel_; }

    void Cmd_Open();
    void Init();
    void BoxModules_Show();
    void BoxModules_ChangeClick(int row);
    void Fields_Draw(int page);
    void Cmd_Close();

    void fldTextField_Closing(ravik::DesktopTextField& field);
    void fldTextField_TextChanged(ravik::DesktopTextField& field);
    void fldCheckBox_ValueChanged(ravik::DesktopCheckBox& box);
    void fldPopupMenu_Closing(ravik::DesktopPopupMenu& menu);
    void fldPassField_Closing(ravik::DesktopTextField& field);

    bool CMenu_Init(ravik::DesktopMenuItem& base, int x, int y);
    bool CMenu_ItemHit(ravik::DesktopMenuItem& item);
    bool _FileClose_Action();

    std::shared_ptr<ravik::Dictionary> dictDrawn = std::make_shared<ravik::Dictionary>();
    std::shared_ptr<ravik::Dictionary> dictIncrease = std::make_shared<ravik::Dictionary>();

private:
    template <class C>
    struct ControlSet {
        std::vector<std::shared_ptr<C>> members; // member 0 is the template
        std::shared_ptr<C> at(int index) const
        {
            return index >= 0 && index < int(members.size()) ? members[size_t(index)] : nullptr;
        }
    };

    void CreateControls();
    template <class C>
    std::shared_ptr<C> newField(ControlSet<C>& set, int page, int left, int top, int width, int height);
    // A text or password field of the set, bound to its key and store.
    std::shared_ptr<ravik::DesktopTextField> newTextField(ControlSet<ravik::DesktopTextField>& set, int page,
                                                          QString const& key, int left, int top, int widthReduction,
                                                          void (winPreferences::*onClosing)(ravik::DesktopTextField&));
    void drawEntry(int page, ravik::Dictionary const& entry, int left, int top, int widthReduction);
    std::shared_ptr<ravik::DesktopGroupBox> Field_Draw_GroupBox(int page, QString const& caption, int left, int top);
    int advance(QString const& type) const;
    // Stores the text, password and popup fields, each once.
    void storeClosingFields();

    std::shared_ptr<ravik::DesktopListBox> boxModules_;
    std::shared_ptr<ravik::PagePanel> ppModules_;
    std::shared_ptr<ravik::DesktopLabel> lblSorry_;
    std::shared_ptr<ravik::DesktopLabel> lblRefusal_;
    // The key of the field whose refusal lblRefusal shows.
    QString refusingField_;
    std::shared_ptr<ravik::DesktopTabPanel> fldTabPanel_;
    ControlSet<ravik::DesktopGroupBox> groupBoxes_;
    ControlSet<ravik::DesktopLabel> staticTexts_;
    ControlSet<ravik::DesktopTextField> textFields_;
    ControlSet<ravik::DesktopRadioButton> radioButtons_;
    ControlSet<ravik::DesktopCheckBox> checkBoxes_;
    ControlSet<ravik::DesktopPopupMenu> popupMenus_;
    ControlSet<ravik::DesktopTextField> passFields_;
    bool fieldsStored_ = false;
};
