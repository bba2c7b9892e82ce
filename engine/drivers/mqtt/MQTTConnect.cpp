#include "engine/drivers/mqtt/MQTTConnect.h"

#include "engine/value/DebugLog.h"

namespace qv2core {

namespace {

constexpr std::uint8_t UserNameFlag = 0x80;
constexpr std::uint8_t PasswordFlag = 0x40;
constexpr std::uint8_t WillRetainFlag = 0x20;
constexpr std::uint8_t WillQosBits = 0x18;
constexpr std::uint8_t WillFlag = 0x04;
constexpr std::uint8_t CleanFlag = 0x02;

std::string decoded(std::optional<std::string> const& field)
{
    std::string text;
    if (field)
        MQTTPacket::decodeString(*field, text, 0);
    return text;
}

// Reads one encoded field at `offset` as held (with its length bytes).
bool readEncoded(std::string_view bytes, std::size_t& offset, std::string& field)
{
    std::string text;
    std::size_t const used = MQTTPacket::decodeString(bytes, text, offset);
    if (used == 0)
        return false;
    field.assign(bytes.substr(offset, used));
    offset += used;
    return true;
}

} // namespace

std::string const MQTTConnect::protocolName("\x00\x04MQTT", 6);

MQTTConnect::MQTTConnect() : MQTTPacket(CONNECT, true), clientID(getEncodedString("")) {}

bool MQTTConnect::setField(std::optional<std::string>& field, std::uint8_t flag, std::string_view text)
{
    if (text.empty()) {
        flags &= ~flag;
        field.reset();
        return true;
    }
    std::string encoded(text);
    if (!encodeString(encoded))
        return false;
    field = std::move(encoded);
    flags |= flag;
    return true;
}

bool MQTTConnect::setUserName(std::string_view name)
{
    return setField(userName, UserNameFlag, name);
}

bool MQTTConnect::setPwd(std::string_view pwd)
{
    return setField(password, PasswordFlag, pwd);
}

void MQTTConnect::setRetain(bool retain)
{
    flags = retain ? (flags | WillRetainFlag) : (flags & ~WillRetainFlag);
}

bool MQTTConnect::setWillQos(std::uint8_t qos)
{
    setWill(true);
    if (qos > 2)
        return !error(1, "Illegal Qos > 2");
    flags = std::uint8_t((flags & ~WillQosBits) | (qos << 3));
    return true;
}

void MQTTConnect::setWill(bool will)
{
    if (will) {
        flags |= WillFlag;
        if (!willTopic)
            willTopic = getEncodedString("");
        if (!willPayload)
            willPayload = getEncodedString("");
        if (!willProps)
            willProps = std::make_unique<MQTTProperties>();
    } else {
        flags &= ~WillFlag;
        willTopic.reset();
        willPayload.reset();
        willProps.reset();
    }
}

bool MQTTConnect::setWillText(std::optional<std::string>& field, std::string_view text)
{
    std::string encoded = getEncodedString(text);
    if (encoded.empty())
        return false;
    setWill(true);
    field = std::move(encoded);
    return true;
}

bool MQTTConnect::setWillTopic(std::string_view topic)
{
    return setWillText(willTopic, topic);
}

bool MQTTConnect::setWillPayload(std::string_view payload)
{
    return setWillText(willPayload, payload);
}

void MQTTConnect::setClean(bool clean)
{
    flags = clean ? (flags | CleanFlag) : (flags & ~CleanFlag);
}

bool MQTTConnect::setClientID(std::string_view id)
{
    return storeEncoded(clientID, id);
}

std::string MQTTConnect::getUserName() const
{
    return decoded(userName);
}

std::string MQTTConnect::getPwd() const
{
    return decoded(password);
}

std::string MQTTConnect::getWillTopic() const
{
    return decoded(willTopic);
}

std::string MQTTConnect::getWillPayload() const
{
    return decoded(willPayload);
}

std::string MQTTConnect::getClientID() const
{
    std::string text;
    decodeString(clientID, text, 0);
    return text;
}

MQTTProperties& MQTTConnect::willProperties()
{
    if (!willProps)
        setWill(true);
    return *willProps;
}

bool MQTTConnect::setWillProperty(std::uint8_t id, std::uint32_t number)
{
    int const width = MQTTProperties::propertySize(id);
    if (!MQTTProperties::allowedIn(id, MQTTProperties::WillProperties) || width <= 0)
        return false;
    std::string bytes = mqttNumberBytes(width, number);
    if (bytes.empty())
        return !error(1, "value too large");
    return willProperties().setProperty(id, std::move(bytes));
}

bool MQTTConnect::setWillProperty(std::uint8_t id, std::string_view text)
{
    if (!MQTTProperties::allowedIn(id, MQTTProperties::WillProperties) || id == MQTTProperties::UserProperty ||
        MQTTProperties::propertySize(id) != 0)
        return false;
    std::string encoded = getEncodedString(text);
    return !encoded.empty() && willProperties().setProperty(id, std::move(encoded));
}

bool MQTTConnect::setWillUserProperty(std::string_view key, std::string_view value)
{
    std::string pair = getEncodedString(key), encodedValue = getEncodedString(value);
    if (pair.empty() || encodedValue.empty())
        return false;
    willProperties().setUserProperty(pair + encodedValue);
    return true;
}

bool MQTTConnect::removeWillProperty(std::uint8_t id)
{
    return willProps && willProps->removeProperty(id);
}

bool MQTTConnect::removeWillUserProperty(std::string_view key)
{
    std::string encoded = getEncodedString(key);
    return willProps && !encoded.empty() && willProps->removeUserProperty(encoded);
}


std::string MQTTConnect::toData() const
{
    // MQTT 3.1.1 allows a password only after a user name; where it cannot
    // be written its flag is not announced either.
    bool const writePassword = password && (userName || level >= 5);
    std::uint8_t const wireFlags = writePassword ? flags : (flags & ~PasswordFlag);
    std::string body = protocolName;
    body += char(level);
    body += char(wireFlags);
    body += char(keepAlive >> 8);
    body += char(keepAlive & 0xFF);
    putProperties(body);
    body += clientID;
    if (flags & WillFlag) {
        if (level >= 5)
            body += willProps ? willProps->toData() : MQTTProperties().toData();
        body += willTopic.value_or(getEncodedString(""));
        body += willPayload.value_or(getEncodedString(""));
    }
    if (userName)
        body += *userName;
    if (writePassword)
        body += *password;
    return body;
}

bool MQTTConnect::fromData(std::string_view bytes, std::size_t offset)
{
    if (bytes.size() < offset || bytes.substr(offset, protocolName.size()) != protocolName)
        return false;
    offset += protocolName.size();
    if (bytes.size() - offset < 4)
        return false;
    level = std::uint8_t(bytes[offset]);
    flags = std::uint8_t(bytes[offset + 1]);
    keepAlive = std::uint16_t((std::uint8_t(bytes[offset + 2]) << 8) | std::uint8_t(bytes[offset + 3]));
    offset += 4;
    if (!readProperties(bytes, offset) || !readEncoded(bytes, offset, clientID))
        return false;
    if (flags & WillFlag) {
        willProps = std::make_unique<MQTTProperties>();
        if (level >= 5) {
            long const used = willProps->fromData(bytes, offset);
            if (used < 0)
                return false;
            offset += std::size_t(used);
        }
        if (!readEncoded(bytes, offset, willTopic.emplace()) || !readEncoded(bytes, offset, willPayload.emplace()))
            return false;
    }
    if ((flags & UserNameFlag) && !readEncoded(bytes, offset, userName.emplace()))
        return false;
    if ((flags & PasswordFlag) && !readEncoded(bytes, offset, password.emplace()))
        return false;
    if (offset != bytes.size()) {
        debugLine("Some mqtt miscalculation happended");
        return false;
    }
    return true;
}

MQTTConnack::MQTTConnack() : MQTTPacket(CONNACK, true) {}


std::string MQTTConnack::toData() const
{
    std::string body{char(ackFlags), char(returnCode)};
    putProperties(body);
    return body;
}

bool MQTTConnack::fromData(std::string_view bytes, std::size_t offset)
{
    if (bytes.size() < offset || bytes.size() - offset < 2)
        return false;
    ackFlags = std::uint8_t(bytes[offset]);
    returnCode = std::uint8_t(bytes[offset + 1]);
    offset += 2;
    return readProperties(bytes, offset);
}

} // namespace qv2core
