// Writing and reading a nested value of about 1 MiB in the binary buffer form
// (in gate-sized packets of 1024 bytes), beside cJSON printing and parsing the
// same data as JSON. Prints the throughput of each over its own bytes, and
// how many times faster the binary form handles the same data.
#include "engine/value/PNewValue.h"
#include "engine/value/ValueSerializer.h"

#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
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

BENCHMARK(BinaryWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryRead)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonPrint)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonParse)->Unit(benchmark::kMillisecond);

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
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto rate = [](double bytes, double secs) { return bytes / secs / 1e6; };
    double binary = static_cast<double>(binaryBytes().size());
    double json = static_cast<double>(jsonText().size());
    std::printf("\nSame data: binary form %.0f bytes, JSON %.0f bytes\n", binary, json);
    for (auto [binaryRun, jsonRun, what] : {std::tuple{"BinaryWrite", "JsonPrint", "write"},
                                            std::tuple{"BinaryRead", "JsonParse", "read"}}) {
        if (!reporter.seconds.count(binaryRun) || !reporter.seconds.count(jsonRun))
            continue;
        double b = reporter.seconds[binaryRun];
        double j = reporter.seconds[jsonRun];
        std::printf("%-6s binary %8.1f MB/s   JSON %8.1f MB/s   binary handles the data %.2fx as fast\n", what,
                    rate(binary, b), rate(json, j), j / b);
    }
    benchmark::Shutdown();
    return 0;
}
