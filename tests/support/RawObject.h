/*
 * Sends fixed bytes under a UID chosen by the test, through a stream or through a buffer
 * serializer that can pause between calls. It is made for sending only: both reading methods take
 * nothing in.
 */
#pragma once

#include "engine/value/BaseSerialize.h"
#include "engine/value/IOCon.h"
#include "engine/value/IOObject.h"

#include <string>

namespace qvtest {

// An object that goes out under another class's UID with a body of given
// bytes, in both forms: what a faulty or hostile peer could send.
class RawObject : public qv2core::IOObject {
public:
    RawObject(unsigned int uid, std::string body) : uid(uid), body(std::move(body)) {}

    unsigned int getUID() const override { return uid; }
    void toIOCon(qv2core::IOCon& connection) const override { connection.writeBytes(body.data(), body.size()); }
    void fromIOCon(qv2core::IOCon&, bool) override {}
    // The serializer refers to `body` without copying it, so this object must outlive it.
    qv2core::BaseSerialize* getSerializer(bool const& flag) override { return new Writer(body, flag); }

private:
    class Writer : public qv2core::BaseSerialize {
    public:
        Writer(std::string const& bytes, bool const& flag) : BaseSerialize(flag), bytes(bytes) {}
        bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override
        {
            // `moved` carries the position from call to call. A body of 10 bytes with room for 4
            // goes out as 4, 4 and 2, and the results are true, true, false.
            long long n = qv2core::bufCopy(buffer + used, bytes.data() + moved,
                                           static_cast<long long>(bytes.size() - moved),
                                           static_cast<long long>(size - used));
            used += static_cast<unsigned long>(n);
            moved += static_cast<std::size_t>(n);
            return moved < bytes.size();
        }
        bool fromBuffer(char const*, unsigned long, unsigned long&) override { return false; }

    private:
        std::string const& bytes;
        std::size_t moved = 0;
    };

    unsigned int uid;
    std::string body;
};

} // namespace qvtest
