#pragma once

#include "designer/prefs/CPrefs.h"
#include "ravik/core/Color.h"

#include <functional>
#include <utility>
#include <vector>

namespace ravik {
class DesktopComboBox;
class DesktopListBox;
class DesktopPopupMenu;
class DesktopWindow;
class Picture;
} // namespace ravik

// The application's preference store: the store itself, the description of
// the preferences window, and the saved state of controls and windows.
//
// The description lives in memory only: dictModules maps a module name to
// its groups, a group name to its entries, an entry key to the entry's
// attributes ("Type" first). Labels are keyed by their position in the
// group, every other entry by its propertyName. The empty group name stands
// for entries shown without a frame.
class CiPrefs : public CPrefs {
public:
    CiPrefs(std::shared_ptr<ravik::FolderItem> file, bool isSecure, QString key);
    CiPrefs(QString const& fileName, bool isSecure, QString key);

    void Module_AddLabel(QString const& module, QString const& group, QString const& title);
    void Module_AddTextField(QString const& module, QString const& group, QString const& propertyName);
    void Module_AddCheckBox(QString const& module, QString const& group, QString const& propertyName,
                            QString const& title);
    // The options map is held, not copied: later changes show when a page is
    // next drawn.
    void Module_AddPopupMenu(QString const& module, QString const& group, QString const& propertyName,
                             std::shared_ptr<ravik::Dictionary> const& options);
    // The value of a password field lives in the credential store under its
    // propertyName, never in the preference tree.
    void Module_AddTextFieldPassword(QString const& module, QString const& group, QString const& propertyName);
    void Module_AddFileSelect(QString const& module, QString const& group, QString const& propertyName,
                              QString const& filter);
    void Module_SetPicture(QString const& module, std::shared_ptr<ravik::Picture> const& picture);

    // A check of the text a field may store under propertyName: the empty
    // text accepts it, any other text is the message that refuses it.
    using FieldCheck = std::function<QString(QString const& value)>;
    void Module_SetCheck(QString const& propertyName, FieldCheck check);
    // The message refusing value for that key; empty when it is accepted.
    QString CheckField(QString const& propertyName, QString const& value) const;
    // The text a field of that key shows, and stores, while the key holds
    // nothing yet; the empty text unless one is set.
    void Module_SetDefault(QString const& propertyName, QString const& value);
    QString FieldDefault(QString const& propertyName) const;

    // Control state, each kept as a record (a dictionary with its "Type")
    // under the key at the top of the tree. A restore changes nothing unless
    // the key holds a record of its own kind.
    ravik::Color GetColor(QString const& name, ravik::Color defaultValue);
    void SetColor(QString const& name, ravik::Color value);
    void SetListBox(QString const& name, ravik::DesktopListBox& box);
    void GetListBox(QString const& name, ravik::DesktopListBox& box);
    void SetPopupMenu(QString const& name, ravik::DesktopPopupMenu& menu);
    void GetPopupMenu(QString const& name, ravik::DesktopPopupMenu& menu);
    void SetWindow(QString const& name, ravik::DesktopWindow& window);
    void GetWindow(QString const& name, ravik::DesktopWindow& window);
    void SetComboBox(QString const& name, ravik::DesktopComboBox& box);
    void GetComboBox(QString const& name, ravik::DesktopComboBox& box);

    std::shared_ptr<ravik::Dictionary> dictModules = std::make_shared<ravik::Dictionary>();
    std::shared_ptr<ravik::Dictionary> dictModulePictures = std::make_shared<ravik::Dictionary>();

private:
    void addEntry(QString const& module, QString const& group, bool isLabel, QString const& propertyName,
                  std::shared_ptr<ravik::Dictionary> const& entry);
    // The record under name when it is one of that kind; nullptr otherwise.
    std::shared_ptr<ravik::Dictionary> recordOf(QString const& name, QString const& kind);

    std::vector<std::pair<QString, FieldCheck>> checks_;
    std::vector<std::pair<QString, QString>> defaults_;
};

// Registers the application's own modules, groups and fields on a new store
// (before it reads its file).
void registerApplicationPreferences(CiPrefs& prefs);
