/*
 * Supplies preferences for tests without touching the user's own. One class keeps every value as
 * text in a public map, and the other publishes such a map through Globals::Prefs while it exists.
 * Tests hold the second as a fixture member and inspect the map through its store pointer.
 */
#pragma once

#include "designer/core/Globals.h"
#include "designer/core/PrefsStore.h"
#include "ravik/core/TextCompare.h"

#include <QMap>

// A preference store in memory, keys compared without letter case.
class MemoryPrefs : public PrefsStore {
public:
    bool GetBoolean(QString const& key, bool defaultValue) override
    {
        // A missing key is written with the default, so after a first read HasKey is true and a
        // later, different default has no effect. The other getters do the same.
        if (!values.contains(ravik::caseKey(key)))
            values[ravik::caseKey(key)] = defaultValue ? "True" : "False";
        return values[ravik::caseKey(key)] == "True";
    }
    QString GetString(QString const& key, QString const& defaultValue) override
    {
        if (!values.contains(ravik::caseKey(key)))
            values[ravik::caseKey(key)] = defaultValue;
        return values[ravik::caseKey(key)];
    }
    std::int64_t GetInteger(QString const& key, std::int64_t defaultValue) override
    {
        if (!values.contains(ravik::caseKey(key)))
            values[ravik::caseKey(key)] = QString::number(defaultValue);
        return values[ravik::caseKey(key)].toLongLong();
    }
    bool HasKey(QString const& key) override { return values.contains(ravik::caseKey(key)); }
    void SetInteger(QString const& key, std::int64_t value) override { values[ravik::caseKey(key)] = QString::number(value); }
    void SetBoolean(QString const& key, bool value) override { values[ravik::caseKey(key)] = value ? "True" : "False"; }
    void SetString(QString const& key, QString const& value) override { values[ravik::caseKey(key)] = value; }

    // Code that reads the map directly must use the key form made by caseKey; the tests write keys
    // in lower case.
    QMap<QString, QString> values;
};

// Installs a fresh memory store as Globals::Prefs for the object's lifetime.
class InstalledPrefs {
public:
    InstalledPrefs() { Globals::Prefs = store; }
    ~InstalledPrefs() { Globals::Prefs.reset(); }

    // Initialised before the constructor body runs, so Globals::Prefs receives an existing store.
    std::shared_ptr<MemoryPrefs> store = std::make_shared<MemoryPrefs>();
};
