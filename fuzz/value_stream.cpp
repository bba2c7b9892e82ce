// Reads arbitrary bytes as an object in the stream form (class UID, then the
// body) on a stream connection, and checks that an object read back writes
// the same bytes each further round.
#include "engine/assembly/RegisterLib.h"
#include "engine/value/IOCon.h"
#include "engine/value/IOObject.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

using namespace qv2core;

namespace {

std::shared_ptr<IOObject> readObject(std::string const& input, bool stubUnknownDrivers, bool& aborted)
{
    std::stringstream stream(input);
    IOCon connection(stream);
    connection.stubUnknownDrivers = stubUnknownDrivers;
    std::shared_ptr<IOObject> object;
    connection.readObjPtr(object, false);
    aborted = connection.readAborted;
    return object;
}

std::string written(std::shared_ptr<IOObject> const& object)
{
    std::stringstream stream;
    IOCon connection(stream);
    connection.writeObjPtr(object);
    if (connection.writeFailed())
        std::abort();
    return stream.str();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerLib();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(unsigned char const* data, std::size_t size)
{
    std::string input(reinterpret_cast<char const*>(data), size);
    for (bool stubs : {true, false}) {
        bool aborted = false;
        std::shared_ptr<IOObject> object = readObject(input, stubs, aborted);
        if (!object || aborted)
            continue;
        std::string once = written(object);
        std::shared_ptr<IOObject> again = readObject(once, stubs, aborted);
        if (!again || aborted)
            std::abort();
        std::string twice = written(again);
        std::shared_ptr<IOObject> third = readObject(twice, stubs, aborted);
        if (!third || aborted || written(third) != twice)
            std::abort();
    }
    return 0;
}
