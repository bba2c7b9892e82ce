#include "engine/system/GateRecords.h"

#include "engine/system/IOCon.h"

namespace qv2core {

void GateCommand::toIOCon(IOCon& connection) const
{
    connection.write(command).write(text.has_value());
    if (text)
        connection.write(*text);
}

void GateCommand::fromIOCon(IOCon& connection, bool)
{
    bool hasText = false;
    connection.read(command).read(hasText);
    text.reset();
    if (hasText)
        connection.read(text.emplace());
}

void StreamData::toIOCon(IOCon& connection) const
{
    connection.write(data ? *data : std::string());
}

void StreamData::fromIOCon(IOCon& connection, bool)
{
    connection.read(data.emplace());
}

void SysCall::toIOCon(IOCon& connection) const
{
    function.toIOCon(connection);
    arguments.toIOCon(connection);
}

void SysCall::fromIOCon(IOCon& connection, bool flag)
{
    function.fromIOCon(connection, flag);
    arguments.fromIOCon(connection, flag);
}

} // namespace qv2core
