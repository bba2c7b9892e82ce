#pragma once

#include <QString>

#include <cstdint>

// What windows need of the user's preference store: typed reads that store
// the default of a missing key, and setters. Keys compare without regard to
// letter case. Both change memory only; the store writes its file when told.
class PrefsStore {
public:
    virtual ~PrefsStore() = default;

    virtual bool GetBoolean(QString const& key, bool defaultValue) = 0;
    virtual QString GetString(QString const& key, QString const& defaultValue) = 0;
    virtual std::int64_t GetInteger(QString const& key, std::int64_t defaultValue) = 0;
    // Whether the key holds a value; stores nothing.
    virtual bool HasKey(QString const& key) = 0;
    virtual void SetBoolean(QString const& key, bool value) = 0;
    virtual void SetString(QString const& key, QString const& value) = 0;
    virtual void SetInteger(QString const& key, std::int64_t value) = 0;
};
