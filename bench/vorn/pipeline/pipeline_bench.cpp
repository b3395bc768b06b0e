// Per-frame cost of the vision pipeline (segmentFrame, then the regions and
// their candidates) against OpenCV's background subtractors followed by
// connected-component labelling, on the same 640 x 480 frame sequences: the
// real street video and a synthetic scene. Ours runs as the tracker runs it
// (segmentAndFindCandidates); on the real video also as the three separate
// calls segmentFrame + findRegions + extractCandidates, which build every
// region.
// Every iteration is one full five-frame cycle, so the learning frame
// counts; times are per frame. Also the rebuild of all 140 000 pixel models.
// Each benchmark runs five times, in an order shuffled across all
// benchmarks, and the summary takes the median run: on a shared (virtual)
// machine single runs of a few seconds vary by a fifth or more.
#include <benchmark/benchmark.h>

#include <opencv2/bgsegm.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "segmentation.h"
#include "synthetic_scene.h"
#include "video_frames.h"

namespace {

constexpr int frameWidth = 640, frameHeight = 480;
constexpr int sequenceLength = 100;  // a multiple of the five-frame cycle
constexpr int cycle = 5;

struct Sequence {
    std::vector<std::vector<std::uint8_t>> frames;  // 640 x 480, four bytes per pixel
    std::vector<cv::Mat> half;                      // 320 x 240 BGR, every second pixel
};

void addHalf(Sequence& s)
{
    const cv::Mat full(frameHeight, frameWidth, CV_8UC4, s.frames.back().data());
    cv::Mat bgr, half;
    cv::cvtColor(full, bgr, cv::COLOR_BGRA2BGR);
    cv::resize(bgr, half, cv::Size(frameWidth / 2, frameHeight / 2), 0, 0, cv::INTER_NEAREST);
    s.half.push_back(half);
}

const Sequence& realSequence()
{
    static const Sequence s = [] {
        Sequence seq;
        VideoFrames video(std::string(ZEVALON_SHARED_DIR) + "/video/vtest.avi", frameWidth,
                          frameHeight);
        std::vector<std::uint8_t> pixels;
        while (static_cast<int>(seq.frames.size()) < sequenceLength && video.next(pixels)) {
            seq.frames.push_back(pixels);
            addHalf(seq);
        }
        if (static_cast<int>(seq.frames.size()) < sequenceLength) {
            seq.frames.clear();
            seq.half.clear();
        }
        return seq;
    }();
    return s;
}

const Sequence& syntheticSequence()
{
    static const Sequence s = [] {
        Sequence seq;
        SyntheticScene scene(frameWidth, frameHeight, 4);
        for (int i = 0; i < sequenceLength; ++i) {
            scene.render(i);
            seq.frames.push_back(scene.bytes());
            addHalf(seq);
        }
        return seq;
    }();
    return s;
}

const Sequence& sequenceFor(int which) { return which == 0 ? realSequence() : syntheticSequence(); }

constexpr int repetitions = 5;

// The median over the repetitions of each counter, by the name a benchmark
// gives its run (its label), for the summary. Google Benchmark also calls a
// benchmark for short trial runs that size the iteration count; only the
// repetitions reach its reporter.
std::map<std::string, std::map<std::string, double>> medians;

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.report_label.empty())
                for (const auto& counter : run.counters)
                    medians[run.report_label][counter.first] = counter.second.value;
        ConsoleReporter::ReportRuns(runs);
    }
};

double processSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void record(benchmark::State& state, const std::string& name, double seconds, double cpuSeconds,
            long frames)
{
    state.counters["frame_ms"] = benchmark::Counter(1000.0 * seconds / static_cast<double>(frames));
    state.counters["cpu_frame_ms"] =
        benchmark::Counter(1000.0 * cpuSeconds / static_cast<double>(frames));
    state.SetLabel(name);
}

// One frame of the pipeline as the tracker runs it, or as the three calls.
void processFrame(std::vector<std::uint8_t>& pixels, int counter, bool threeCalls)
{
    ZNTrgbImage frame{pixels.data(), frameWidth, frameHeight, 1.0f, 1.0f, 1.0f, 0, 1, 4};
    foregroundMask.setGeometry(0, 0, frameWidth / 2, frameHeight / 2);
    if (threeCalls) {
        segmentFrame(frame, counter % cycle == 0, false);
        foregroundMask.findRegions(maxRegionPixels, regionList, regionSeedStep);
        extractCandidates();
    } else {
        segmentAndFindCandidates(frame, counter % cycle == 0, false);
    }
}

void BM_Ours(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const bool threeCalls = state.range(2) != 0;
    const Sequence& seq = sequenceFor(which);
    if (seq.frames.empty()) {
        state.SkipWithError("the real video could not be decoded (gst-launch-1.0, ../shared/video)");
        return;
    }
    setSegmentationThreads(threads);
    rebuildPixelModels();
    // Without the classification map nothing is painted, so the frames are
    // used in place.
    std::vector<std::vector<std::uint8_t>> frames = seq.frames;
    int counter = 1, index = 0;
    // One pass over the sequence first: the models hold a background.
    for (int i = 0; i < sequenceLength; ++i, ++counter)
        processFrame(frames[i], counter, threeCalls);
    double seconds = 0.0, cpuSeconds = 0.0, learningSeconds = 0.0;
    long processed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processSeconds();
        for (int f = 0; f < cycle; ++f) {
            const auto frameStart = std::chrono::steady_clock::now();
            processFrame(frames[index], counter, threeCalls);
            if (counter % cycle == 0)
                learningSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
            ++counter;
            index = (index + 1) % sequenceLength;
        }
        cpuSeconds += processSeconds() - cpuStart;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        processed += cycle;
    }
    // The learning frame apart from the other four (wall clock).
    const double cycles = static_cast<double>(processed / cycle);
    state.counters["learn_frame_ms"] = benchmark::Counter(1000.0 * learningSeconds / cycles);
    state.counters["plain_frame_ms"] =
        benchmark::Counter(1000.0 * (seconds - learningSeconds) / (cycles * (cycle - 1)));
    record(state, std::string(threeCalls ? "ours_calls_" : "ours_") +
                      (which == 0 ? "real" : "synthetic") + "_" + std::to_string(threads) + "t",
           seconds, cpuSeconds, processed);
}

using Subtractor = cv::Ptr<cv::BackgroundSubtractor>;

void BM_OpenCV(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const bool mog2 = state.range(2) == 0;
    const Sequence& seq = sequenceFor(which);
    if (seq.frames.empty()) {
        state.SkipWithError("the real video could not be decoded (gst-launch-1.0, ../shared/video)");
        return;
    }
    cv::setNumThreads(threads);
    Subtractor subtractor = mog2 ? Subtractor(cv::createBackgroundSubtractorMOG2())
                                 : Subtractor(cv::bgsegm::createBackgroundSubtractorMOG());
    cv::Mat foreground, labels, stats, centroids;
    for (int i = 0; i < sequenceLength; ++i)
        subtractor->apply(seq.half[i], foreground);
    double seconds = 0.0, cpuSeconds = 0.0;
    long frames = 0;
    int index = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processSeconds();
        for (int f = 0; f < cycle; ++f) {
            subtractor->apply(seq.half[index], foreground);
            benchmark::DoNotOptimize(
                cv::connectedComponentsWithStats(foreground, labels, stats, centroids, 8, CV_32S));
            index = (index + 1) % sequenceLength;
        }
        cpuSeconds += processSeconds() - cpuStart;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += cycle;
    }
    record(state, std::string(mog2 ? "mog2_cc_" : "bgsegm_cc_") + (which == 0 ? "real" : "synthetic") +
                      "_" + std::to_string(threads) + "t",
           seconds, cpuSeconds, frames);
}

void BM_RebuildPixelModels(benchmark::State& state)
{
    double seconds = 0.0;
    long rebuilds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rebuildPixelModels();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++rebuilds;
    }
    state.counters["rebuild_ms"] = benchmark::Counter(1000.0 * seconds / static_cast<double>(rebuilds));
    state.SetLabel("rebuild");
}

// Arguments: sequence (0 real, 1 synthetic), threads, then for ours the
// calls (0 as the tracker, 1 the three separate calls), for OpenCV the
// subtractor (0 MOG2, 1 bgsegm MOG).
void oursArguments(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 2}) {
        for (int which : {0, 1})
            b->Args({which, threads, 0});
        b->Args({0, threads, 1});
    }
}
void openCVArguments(benchmark::internal::Benchmark* b)
{
    for (int which : {0, 1})
        for (int threads : {1, 2})
            for (int kind : {0, 1})
                b->Args({which, threads, kind});
}

BENCHMARK(BM_RebuildPixelModels)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(repetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Ours)
    ->Apply(oursArguments)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(repetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenCV)
    ->Apply(openCVArguments)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(repetitions)
    ->ReportAggregatesOnly(true);

// A run's median counter (0 when the benchmark did not run).
double get(const std::string& name, const char* counter = "frame_ms")
{
    const auto run = medians.find(name);
    if (run == medians.end())
        return 0.0;
    const auto value = run->second.find(counter);
    return value == run->second.end() ? 0.0 : value->second;
}

}  // namespace

int main(int argc, char** argv)
{
    // The repetitions of all benchmarks run in a shuffled order, so a slow
    // spell of the machine falls on both sides of a comparison alike rather
    // than on whichever ran then. Flags given on the command line come
    // later and win.
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    argc = static_cast<int>(arguments.size());
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nPer-frame milliseconds (640 x 480 frames, averaged over five-frame cycles; "
                "median of %d runs; ours %d cells at a time)\n", repetitions, segmentationLanes());
    std::printf("%-10s %-28s %10s %10s\n", "sequence", "pipeline", "1 thread", "2 threads");
    for (const char* seq : {"real", "synthetic"}) {
        const std::string s = seq;
        std::printf("%-10s %-28s %10.3f %10.3f\n", seq, "ours", get("ours_" + s + "_1t"),
                    get("ours_" + s + "_2t"));
        if (s == "real")
            std::printf("%-10s %-28s %10.3f %10.3f\n", seq, "ours, three calls",
                        get("ours_calls_real_1t"), get("ours_calls_real_2t"));
        std::printf("%-10s %-28s %10.3f %10.3f\n", seq, "MOG2 + labelling", get("mog2_cc_" + s + "_1t"),
                    get("mog2_cc_" + s + "_2t"));
        std::printf("%-10s %-28s %10.3f %10.3f\n", seq, "bgsegm MOG + labelling",
                    get("bgsegm_cc_" + s + "_1t"), get("bgsegm_cc_" + s + "_2t"));
    }
    const double a = get("ours_real_1t"), b = get("ours_real_2t");
    const double c = get("mog2_cc_real_1t"), d = get("bgsegm_cc_real_1t");
    std::printf("vision-compare ours_1t_ms=%.3f ours_2t_ms=%.3f mog2_cc_1t_ms=%.3f "
                "bgsegm_cc_1t_ms=%.3f rebuild_ms=%.3f ratio_1t=%.3f scaling_2t=%.3f\n",
                a, b, c, d, get("rebuild", "rebuild_ms"), c > 0.0 ? a / c : 0.0, a > 0.0 ? b / a : 0.0);
    // Processor time: the one-thread ratio without the other work on the
    // machine (the two-thread figure is the sum over both threads).
    const double ca = get("ours_real_1t", "cpu_frame_ms"), cc = get("mog2_cc_real_1t", "cpu_frame_ms");
    std::printf("vision-compare-cpu ours_1t_ms=%.3f ours_2t_ms=%.3f mog2_cc_1t_ms=%.3f "
                "bgsegm_cc_1t_ms=%.3f ratio_1t=%.3f\n",
                ca, get("ours_real_2t", "cpu_frame_ms"), cc, get("bgsegm_cc_real_1t", "cpu_frame_ms"),
                cc > 0.0 ? ca / cc : 0.0);
    return 0;
}
