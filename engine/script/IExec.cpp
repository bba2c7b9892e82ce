#include "engine/script/IExec.h"

namespace qv2core {

IExec::IExec(std::string code) : code_(std::make_shared<std::string>(std::move(code))) {}

std::string IExec::finishStringLits(std::list<std::string> const* literals)
{
    std::size_t count = literals ? literals->size() : 0;
    std::string pool;
    pool += static_cast<char>(count & 0xFF);
    pool += static_cast<char>((count >> 8) & 0xFF);
    if (literals) {
        for (auto const& literal : *literals) {
            pool += literal;
            pool += '\0';
        }
    }
    return pool;
}

std::string const& IExec::getCode() const
{
    static std::string const none;
    return code_ ? *code_ : none;
}

} // namespace qv2core
