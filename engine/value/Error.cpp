#include "engine/value/Error.h"

#include "engine/value/ByteCode.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/IOCon.h"

#include <cstdint>

namespace qv2core {

PNewValue const Error::OK(Error::Create(0, ""));
PNewValue const Error::ERRROR(Error::Create(1, ""));

Value2* Error::Create(int const& number, std::string const& description)
{
    return new Error(number, description);
}

PNewValue errorValue(std::string const& description, int number)
{
    return PNewValue(Error::Create(number, description));
}

void Error::ostrOpHelper(std::ostream& stream, unsigned short const&) const
{
    if (number != 0)
        stream << "ErrorCode:" << std::to_string(number); // never grouped by a locale the stream carries
    else
        stream << "OK";
    if (!description.empty())
        stream << "(" << description << ")";
}

vtype Error::getvtype() const
{
    return number == 0 ? V_OK : V_ERROR;
}

void* Error::get()
{
    return &number;
}

bool Error::getAs(void* out, vtype const& type) const
{
    switch (type) {
    case V_BOOLEAN: *static_cast<bool*>(out) = number != 0; return true;
    case V_UINT8: *static_cast<std::uint8_t*>(out) = static_cast<std::uint8_t>(number); return true;
    case V_UINT16: *static_cast<std::uint16_t*>(out) = static_cast<std::uint16_t>(number); return true;
    case V_UINT32: *static_cast<std::uint32_t*>(out) = static_cast<std::uint32_t>(number); return true;
    case V_UINT64: *static_cast<std::uint64_t*>(out) = static_cast<std::uint64_t>(number); return true;
    case V_INT8: *static_cast<std::int8_t*>(out) = static_cast<std::int8_t>(number); return true;
    case V_INT16: *static_cast<std::int16_t*>(out) = static_cast<std::int16_t>(number); return true;
    case V_INT32: *static_cast<std::int32_t*>(out) = number; return true;
    case V_INT64: *static_cast<std::int64_t*>(out) = number; return true;
    case V_FLOAT: *static_cast<float*>(out) = static_cast<float>(number); return true;
    case V_DOUBLE: *static_cast<double*>(out) = number; return true;
    case V_STRING: *static_cast<std::string*>(out) = printed(); return true;
    default: return false;
    }
}

bool Error::set(void* in, vtype const& type)
{
    switch (type) {
    case V_UINT8: number = *static_cast<std::uint8_t*>(in); return true;
    case V_UINT16: number = *static_cast<std::uint16_t*>(in); return true;
    case V_UINT32: number = static_cast<int>(*static_cast<std::uint32_t*>(in)); return true;
    case V_UINT64: number = static_cast<int>(*static_cast<std::uint64_t*>(in)); return true;
    case V_INT8: number = *static_cast<std::int8_t*>(in); return true;
    case V_INT16: number = *static_cast<std::int16_t*>(in); return true;
    case V_INT32: number = *static_cast<std::int32_t*>(in); return true;
    case V_INT64: number = static_cast<int>(*static_cast<std::int64_t*>(in)); return true;
    case V_FLOAT: number = static_cast<int>(*static_cast<float*>(in)); return true;
    case V_DOUBLE: number = static_cast<int>(*static_cast<double*>(in)); return true;
    case V_STRING: description = *static_cast<std::string*>(in); return true;
    default: return false;
    }
}

bool Error::operator<(Value2 const& other) const
{
    vtype otherType = other.getvtype();
    if (otherType != V_OK && otherType != V_ERROR)
        return otherType < V_ERROR;
    auto const* error = dynamic_cast<Error const*>(&other);
    if (!error)
        return getvtype() < otherType;
    if (number != error->number)
        return number < error->number;
    return description < error->description;
}

Value2* Error::clone() const
{
    return new Error(number, description);
}

std::string Error::toExecCode(std::list<std::string>*, bool const& discard) const
{
    std::string code{static_cast<char>(bytecode::byteOf(bytecode::Op::PUSH)), static_cast<char>(getvtype())};
    if (discard)
        code += static_cast<char>(bytecode::byteOf(bytecode::Op::POP));
    return code;
}

} // namespace qv2core

namespace qv2core {

void Error::toIOCon(IOCon& connection) const
{
    connection.write(static_cast<std::int32_t>(number)).write(description);
}

void Error::fromIOCon(IOCon& connection, bool)
{
    connection.read(number).read(description);
}

BaseSerialize* Error::getSerializer(bool const& flag)
{
    return new ClassStruct2<Error, int, std::string>(flag, number, description);
}

} // namespace qv2core
