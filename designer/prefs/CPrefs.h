#pragma once

#include "designer/core/PrefsStore.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/Variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The user's preferences: one JSON file, held in memory as a tree of
// dictionaries (keys compare without regard to letter case at every level).
// A typed read of a missing key stores the caller's default; nothing reaches
// the file until Write.
//
// The file: {"Application": name and version, "PrefsFileVersion": "1",
// "Preferences": the tree}, every leaf a JSON string, laid out by
// Globals::toFormatted, readable and writable by the user only, replaced
// whole on each write. A file that failed to load is never written over.
//
// Secrets are not kept in the tree: the map service key ("GoogleApiKey")
// and the error report's mail password ("ErrorReporter_Pass") live in the
// credential store, where GetString and SetString reach them.
// The store is what Globals::Prefs holds (through the PrefsStore interface
// the windows use).
class CPrefs : public PrefsStore {
public:
    // Reads nothing; Run loads the file.
    CPrefs(std::shared_ptr<ravik::FolderItem> file, bool isSecure, QString key);
    // The file of that name in the current folder.
    CPrefs(QString const& fileName, bool isSecure, QString key);
    ~CPrefs() override = default;

    // Typed reads: the stored value converted to the type (the default when
    // it does not convert); a missing key stores the default and answers it.
    bool GetBoolean(QString const& name, bool defaultValue) override;
    QString GetString(QString const& name, QString const& defaultValue) override;
    virtual double GetDouble(QString const& name, double defaultValue);
    // The stored folder item; the default, not stored, when the key is missing.
    virtual std::shared_ptr<ravik::FolderItem> GetFolderItem(QString const& name,
                                                             std::shared_ptr<ravik::FolderItem> const& defaultValue);
    std::int64_t GetInteger(QString const& name, std::int64_t defaultValue) override;
    bool HasKey(QString const& name) override;

    // Setters replace whatever the key held; the file is not written.
    void SetBoolean(QString const& name, bool value) override;
    virtual void SetDouble(QString const& name, double value);
    virtual void SetFolderItem(QString const& name, std::shared_ptr<ravik::FolderItem> const& value);
    void SetInteger(QString const& name, std::int64_t value) override;
    void SetString(QString const& name, QString const& value) override;

    // Loads the file into the tree; a missing file is created at once with
    // an empty tree. False, with the tree and the file left as they were,
    // for a secure store without a key, a text that is not JSON, a
    // "PrefsFileVersion" that is missing or not 1, or "Preferences" that is
    // not an object. A file that cannot be read raises IOException.
    virtual bool Run();
    // Writes the tree to the file; failures are shown in a message box and
    // never reach the caller.
    virtual void Write();
    // Why the last Run did not load the file; empty after one that did.
    QString const& LoadError() const { return loadError_; }
    // A file that did not load, moved out of the way beside itself as
    // "<name>.corrupt" (then ".corrupt1", ...; never over another file), and
    // an empty tree written in its place. The new name of the set-aside
    // file; nothing, with the file and the store as they were, when it could
    // not be moved.
    std::optional<QString> SetAsideAndStartEmpty();

    // The stored dictionary itself; the default, not stored, when the key is
    // missing or Nil.
    virtual std::shared_ptr<ravik::Dictionary> GetDictionary(QString const& name,
                                                             std::shared_ptr<ravik::Dictionary> const& defaultValue);
    virtual void SetDictionary(QString const& name, std::shared_ptr<ravik::Dictionary> const& value);

    // Access by key path: the first key names an entry of the tree, each
    // further one an entry of the dictionary reached so far. Set makes the
    // dictionaries on the way (replacing leaves); Get stores nothing and
    // answers a copy of a dictionary. An empty path is OutOfBoundsException.
    virtual void Set(ravik::Variant const& value, QStringList const& keys);
    virtual ravik::Variant Get(ravik::Variant const& defaultValue, QStringList const& keys);

    // Whether the key names a secret, kept in the credential store.
    static bool IsSecretKey(QString const& name);

    std::shared_ptr<ravik::Dictionary> dictPrefs;
    bool isSecure;
    QString key;
    std::shared_ptr<ravik::FolderItem> filePrefs;

private:
    std::shared_ptr<ravik::Dictionary> const& tree() const;
    static bool moveSecretsToStore(ravik::Dictionary& loaded);

    // Set once Run has loaded the file (or found none); cleared while a Run
    // is under way or after one failed. Write never replaces a file that
    // exists while it is clear.
    bool loaded_ = false;
    QString loadError_;
};
