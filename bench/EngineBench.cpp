// Throughput of our CRC kernels against ISA-L, libdeflate and zlib on the
// same buffers, followed by a table of speed ratios (ours / anchor).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/Anchors.h"
#include "common/YieldHook.h"
#include "engine/CrcKernels.h"
#include "engine/clsCRC32.h"
#include "engine/testing/EngineTesting.h"

namespace {

const std::size_t kSizes[] = {64, 2048, 64 << 10, 1 << 20};

const std::vector<std::uint8_t>& data() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> v(1 << 20);
        std::uint32_t s = 0x12345678u;
        for (auto& b : v) {
            s = s * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(s >> 24);
        }
        return v;
    }();
    return bytes;
}

void runKernel(benchmark::State& state, CrcKernel kernel) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::uint8_t* p = data().data();
    std::uint32_t crc = 0;
    for (auto _ : state) {
        crc = kernel(crc, p, n);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The way the file reader feeds a block: the yield hook checked, then the
// kernel, with no emulated call in between.
void runReaderBlock(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::uint8_t* const block = data().data();
    std::uint32_t crc = 0;
    for (auto _ : state) {
        yieldToHost();
        crc = crcUpdate(crc, block, n);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The way the window's compatibility class is called: one engine call per
// block, hook check included.
void runEngineCall(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    clsCRC32 engine;
    const std::span<const std::uint8_t> block(data().data(), n);
    std::int32_t crc = 0;
    for (auto _ : state) {
        crc = engine.CRC32(crc, block, static_cast<double>(n - 1));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Collects each run's time per iteration while printing as usual.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // CPU time, least of the repetitions: the least disturbed by other
        // work on a shared machine.
        for (const auto& r : runs) {
            if (r.error_occurred) continue;
            // With --benchmark_report_aggregates_only only the aggregates come.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            const double ns = r.GetAdjustedCPUTime();
            auto [it, fresh] = nsPerCall.emplace(r.run_name.str(), ns);
            if (!fresh && ns < it->second) it->second = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nsPerCall;
};

bool anchorsAgree() {
    const auto& d = data();
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{2048}, d.size()}) {
        const std::uint32_t ours = crcUpdate(0x01020304u, d.data(), n);
        if (anchors::isal(0x01020304u, d.data(), n) != ours || anchors::libdeflate(0x01020304u, d.data(), n) != ours ||
            anchors::zlib(0x01020304u, d.data(), n) != ours) {
            std::fprintf(stderr, "anchor disagrees with our CRC at length %zu\n", n);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!anchorsAgree()) return 1;
    std::string active = "ours/active(";
    active += tierName(activeTier());
    active += ')';
    for (std::size_t n : kSizes) {
        const auto arg = static_cast<std::int64_t>(n);
        benchmark::RegisterBenchmark(active.c_str(), runKernel, &crcUpdate)->Arg(arg);
        benchmark::RegisterBenchmark("ours/engine-call", runEngineCall)->Arg(arg);
        benchmark::RegisterBenchmark("ours/reader-block", runReaderBlock)->Arg(arg);
        for (CrcTier t : availableTiers()) {
            if (t == CrcTier::Bytewise && n > (64 << 10)) continue;  // too slow to be worth the wait
            std::string name = "ours/tier/";
            name += tierName(t);
            benchmark::RegisterBenchmark(name.c_str(), runKernel, tierKernel(t))->Arg(arg);
        }
        benchmark::RegisterBenchmark("anchor/isal", runKernel, &anchors::isal)->Arg(arg);
        benchmark::RegisterBenchmark("anchor/libdeflate", runKernel, &anchors::libdeflate)->Arg(arg);
        benchmark::RegisterBenchmark("anchor/zlib", runKernel, &anchors::zlib)->Arg(arg);
    }
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // Ratio > 1 means ours is faster.
    std::printf("\nSpeed ratio, %s / anchor, least CPU time per call (higher is better for us):\n", active.c_str());
    std::printf("%10s %12s %10s %10s %10s\n", "size", "ours ns", "isal", "libdeflate", "zlib");
    for (std::size_t n : kSizes) {
        std::string suffix = "/";
        suffix += std::to_string(n);
        auto ns = [&](const std::string& name) {
            const auto it = collector.nsPerCall.find(name + suffix);
            return it == collector.nsPerCall.end() ? 0.0 : it->second;
        };
        const double ours = ns(active);
        if (ours <= 0) continue;
        std::printf("%10zu %12.1f %9.2fx %9.2fx %9.2fx\n", n, ours, ns("anchor/isal") / ours,
                    ns("anchor/libdeflate") / ours, ns("anchor/zlib") / ours);
    }
    return 0;
}
