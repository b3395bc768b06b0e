// Loading a 100 MB take two ways in one run: the stream reader
// (`std::ifstream >> float`) and the block reader the viewer uses. Prints
// both speeds in MB/s (10^6 bytes per second) and one summary line:
//   flu-load stream_mb_s=A ours_mb_s=B ratio=R
//
// Also a small tool for memory measurements under /usr/bin/time -v:
//   flu_load_bench --write-take FILE   writes the generated take
//   flu_load_bench --load FILE         loads it with the block reader only
//   flu_load_bench --load-stream FILE  loads it with the stream reader only
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "flu_loader.h"

namespace {

constexpr int markers = 50;
constexpr long long targetBytes = 100'000'000;

std::string takePath;
long long takeBytes = 0;

struct Speed {
    double bytes = 0.0;
    double seconds = 0.0;
    double checksum = 0.0;
    double mbPerSecond() const { return seconds > 0.0 ? bytes / seconds / 1e6 : 0.0; }
};
Speed streamSpeed, oursSpeed;

// Millimetre coordinates with two decimals, as a capture system writes them:
// markers wander about a body that drifts across a room.
bool writeTake(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    std::fprintf(f, "number of_frames %010d\nnumber of_markers %d\nextra count 0\n", 0, markers);
    std::mt19937 random(4242);
    std::normal_distribution<double> jitter(0.0, 3.0);
    std::vector<double> position(3 * markers);
    for (int i = 0; i < 3 * markers; ++i)
        position[static_cast<std::size_t>(i)] = (i % 3 == 1 ? 900.0 : 0.0) + 400.0 * std::sin(i * 1.7);
    long long written = std::ftell(f);
    int frames = 0;
    char line[128];
    while (written < targetBytes) {
        for (int m = 0; m < markers; ++m) {
            double* p = &position[static_cast<std::size_t>(3 * m)];
            for (int a = 0; a < 3; ++a)
                p[a] += jitter(random) + (a == 0 ? 1.5 : 0.0);
            const int n = std::snprintf(line, sizeof line, "%.2f %.2f %.2f\n", p[0], p[1], p[2]);
            std::fwrite(line, 1, static_cast<std::size_t>(n), f);
            written += n;
        }
        ++frames;
    }
    std::fseek(f, 0, SEEK_SET);
    std::fprintf(f, "number of_frames %010d", frames);
    return std::fclose(f) == 0;
}

double checksum(const std::vector<hyperVector>& frames)
{
    double sum = 0.0;
    for (const hyperVector& v : frames)
        for (int i = 0; i < v.size; ++i)
            sum += v.data[i];
    return sum;
}

// The reader the block reader replaces, with the same results.
std::vector<hyperVector> streamLoad(const std::string& path)
{
    std::ifstream in(path);
    std::string word;
    int counts[3] = {0, 0, 0};
    for (int& c : counts)
        in >> word >> word >> c;
    std::vector<hyperVector> frames;
    frames.reserve(static_cast<std::size_t>(counts[0]));
    for (int f = 0; f < counts[0]; ++f) {
        frames.emplace_back(3 * counts[1]);
        float* data = frames.back().data;
        for (int i = 0; i < 3 * counts[1] && in; ++i) {
            float v;
            if (in >> v)
                data[i] = v;
        }
    }
    return frames;
}

// The loader reports its progress on standard output; a benchmark run keeps
// that out of the results table.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }

private:
    int saved;
};

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Speeds are taken from the process's CPU time (user and system, so the
// kernel's share of reading the file counts): the machine is shared, and
// wall time there measures the neighbours as much as the loader. Wall-time
// speeds are shown beside them.
template <typename Load>
void timeLoads(benchmark::State& state, Speed& speed, Load load)
{
    double wall = 0.0;
    for (auto _ : state) {
        const auto startWall = std::chrono::steady_clock::now();
        const double startCpu = processSeconds();
        std::vector<hyperVector> frames = load();
        speed.seconds += processSeconds() - startCpu;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall).count();
        speed.bytes += static_cast<double>(takeBytes);
        state.PauseTiming();
        speed.checksum = checksum(frames);
        frames.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * takeBytes);
    state.counters["MB_per_s"] = speed.mbPerSecond();
    state.counters["wall_MB_per_s"] = speed.bytes / wall / 1e6;
}

void BM_FluLoadStream(benchmark::State& state)
{
    timeLoads(state, streamSpeed, [] { return streamLoad(takePath); });
}
BENCHMARK(BM_FluLoadStream)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FluLoadBlocks(benchmark::State& state)
{
    timeLoads(state, oursSpeed, [] {
        QuietStdout quiet;
        OXAfluLoader take(takePath.c_str());
        return std::move(take.frames);
    });
}
BENCHMARK(BM_FluLoadBlocks)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-take") == 0)
        return writeTake(argv[2]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) {
        OXAfluLoader take(argv[2]);
        std::printf("checksum %.6e\n", checksum(take.frames));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--load-stream") == 0) {
        std::printf("checksum %.6e\n", checksum(streamLoad(argv[2])));
        return 0;
    }

    takePath = (std::filesystem::temp_directory_path() /
                ("flu_load_bench_" + std::to_string(getpid()) + ".flu"))
                   .string();
    if (!writeTake(takePath)) {
        std::fprintf(stderr, "flu_load_bench: cannot write %s\n", takePath.c_str());
        return 1;
    }
    takeBytes = static_cast<long long>(std::filesystem::file_size(takePath));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(takePath);

    if (streamSpeed.seconds > 0.0 && oursSpeed.seconds > 0.0) {
        if (streamSpeed.checksum != oursSpeed.checksum)
            std::printf("flu-load: the two readers disagree (checksums %.9e and %.9e)\n",
                        streamSpeed.checksum, oursSpeed.checksum);
        std::printf("flu-load stream_mb_s=%.1f ours_mb_s=%.1f ratio=%.1f\n", streamSpeed.mbPerSecond(),
                    oursSpeed.mbPerSecond(), oursSpeed.mbPerSecond() / streamSpeed.mbPerSecond());
    }
    return 0;
}
