#include "engine/value/ProgramSupport.h"

#include <atomic>
#include <cstdlib>
#include <iostream>

namespace qv2core {
namespace {

std::atomic<ProgramSupport const*> support{nullptr};

} // namespace

void ProgramSupport::install(ProgramSupport const& given)
{
    support.store(&given, std::memory_order_release);
}

ProgramSupport const& ProgramSupport::installed()
{
    ProgramSupport const* current = support.load(std::memory_order_acquire);
    if (!current) {
        std::cerr << "No script machine installed for compiled programs\n";
        std::abort();
    }
    return *current;
}

} // namespace qv2core
