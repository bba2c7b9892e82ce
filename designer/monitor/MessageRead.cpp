/*
 * Looks up entries of a message by key and prints them as text. A missing entry is null from
 * Entry, but the text functions turn it into the text of a default-made value, so their callers
 * need no null check.
 */
#include "designer/monitor/MessageRead.h"

#include "engine/host/RI20Classes.h"

namespace MessageRead {

namespace {

QString printed(std::shared_ptr<RI20::Value> const& value)
{
    if (value)
        return QString::fromStdString(value->toText());
    static QString const empty = QString::fromStdString(RI20::Value().toText());
    return empty;
}

} // namespace

std::shared_ptr<RI20::Value> Entry(RI20::Value& value, QString const& key)
{
    rvk::Variant const name(key.toStdString());
    return value.Contains(name) ? value.Subscript(name) : nullptr;
}

QString EntryText(RI20::Value& value, QString const& key)
{
    return printed(Entry(value, key));
}

QString ReceiverKey(RI20::Value& message)
{
    std::shared_ptr<RI20::Value> const receiver = Entry(message, QStringLiteral("receiver"));
    // Without a receiver the key keeps its form: two empty-value texts around the underscore.
    if (!receiver)
        return printed(nullptr) + QLatin1Char('_') + printed(nullptr);
    return EntryText(*receiver, QStringLiteral("project")) + QLatin1Char('_')
         + EntryText(*receiver, QStringLiteral("device"));
}

} // namespace MessageRead
