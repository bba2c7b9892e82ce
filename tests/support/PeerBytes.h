#pragma once

#include "engine/system/IOCon.h"
#include "engine/value/BaseSerialize.h"
#include "engine/value/PNewValue.h"

#include <string>
#include <utility>

namespace qvtest {

// A plain value as a foreign peer might send it: the class UID of a value
// and a body of given bytes, the same in both forms. Lets a test send what
// the engine's own writers refuse to write, such as a value nested deeper
// than any reader takes.
class PeerBytesValue : public qv2core::PNewValue {
public:
    explicit PeerBytesValue(std::string body) : body(std::move(body)) {}

    unsigned int getUID() const override { return qv2core::PVALUE; }
    void toIOCon(qv2core::IOCon& connection) const override { connection.writeBytes(body.data(), body.size()); }
    qv2core::BaseSerialize* getSerializer(bool const& flag) override { return new Writer(body, flag); }

    std::string body;

private:
    class Writer final : public qv2core::BaseSerialize {
    public:
        Writer(std::string const& bytes, bool const& flag) : BaseSerialize(flag), bytes(bytes) {}
        bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override
        {
            long long n = qv2core::bufCopy(buffer + used, bytes.data() + moved,
                                           static_cast<long long>(bytes.size() - moved),
                                           static_cast<long long>(size - used));
            used += static_cast<unsigned long>(n);
            moved += static_cast<std::size_t>(n);
            return moved < bytes.size();
        }
        bool fromBuffer(char const*, unsigned long, unsigned long&) override
        {
            failed = true;
            return false;
        }

    private:
        std::string const& bytes;
        std::size_t moved = 0;
    };
};

} // namespace qvtest
