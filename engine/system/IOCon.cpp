/*
 * Moves numbers, texts and objects through a stream buffer borrowed from another stream. They all
 * pass through writeBytes and readBytes, which use the buffer directly, so a failed write shows in
 * badbit and a failed read in readAborted. Objects handle their own bodies in toIOCon and
 * fromIOCon, which get this connection to work on.
 */
#include "engine/system/IOCon.h"

#include "engine/system/DriverStub.h"
#include "engine/value/BaseSerialize.h"
#include "engine/value/DebugLog.h"
#include "engine/value/IOObject.h"

#include <algorithm>

namespace qv2core {

IOCon::IOCon(std::basic_ios<char> const& stream) : std::iostream(stream.rdbuf())
{
}

void IOCon::writeBytes(void const* bytes, std::size_t size)
{
    std::streambuf* buffer = rdbuf();
    if (!buffer || buffer->sputn(static_cast<char const*>(bytes), static_cast<std::streamsize>(size)) !=
                       static_cast<std::streamsize>(size))
        setstate(std::ios::badbit);
}

bool IOCon::readBytes(void* bytes, std::size_t size)
{
    if (readAborted)
        return false;
    std::streambuf* buffer = rdbuf();
    if (buffer && buffer->sgetn(static_cast<char*>(bytes), static_cast<std::streamsize>(size)) ==
                      static_cast<std::streamsize>(size))
        return true;
    // A short read has already taken the bytes that were there; they are not put back.
    performEOF();
    return false;
}

void IOCon::performEOF()
{
    debugLine("EOF without thread");
    readAborted = true;
}

IOCon& IOCon::write(std::string_view text)
{
    write(static_cast<std::uint32_t>(text.size()));
    writeBytes(text.data(), text.size());
    return *this;
}

IOCon& IOCon::read(std::string& text)
{
    std::uint32_t length = 0;
    text.clear();
    if (!readBytes(&length, 4))
        return *this;
    if (length > MaxSerialText) {
        abortReading();
        return *this;
    }
    // The text grows with the bytes that actually arrive, whatever length
    // the data announces.
    constexpr std::size_t Chunk = std::size_t(1) << 16;
    while (text.size() < length) {
        // A length of 150000 is read as 65536, 65536 and 18928 bytes.
        std::size_t part = std::min<std::size_t>(Chunk, length - text.size());
        std::size_t start = text.size();
        text.resize(start + part);
        if (!readBytes(text.data() + start, part)) {
            text.clear();
            break;
        }
    }
    return *this;
}

IOCon& IOCon::writeObj(IOObject const& object)
{
    object.toIOCon(*this);
    return *this;
}

IOCon& IOCon::writeObjPtr(std::shared_ptr<IOObject> const& object)
{
    // A null object leaves no trace, not even a UID, so the surrounding format has to tell the
    // reader that none follows.
    if (!object)
        return *this;
    write(static_cast<std::uint32_t>(object->getUID()));
    object->toIOCon(*this);
    return *this;
}

IOCon& IOCon::readObjR(IOObject& object, bool flag)
{
    object.fromIOCon(*this, flag);
    return *this;
}

IOCon& IOCon::readObjPtr(std::shared_ptr<IOObject>& target, bool flag)
{
    // Emptied first, so a UID that cannot be read leaves no old object behind.
    target.reset();
    std::uint32_t uid = 0;
    if (!readBytes(&uid, 4))
        return *this;
    if (uid >= 4096 && stubUnknownDrivers)
        target = std::make_shared<DriverStub>(uid);
    else
        target = IOObject::sharedByUID(uid);
    if (target)
        target->fromIOCon(*this, flag);
    return *this;
}

bool IOCon::enterNested()
{
    // A refused level is not counted: leaveNested belongs only after a true result, or the
    // unsigned count would go wrong.
    if (nesting >= MaxSerialDepth) {
        abortReading();
        return false;
    }
    ++nesting;
    return true;
}

} // namespace qv2core
