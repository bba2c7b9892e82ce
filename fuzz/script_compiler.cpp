// Compiles arbitrary text as script. Whatever compiles must emit code whose
// stack use is sound, in statement and in value position; its printed text
// must compile back to the same print and the same code, and its stored
// form must read back to the same code.
#include "engine/script/IExec.h"
#include "engine/value/IOCon.h"
#include "engine/value/PNewValue.h"
#include "tests/support/ByteCodeListing.h"

#include <cstdlib>
#include <sstream>
#include <string>

using namespace qv2core;

namespace {

bool unitOf(PNewValue const& value, bool discard, std::string& unit)
{
    PNewValue program = value.toExecCode(nullptr, discard);
    if (program.Type() != V_BINEXEC)
        return false;
    unit = dynamic_cast<IExec&>(*program.data.exec).getCode();
    return true;
}

std::string printed(PNewValue const& value)
{
    std::ostringstream out;
    value.ostrOpHelper(out, 0);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(unsigned char const* data, std::size_t size)
{
    std::string text(":");
    text.append(reinterpret_cast<char const*>(data), size);
    PNewValue value(text);
    if (value.Type() == V_ERROR)
        return 0;

    std::string statement;
    std::string expression;
    if (!unitOf(value, true, statement) || !unitOf(value, false, expression))
        return 0;
    if (!qvtest::stackProblem(statement, 0).empty() || !qvtest::stackProblem(expression, 1).empty())
        std::abort();

    if (value.kind() != K_EXEC)
        return 0;
    std::string once = printed(value);
    PNewValue again(":" + once);
    std::string reparsed;
    if (again.Type() == V_ERROR || printed(again) != once || !unitOf(again, true, reparsed) || reparsed != statement)
        std::abort();

    std::stringstream stored;
    {
        IOCon connection(stored);
        value.toIOCon(connection);
    }
    PNewValue reread;
    {
        IOCon connection(stored);
        reread.fromIOCon(connection, true);
    }
    std::string fromStored;
    if (!unitOf(reread, true, fromStored) || fromStored != statement)
        std::abort();
    return 0;
}
