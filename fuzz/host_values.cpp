// Framework values of any shape given to the host binding: a Variant tree
// decoded from the input is stored into an engine value, read back, walked
// by subscripts (keys and positions from the input) and cloned. Nothing may
// crash, leak or read freed memory; a value read back stores again to the
// same engine value.
#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "ravik/rvk/PlainHost.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr std::int64_t LargeValue = 1 << 16;

struct Input {
    std::uint8_t const* data;
    std::size_t size;
    std::size_t at = 0;
    // A text that begins with ":" was decoded (script, compiled on storing).
    bool script = false;
    bool empty() const { return at >= size; }
    std::uint8_t byte() { return empty() ? 0 : data[at++]; }
    std::string text()
    {
        std::size_t n = byte() % 8;
        std::string t;
        while (n-- && !empty())
            t.push_back(static_cast<char>(byte()));
        script = script || (!t.empty() && t[0] == ':');
        return t;
    }
};

rvk::Variant decode(Input& in, int depth)
{
    switch (in.byte() % (depth < 4 ? 10 : 7)) {
    case 0: return rvk::Variant();
    case 1: return rvk::Variant(static_cast<std::int32_t>(static_cast<std::int8_t>(in.byte())));
    case 2: return rvk::Variant(static_cast<std::int64_t>(in.byte()) << (in.byte() % 56));
    case 3: return rvk::Variant(static_cast<std::uint64_t>(in.byte()) << (in.byte() % 60));
    case 4: return rvk::Variant(static_cast<double>(static_cast<std::int8_t>(in.byte())) / 8);
    case 5: return rvk::Variant(in.text());
    case 6: return rvk::Variant(in.byte() % 2 == 0);
    case 7: {
        auto d = std::make_shared<rvk::PlainDictionary>();
        for (int n = in.byte() % 4; n > 0; --n)
            d->Value(in.byte() % 2 ? rvk::Variant(in.text()) : rvk::Variant(std::int32_t(in.byte())),
                     decode(in, depth + 1));
        return rvk::Variant(d);
    }
    case 8: {
        auto a = std::make_shared<rvk::Array>(in.byte() % 13);
        for (int n = in.byte() % 4; n > 0; --n)
            a->Add(decode(in, depth + 1));
        return rvk::Variant(a);
    }
    default: {
        auto data = std::make_shared<qv2core::RI20::FunctionData>();
        data->Params = in.text();
        return rvk::Variant(data);
    }
    }
}

std::string printed(qv2core::PNewValue const& v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static rvk::PlainHost host;
    static bool const entered = (RVKPluginMain(&host), true);
    (void)entered;
    std::cout.setstate(std::ios::failbit);

    Input in{data, size};
    rvk::Variant const variant = decode(in, 0);
    auto value = std::make_shared<qv2core::RI20::Value>(variant);
    rvk::Variant const back = value->Val();
    // Script texts compile and do not come back as the same value; only
    // values without them are compared.
    bool const plain = !in.script;
    auto again = std::make_shared<qv2core::RI20::Value>(back);
    if (plain && printed(again->value()) != printed(value->value()))
        __builtin_trap();

    std::shared_ptr<qv2core::RI20::Value> cursor = value;
    while (!in.empty() && cursor) {
        rvk::Variant sub = in.byte() % 2 ? rvk::Variant(in.text()) : rvk::Variant(std::int64_t(in.byte() % 8));
        switch (in.byte() % 4) {
        case 0: cursor = cursor->Subscript(sub); break;
        case 1: cursor->Erase(sub); break;
        case 2: cursor->Val(decode(in, 2)); break;
        default: cursor = cursor->Clone(); break;
        }
        // A path may grow an array to the engine's index limit; converting
        // millions of elements says nothing new, so large values are skipped.
        if (cursor && cursor->Size() < LargeValue)
            (void)cursor->Val();
    }
    if (value->Size() < LargeValue)
        (void)value->Val();
    return 0;
}
