// Writing and reading a nested value of about 1 MiB in the binary buffer form
// (in gate-sized packets of 1024 bytes), beside cJSON printing and parsing the
// same data as JSON and msgpack-c packing the same values from its object tree
// into packets of the same size and unpacking them with its streaming
// unpacker fed the same packets; each read ends with its tree freed. Prints
// the throughput of each over its own bytes, and how many times faster the
// binary form handles the same data.
#include "engine/value/PNewValue.h"
#include "engine/value/ValueSerializer.h"

#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>
#include <malloc.h>
#include <msgpack.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace qv2core;

namespace {

constexpr unsigned long Packet = 1024;

void put(PNewValue& map, std::string const& key, PNewValue element)
{
    Register& slot = map.SMap()[key];
    slot.adopt(element.invalidate());
}

// Device-like records: names, settings, readings and small histories.
PNewValue sampleValue()
{
    PNewValue root(V_MAP);
    for (int device = 0; device < 1500; ++device) {
        PNewValue record(V_MAP);
        put(record, "name", PNewValue("device-" + std::to_string(device) + "-living-room-sensor"));
        put(record, "enabled", PNewValue(device % 3 != 0));
        put(record, "port", PNewValue(static_cast<unsigned>(1000 + device)));
        put(record, "offset", PNewValue(-device * 37));
        put(record, "scale", PNewValue(0.1 * device + 0.05));

        PNewValue readings(V_ARRAY);
        for (int i = 0; i < 40; ++i)
            readings.Vector().push_back(PNewValue(i % 2 ? 21.5 + i * 0.013 : static_cast<double>(i * device))
                                            .invalidate());
        put(record, "readings", std::move(readings));

        PNewValue history(V_LIST);
        for (int i = 0; i < 6; ++i) {
            PNewValue entry(V_MAP);
            put(entry, "event", PNewValue(i % 2 ? "threshold crossed" : "restart"));
            put(entry, "at", PNewValue(static_cast<unsigned long long>(1700000000ull + device * 100 + i)));
            history.List().push_back(entry.invalidate());
        }
        put(record, "history", std::move(history));
        put(root, "dev" + std::to_string(100000 + device), std::move(record));
    }
    return root;
}

PNewValue const& value()
{
    static PNewValue const sample = sampleValue();
    return sample;
}

std::string writeBinary(PNewValue const& v)
{
    std::string out;
    std::unique_ptr<BaseSerialize> writer(const_cast<PNewValue&>(v).getSerializer(true));
    char packet[Packet];
    for (;;) {
        unsigned long used = 0;
        bool more = writer->toBuffer(packet, Packet, used);
        out.append(packet, used);
        if (!more)
            return out;
    }
}

std::string const& binaryBytes()
{
    static std::string const bytes = writeBinary(value());
    return bytes;
}

cJSON* jsonTree()
{
    static cJSON* const tree = value().toJSON(false);
    return tree;
}

std::string const& jsonText()
{
    static std::string const text = [] {
        char* printed = cJSON_PrintUnformatted(jsonTree());
        std::string out(printed);
        cJSON_free(printed);
        return out;
    }();
    return text;
}

// The same values as msgpack: every map a map, arrays and lists arrays, and
// each number, text and truth value in its own msgpack type.
void packRegister(msgpack_packer& pk, Register const& r)
{
    switch (r.kind()) {
    case K_UINT:
        msgpack_pack_uint64(&pk, r.data.u);
        return;
    case K_INT:
        msgpack_pack_int64(&pk, r.data.i);
        return;
    case K_DOUBLE:
        msgpack_pack_double(&pk, r.data.d);
        return;
    case K_BOOL:
        r.data.b ? msgpack_pack_true(&pk) : msgpack_pack_false(&pk);
        return;
    case K_TEXT:
        msgpack_pack_str_with_body(&pk, r.data.text->data(), r.data.text->size());
        return;
    case K_MAP:
        msgpack_pack_map(&pk, r.data.map->size());
        for (auto const& [key, element] : *r.data.map) {
            msgpack_pack_str_with_body(&pk, key.data(), key.size());
            packRegister(pk, element);
        }
        return;
    case K_ARRAY:
        msgpack_pack_array(&pk, r.data.array->size());
        for (Register const& element : *r.data.array)
            packRegister(pk, element);
        return;
    case K_LIST:
        msgpack_pack_array(&pk, r.data.list->size());
        for (Register const& element : *r.data.list)
            packRegister(pk, element);
        return;
    default:
        std::fprintf(stderr, "sample holds a kind msgpack is not given: %d\n", r.kind());
        std::abort();
    }
}

std::string const& msgpackBytes()
{
    static std::string const bytes = [] {
        msgpack_sbuffer buffer;
        msgpack_sbuffer_init(&buffer);
        msgpack_packer pk;
        msgpack_packer_init(&pk, &buffer, msgpack_sbuffer_write);
        packRegister(pk, value());
        std::string out(buffer.data, buffer.size);
        msgpack_sbuffer_destroy(&buffer);
        return out;
    }();
    return bytes;
}

// msgpack's own tree of the values, which its packer writes from as cJSON
// prints from its tree.
msgpack_object const& msgpackTree()
{
    static msgpack_unpacked* const tree = [] {
        auto* unpacked = new msgpack_unpacked;
        msgpack_unpacked_init(unpacked);
        std::string const& bytes = msgpackBytes();
        if (msgpack_unpack_next(unpacked, bytes.data(), bytes.size(), nullptr) != MSGPACK_UNPACK_SUCCESS) {
            std::fprintf(stderr, "msgpack could not read its own bytes\n");
            std::abort();
        }
        return unpacked;
    }();
    return tree->data;
}

void BinaryWrite(benchmark::State& state)
{
    PNewValue& v = const_cast<PNewValue&>(value());
    char packet[Packet];
    for (auto _ : state) {
        std::unique_ptr<BaseSerialize> writer(v.getSerializer(true));
        unsigned long total = 0;
        for (bool more = true; more;) {
            unsigned long used = 0;
            more = writer->toBuffer(packet, Packet, used);
            benchmark::DoNotOptimize(packet);
            total += used;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * binaryBytes().size()));
}

void BinaryRead(benchmark::State& state)
{
    std::string const& bytes = binaryBytes();
    for (auto _ : state) {
        PNewValue read;
        std::unique_ptr<BaseSerialize> reader(read.getSerializer(true));
        for (std::size_t start = 0; start < bytes.size(); start += Packet) {
            unsigned long size = std::min<std::size_t>(Packet, bytes.size() - start);
            unsigned long used = 0;
            reader->fromBuffer(bytes.data() + start, size, used);
        }
        benchmark::DoNotOptimize(read.Size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void JsonPrint(benchmark::State& state)
{
    for (auto _ : state) {
        char* printed = cJSON_PrintUnformatted(jsonTree());
        benchmark::DoNotOptimize(printed);
        cJSON_free(printed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * jsonText().size()));
}

void JsonParse(benchmark::State& state)
{
    std::string const& text = jsonText();
    for (auto _ : state) {
        cJSON* tree = cJSON_ParseWithLength(text.data(), text.size());
        benchmark::DoNotOptimize(tree);
        cJSON_Delete(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// msgpack's packer hands its bytes on in packets of the same 1024 bytes as the
// binary form's writer fills, each passed on before the next is begun, so
// that neither side keeps the whole 1 MiB in memory.
struct PacketSink {
    char packet[Packet];
    std::size_t used = 0;
    std::size_t total = 0;
};

int writePackets(void* data, char const* bytes, std::size_t length)
{
    auto& sink = *static_cast<PacketSink*>(data);
    if (Packet - sink.used > length) {
        std::memcpy(sink.packet + sink.used, bytes, length);
        sink.used += length;
        return 0;
    }
    while (length > 0) {
        std::size_t const n = std::min(length, Packet - sink.used);
        std::memcpy(sink.packet + sink.used, bytes, n);
        sink.used += n;
        bytes += n;
        length -= n;
        if (sink.used == Packet) {
            benchmark::DoNotOptimize(sink.packet);
            sink.total += Packet;
            sink.used = 0;
        }
    }
    return 0;
}

void MsgpackPack(benchmark::State& state)
{
    msgpack_object const& tree = msgpackTree();
    // The packer writes the sample's bytes from its tree (checked once).
    static bool const packsTheSample = [&tree] {
        msgpack_sbuffer buffer;
        msgpack_sbuffer_init(&buffer);
        msgpack_packer pk;
        msgpack_packer_init(&pk, &buffer, msgpack_sbuffer_write);
        msgpack_pack_object(&pk, tree);
        bool const same = std::string_view(buffer.data, buffer.size) == msgpackBytes();
        msgpack_sbuffer_destroy(&buffer);
        return same;
    }();
    if (!packsTheSample) {
        state.SkipWithError("msgpack packed other bytes than the sample's");
        return;
    }
    PacketSink sink;
    msgpack_packer pk;
    msgpack_packer_init(&pk, &sink, writePackets);
    for (auto _ : state) {
        sink.used = 0;
        sink.total = 0;
        msgpack_pack_object(&pk, tree);
        benchmark::DoNotOptimize(sink.packet);
        sink.total += sink.used;
        if (sink.total != msgpackBytes().size())
            state.SkipWithError("msgpack packed another number of bytes than the sample's");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msgpackBytes().size()));
}

void MsgpackUnpack(benchmark::State& state)
{
    std::string const& bytes = msgpackBytes();
    for (auto _ : state) {
        msgpack_unpacker unpacker;
        msgpack_unpacker_init(&unpacker, MSGPACK_UNPACKER_INIT_BUFFER_SIZE);
        msgpack_unpacked read;
        msgpack_unpacked_init(&read);
        msgpack_unpack_return result = MSGPACK_UNPACK_CONTINUE;
        for (std::size_t start = 0; start < bytes.size(); start += Packet) {
            std::size_t const size = std::min<std::size_t>(Packet, bytes.size() - start);
            msgpack_unpacker_reserve_buffer(&unpacker, size);
            std::memcpy(msgpack_unpacker_buffer(&unpacker), bytes.data() + start, size);
            msgpack_unpacker_buffer_consumed(&unpacker, size);
            result = msgpack_unpacker_next(&unpacker, &read);
        }
        if (result != MSGPACK_UNPACK_SUCCESS || read.data.type != MSGPACK_OBJECT_MAP)
            state.SkipWithError("msgpack did not read the sample whole");
        benchmark::DoNotOptimize(read.data.via.map.size);
        msgpack_unpacked_destroy(&read);
        msgpack_unpacker_destroy(&unpacker);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BinaryWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryRead)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonPrint)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(MsgpackPack)->Unit(benchmark::kMillisecond);
BENCHMARK(MsgpackUnpack)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every run for the closing summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        for (Run const& run : runs)
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3; // milliseconds
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    // The heap keeps what it is given back between rounds, as a long-running
    // engine's does: otherwise whether glibc returns the top of the heap to the
    // system after a round, and faults it in again in the next, depends on what
    // ran before, and msgpack-c's unpacking (its zone and buffer are malloc's)
    // ran three to four times slower with the reading benchmarks alone than in
    // the whole program.
    if (!mallopt(M_TRIM_THRESHOLD, 256 << 20) || !mallopt(M_MMAP_THRESHOLD, 32 << 20))
        std::fprintf(stderr, "the heap's thresholds could not be set; figures depend on the benchmarks run\n");
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto rate = [](double bytes, double secs) { return bytes / secs / 1e6; };
    double binary = static_cast<double>(binaryBytes().size());
    double json = static_cast<double>(jsonText().size());
    double msgpack = static_cast<double>(msgpackBytes().size());
    std::printf("\nSame data: binary form %.0f bytes, JSON %.0f bytes, msgpack %.0f bytes\n", binary, json, msgpack);
    for (auto [binaryRun, otherRun, other, otherBytes, what] :
         {std::tuple{"BinaryWrite", "JsonPrint", "JSON", json, "write"},
          std::tuple{"BinaryRead", "JsonParse", "JSON", json, "read"},
          std::tuple{"BinaryWrite", "MsgpackPack", "msgpack", msgpack, "write"},
          std::tuple{"BinaryRead", "MsgpackUnpack", "msgpack", msgpack, "read"}}) {
        if (!reporter.seconds.count(binaryRun) || !reporter.seconds.count(otherRun))
            continue;
        double b = reporter.seconds[binaryRun];
        double o = reporter.seconds[otherRun];
        std::printf("%-6s binary %8.1f MB/s   %-7s %8.1f MB/s   binary handles the data %.2fx as fast\n", what,
                    rate(binary, b), other, rate(otherBytes, o), o / b);
    }
    benchmark::Shutdown();
    return 0;
}
