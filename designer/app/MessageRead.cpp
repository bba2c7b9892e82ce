#include "designer/app/MessageRead.h"

#include "designer/app/Commands.h"
#include "engine/host/RI20Classes.h"

#include <optional>
#include <string>
#include <string_view>

namespace MessageRead {

namespace {

using qv2core::PNewValue;

QString printed(std::shared_ptr<RI20::Value> const& value)
{
    if (value)
        return QString::fromStdString(value->toText());
    static QString const empty = QString::fromStdString(RI20::Value().toText());
    return empty;
}

// An entry read in place: the value a subscript would hand out, without
// making a view of it (each view walks its path again whenever it is
// read). Objects held by the entry are left to the subscript, which hands
// out the object itself.
struct PlainEntry {
    bool found = false;
    std::optional<PNewValue> value;
};

PlainEntry plainEntry(PNewValue& container, std::string const& key)
{
    PlainEntry entry;
    if (!container.contains(key))
        return entry;
    entry.found = true;
    PNewValue element = container[key];
    qv2core::vtype const type = element.Type();
    if (type == qv2core::V_SHAREDPVAL || type == qv2core::V_SYSOBJECT)
        return entry;
    if (element.kind() == qv2core::K_REF)
        entry.value.emplace(&element.Indirect(false));
    else
        entry.value.emplace(std::move(element));
    return entry;
}

// The printed text of a plain entry (an empty value's text for a missing
// one); none for an entry that holds an object.
std::optional<QString> plainText(PNewValue& container, std::string const& key)
{
    PlainEntry const entry = plainEntry(container, key);
    if (!entry.found)
        return printed(nullptr);
    if (!entry.value)
        return std::nullopt;
    return QString::fromStdString(static_cast<std::string>(*entry.value));
}

} // namespace

std::shared_ptr<RI20::Value> Entry(RI20::Value& value, QString const& key)
{
    rvk::Variant const name(key.toStdString());
    return value.Contains(name) ? value.Subscript(name) : nullptr;
}

bool HasEntry(RI20::Value& value, QString const& key)
{
    PlainEntry const entry = plainEntry(value.value(), key.toStdString());
    return entry.found && (entry.value || Entry(value, key));
}

QString EntryText(RI20::Value& value, QString const& key)
{
    std::optional<QString> const text = plainText(value.value(), key.toStdString());
    return text ? *text : printed(Entry(value, key));
}

QString ReceiverKey(RI20::Value& message)
{
    PlainEntry receiver = plainEntry(message.value(), "receiver");
    if (!receiver.found)
        return printed(nullptr) + QLatin1Char('_') + printed(nullptr);
    if (receiver.value) {
        std::optional<QString> const project = plainText(*receiver.value, "project");
        std::optional<QString> const device = plainText(*receiver.value, "device");
        if (project && device)
            return *project + QLatin1Char('_') + *device;
    }
    std::shared_ptr<RI20::Value> const held = Entry(message, QStringLiteral("receiver"));
    if (!held)
        return printed(nullptr) + QLatin1Char('_') + printed(nullptr);
    return EntryText(*held, QStringLiteral("project")) + QLatin1Char('_') + EntryText(*held, QStringLiteral("device"));
}

namespace {

// The entry `key` of the map a register holds (references and shares
// followed, as a subscript follows them), or null.
qv2core::Register const* entryOf(qv2core::Register const& holder, std::string_view key)
{
    qv2core::Register const& held = qv2core::resolveRegister(holder, true);
    if (held.kind() == qv2core::K_MAP) {
        auto const found = held.data.map->find(key);
        return found != held.data.map->end() ? &found->second : nullptr;
    }
    if (held.kind() == qv2core::K_CMAP) {
        auto const found = held.data.cmap->find(key);
        return found != held.data.cmap->end() ? &found->second : nullptr;
    }
    return nullptr;
}

} // namespace

std::optional<std::string> PlainParty(RI20::Value& message, std::string_view part)
{
    // Read several times a message: the party's map is found once, its two
    // texts read where they lie and the key made once, at its length.
    qv2core::Register const* const party = entryOf(message.value(), part);
    qv2core::Register const* const project = party ? entryOf(*party, "project") : nullptr;
    qv2core::Register const* const device = party ? entryOf(*party, "device") : nullptr;
    if (!project || !device)
        return std::nullopt;
    qv2core::Register const& projectHeld = qv2core::resolveRegister(*project, false);
    qv2core::Register const& deviceHeld = qv2core::resolveRegister(*device, false);
    if (projectHeld.kind() == qv2core::K_TEXT && deviceHeld.kind() == qv2core::K_TEXT) {
        std::string const& projectText = *projectHeld.data.text;
        std::string const& deviceText = *deviceHeld.data.text;
        std::string key;
        key.reserve(projectText.size() + 1 + deviceText.size());
        key.append(projectText).append(1, '_').append(deviceText);
        return key;
    }
    // Held otherwise (a reference to a text, an object that prints itself):
    // as the value's own reads give them.
    PNewValue const projectValue(const_cast<qv2core::Register*>(project));
    PNewValue const deviceValue(const_cast<qv2core::Register*>(device));
    if (projectValue.Type() != qv2core::V_STRING || deviceValue.Type() != qv2core::V_STRING)
        return std::nullopt;
    return static_cast<std::string>(projectValue) + '_' + static_cast<std::string>(deviceValue);
}

} // namespace MessageRead
