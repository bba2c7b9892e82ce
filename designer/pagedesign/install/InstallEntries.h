#pragma once

#include "designer/core/MessageHandler.h"
#include "engine/host/RI20Classes.h"
#include "engine/value/TextOfValue.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// Entries of install messages as the generators and the queue write and
// read them.
namespace InstallEntries {

inline bool Has(RI20::Message& message, char const* key)
{
    return message.Contains(rvk::Variant(key));
}

// The entry as text; empty when missing.
inline QString TextOf(RI20::Message& message, char const* key)
{
    if (!Has(message, key))
        return {};
    return QString::fromStdString(qv2core::valuetext::text(message.Subscript(rvk::Variant(key))->value()));
}

inline void Set(RI20::Message& message, char const* key, std::shared_ptr<RI20::Value> const& value)
{
    message.Subscript(rvk::Variant(key), value);
}

// A text kept as text, also when it begins with ":".
inline std::shared_ptr<RI20::Value> Text(QString const& value)
{
    auto made = std::make_shared<RI20::Value>();
    made->setText(value.toStdString());
    return made;
}

// Script: a text beginning with ":" is compiled when it is stored.
inline std::shared_ptr<RI20::Value> Script(QString const& value)
{
    return std::make_shared<RI20::Value>(rvk::Variant(value.toStdString()));
}

inline std::shared_ptr<RI20::Value> Flag(bool value)
{
    return std::make_shared<RI20::Value>(rvk::Variant(value));
}

inline std::shared_ptr<RI20::Value> Whole(std::int64_t value)
{
    return std::make_shared<RI20::Value>(rvk::Variant(value));
}

// A payload: a string value holding the bytes unchanged.
inline std::shared_ptr<RI20::Value> Bytes(QByteArray const& payload)
{
    auto made = std::make_shared<RI20::Value>();
    made->Reset(qv2core::V_STRING);
    made->setText(payload.toStdString());
    return made;
}

inline void Copy(RI20::Message& from, RI20::Message& to, char const* key)
{
    if (Has(from, key))
        Set(to, key, from.Subscript(rvk::Variant(key))->Clone());
}

} // namespace InstallEntries
