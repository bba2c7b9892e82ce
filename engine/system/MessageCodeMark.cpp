#include "engine/system/MessageCodeMark.h"

#include <istream>

namespace qv2core::MessageCodeMark {

void append(std::string& bytes, bool messageCode)
{
    if (messageCode)
        bytes.append(Bytes);
}

bool follows(std::istream& file)
{
    std::streambuf* rest = file.rdbuf();
    if (!rest)
        return false;
    // One byte more than the mark: anything after it is not the mark.
    char read[Bytes.size() + 1];
    std::streamsize const got = rest->sgetn(read, sizeof read);
    return got == static_cast<std::streamsize>(Bytes.size()) && std::string_view(read, Bytes.size()) == Bytes;
}

} // namespace qv2core::MessageCodeMark
