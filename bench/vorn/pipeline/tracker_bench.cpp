// The tracker's whole per-frame work (segmentation, learning every fifth
// frame, regions, choice, emotions, overlay, datagram) on the real street
// video at 640 x 480, next to OpenCV's MOG2 background subtractor plus
// connected components on the same frames, in the same run.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>
#include <opencv2/videoio.hpp>

#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "segmentation.h"
#include "tracker.h"

namespace {

const std::string videoPath = std::string(ZEVALON_SHARED_DIR) + "/video/vtest.avi";

class DiscardingSink : public MessageSink {
public:
    void sendMessage(const char*, std::size_t count) override { bytes += count; }
    std::size_t bytes = 0;
};

// Decodes the video in a loop, every frame scaled to 640 x 480; both
// benchmarks see the same frames in the same order.
class VideoFrames {
public:
    bool open() { return capture_.open(videoPath); }

    const cv::Mat& next()
    {
        cv::Mat decoded;
        if (!capture_.read(decoded)) {
            capture_.set(cv::CAP_PROP_POS_FRAMES, 0);
            capture_.read(decoded);
        }
        cv::resize(decoded, scaled_, cv::Size(640, 480), 0, 0, cv::INTER_AREA);
        return scaled_;
    }

private:
    cv::VideoCapture capture_;
    cv::Mat scaled_;
};

bool haveVideo(benchmark::State& state, VideoFrames& frames)
{
    struct stat st;
    if (stat(videoPath.c_str(), &st) != 0 || !frames.open()) {
        state.SkipWithError(("video not found or not decodable: " + videoPath).c_str());
        return false;
    }
    return true;
}

void BM_RunFrame(benchmark::State& state)
{
    VideoFrames frames;
    if (!haveVideo(state, frames))
        return;
    setSegmentationThreads(static_cast<int>(state.range(0)));
    DiscardingSink sink;
    TrackingBroadcaster broadcaster(sink);
    connectBroadcaster(&broadcaster);
    resetTrackerState();
    setupPixelModels();
    cv::Mat bgrx;
    for (auto _ : state) {
        state.PauseTiming();
        cv::cvtColor(frames.next(), bgrx, cv::COLOR_BGR2BGRA);
        ZNTrgbImage image{bgrx.data, bgrx.cols, bgrx.rows, 1.0f, 1.0f, 1.0f, 0, 1, 4};
        state.ResumeTiming();
        runFrame(image);
    }
    connectBroadcaster(nullptr);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
    state.counters["threads"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RunFrame)->Arg(1)->Arg(2)->Iterations(400)->Unit(benchmark::kMillisecond)->UseRealTime();

// MOG2 (OpenCV's defaults, shadow detection on) and 8-connected components
// with statistics, at the full 640 x 480 or on the 320 x 240 half-resolution
// image that matches the tracker's grid.
void BM_OpenCvMog2AndComponents(benchmark::State& state)
{
    VideoFrames frames;
    if (!haveVideo(state, frames))
        return;
    const int width = static_cast<int>(state.range(0));
    cv::setNumThreads(static_cast<int>(state.range(1)));
    cv::Ptr<cv::BackgroundSubtractorMOG2> mog2 = cv::createBackgroundSubtractorMOG2();
    cv::Mat input, mask, foreground, labels, stats, centroids;
    for (auto _ : state) {
        state.PauseTiming();
        const cv::Mat& frame = frames.next();
        if (width == 640)
            input = frame;
        else
            cv::resize(frame, input, cv::Size(width, width * 3 / 4), 0, 0, cv::INTER_NEAREST);
        state.ResumeTiming();
        mog2->apply(input, mask);
        cv::threshold(mask, foreground, 200, 255, cv::THRESH_BINARY);  // drop shadows (127)
        benchmark::DoNotOptimize(
            cv::connectedComponentsWithStats(foreground, labels, stats, centroids, 8, CV_32S));
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
    state.counters["threads"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_OpenCvMog2AndComponents)
    ->Args({640, 1})
    ->Args({640, 2})
    ->Args({320, 1})
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
