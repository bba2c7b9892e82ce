#include "engine/system/Message.h"

#include "engine/binding/ClassStruct2.h"
#include "engine/system/IOCon.h"

namespace qv2core {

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
