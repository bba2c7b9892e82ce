#include "engine/system/Message.h"

#include "engine/binding/ClassStruct2.h"
#include "engine/system/IOCon.h"

namespace qv2core {

std::shared_ptr<Message> Message::createMessage()
{
    auto message = std::make_shared<Message>();
    (*message)[":receiver.device"] = "newDevice";
    (*message)[":receiver.project"] = "";
    (*message)[":receiver.user"] = "";
    message->SMap()["onSend"];
    message->SMap()["onReceive"];
    message->SMap()["onResponse"];
    return message;
}

PNewValue Message::createMessage(PNewValue&)
{
    std::shared_ptr<Message> message = createMessage();
    message->erase("onSend");
    message->erase("onReceive");
    message->erase("onResponse");
    return PNewValue(message);
}

std::string Message::getReceiverString()
{
    PNewValue receiver = (*this)["receiver"];
    for (char const* part : {"project", "user"}) {
        if (static_cast<std::string>(receiver[part]).empty())
            receiver[part] = static_cast<std::string>((*this)[std::string(":sender.") + part]);
    }
    return static_cast<std::string>(receiver["user"]) + "." + static_cast<std::string>(receiver["project"]) + "."
        + static_cast<std::string>(receiver["device"]);
}

BaseSerialize* Message::getSerializer(bool const& flag)
{
    BaseSerialize* body = PNewValue::getSerializer(flag);
    return new ClassStruct2<Message, BaseSerialize*, unsigned int, unsigned char>(flag, body, idWord, hops);
}

void Message::toIOCon(IOCon& connection) const
{
    PNewValue::toIOCon(connection);
    connection.write(idWord).write(hops).write(keepMem);
}

void Message::fromIOCon(IOCon& connection, bool flag)
{
    PNewValue::fromIOCon(connection, flag);
    connection.read(idWord).read(hops).read(keepMem);
}

} // namespace qv2core
