#include "engine/system/GateRecords.h"

#include "engine/value/ClassStruct2.h"
#include "engine/value/IOCon.h"

#include <cstring>

namespace qv2core {
namespace {

// Reads on into `text`: true while more bytes are due; a text beyond the
// limits sets `failed` and ends the read.
bool readingText(TextCursor& cursor, std::string& text, char const* buffer, unsigned long size, unsigned long& used,
                 bool& failed)
{
    switch (cursor.read(text, buffer, size, used)) {
    case TextCursor::More:
        return true;
    case TextCursor::Failed:
        failed = true;
        return false;
    case TextCursor::Done:
        break;
    }
    return false;
}

// The buffer form of a text that may be absent: written as an empty text
// when absent, and present after reading.
class OptionalTextStruct final : public BaseSerialize {
public:
    OptionalTextStruct(std::optional<std::string>& target, bool const& flag) : BaseSerialize(flag), target(target) {}

    bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override
    {
        if (!started) {
            if (!cursor.startWrite(target ? target->size() : 0)) {
                failed = true;
                return false;
            }
            started = true;
        }
        return !cursor.write(target ? std::string_view(*target) : std::string_view(), buffer, size, used);
    }

    bool fromBuffer(char const* buffer, unsigned long size, unsigned long& used) override
    {
        if (!started) {
            cursor.startRead();
            target.emplace();
            started = true;
        }
        return readingText(cursor, *target, buffer, size, used, failed);
    }

private:
    std::optional<std::string>& target;
    TextCursor cursor;
    bool started = false;
};

// A gate command: the command, the flag byte, and the text only when the
// flag is set.
class GateCommandStruct final : public BaseSerialize {
public:
    GateCommandStruct(GateCommand& target, bool const& flag) : BaseSerialize(flag), target(target) {}

    bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override
    {
        if (stage == Stage::Start) {
            unsigned char head[3];
            std::memcpy(head, &target.command, 2);
            head[2] = target.text ? 1 : 0;
            header.start(head, 3);
            stage = Stage::Header;
        }
        if (stage == Stage::Header) {
            if (!header.write(buffer, size, used))
                return true;
            if (!target.text)
                return false;
            if (!text.startWrite(target.text->size())) {
                failed = true;
                return false;
            }
            stage = Stage::Text;
        }
        return !text.write(*target.text, buffer, size, used);
    }

    bool fromBuffer(char const* buffer, unsigned long size, unsigned long& used) override
    {
        if (stage == Stage::Start) {
            header.startRead(3);
            stage = Stage::Header;
        }
        if (stage == Stage::Header) {
            if (!header.read(buffer, size, used))
                return true;
            std::memcpy(&target.command, header.bytes, 2);
            target.text.reset();
            if (header.bytes[2] == 0)
                return false;
            target.text.emplace();
            text.startRead();
            stage = Stage::Text;
        }
        return readingText(text, *target.text, buffer, size, used, failed);
    }

private:
    enum class Stage : std::uint8_t { Start, Header, Text };

    GateCommand& target;
    FixedBytes header;
    TextCursor text;
    Stage stage = Stage::Start;
};

} // namespace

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

BaseSerialize* GateCommand::getSerializer(bool const& flag)
{
    return new GateCommandStruct(*this, flag);
}

void StreamData::toIOCon(IOCon& connection) const
{
    connection.write(data ? *data : std::string());
}

void StreamData::fromIOCon(IOCon& connection, bool)
{
    connection.read(data.emplace());
}

BaseSerialize* StreamData::getSerializer(bool const& flag)
{
    return new OptionalTextStruct(data, flag);
}

void StreamData::ostrOpHelper(std::ostream& stream, unsigned short const&) const
{
    if (data)
        stream << *data;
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

namespace qv2core {

BaseSerialize* SysCall::getSerializer(bool const& flag)
{
    return new ClassStruct2<SysCall, PNewValue, PNewValue>(flag, function, arguments);
}

} // namespace qv2core
