/*
 * Parses the station's command line and runs capture, tracking and broadcast without a window.
 * runHeadlessStation opens the datagram channel and the source, hooks a TrackingBroadcaster and
 * the image sequence to them, and starts a FramePump thread. The calling thread then takes the
 * latest frame, copies it and hands the copy to runFrame. It stops when the source ends, the frame
 * limit is reached or SIGINT/SIGTERM sets the shared stop flag. It then stops the pump, unhooks
 * the sequence and broadcaster, prints counts and rate, and returns 1 if the source reports a
 * failure.
 */
#include "headless_station.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "datagram_channel.h"
#include "frame_pump.h"
#include "gst_image_source.h"
#include "image_sequence.h"
#include "tracker.h"
#include "tracking_broadcaster.h"

const char* const stationUsage = "usage: vorn --headless [--source S] [--frames N] [--all-frames]";

namespace {

// Set only by the signal handler and read by the processing loop; nothing sets it back to false.
std::atomic<bool> stopRequested{false};

// Only stores the atomic flag; the loop notices it within one take timeout.
void requestStop(int)
{
    stopRequested = true;
}

bool parseFrameCount(const char* text, long& count)
{
    // Accepts digits only, at most nine of them, so the value fits a long; "12" gives 12, while
    // "-3", "1e3" and "" are refused.
    if (text == nullptr || *text == '\0' || std::strspn(text, "0123456789") != std::strlen(text) ||
        std::strlen(text) > 9)
        return false;
    count = std::strtol(text, nullptr, 10);
    // Zero is refused, "000" included, since a limit of 0 means no limit.
    return count >= 1;
}

// How long the processing thread waits before it looks at the stop request
// again; frames themselves wake it at once.
constexpr int takeTimeoutMs = 200;

}  // namespace

bool parseStationOptions(int argc, const char* const* argv, bool& headless,
                         HeadlessOptions& options, std::string& problem)
{
    // Only `headless` is reset here; fields of `options` keep what the caller set unless an option
    // overrides them, and a repeated --source keeps the last one.
    headless = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--all-frames") {
            options.allFrames = true;
        } else if (arg == "--source") {
            // An empty argument is refused rather than taken as the first camera, which an empty
            // source string stands for.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                problem = "--source needs a camera device, a video file, \"test\" or gst:DESCRIPTION";
                return false;
            }
            options.source = argv[++i];
        } else if (arg == "--frames") {
            // On a bad count the offending text is quoted, or "" when --frames is the last
            // argument.
            if (i + 1 >= argc || !parseFrameCount(argv[i + 1], options.frameLimit)) {
                problem = std::string("--frames needs a whole number from 1 up, got \"") +
                          (i + 1 < argc ? argv[i + 1] : "") + "\"";
                return false;
            }
            // Skips the count just consumed.
            ++i;
        } else {
            problem = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    return true;
}

int runHeadlessStation(const HeadlessOptions& options)
{
    // The channel opens first, as it always has: before any source or window.
    DatagramChannel channel;
    openStationChannel(channel);

    CaptureOptions capture;
    capture.allFrames = options.allFrames;
    std::string error;
    std::unique_ptr<GstImageSource> source =
        options.source.empty() ? GstImageSource::findFirstCamera(capture, error)
                               : GstImageSource::open(options.source, capture, error);
    // `error` was filled by whichever factory ran and is printed as it is.
    if (!source || !source->isValid()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    TrackingBroadcaster broadcaster(channel);
    connectBroadcaster(&broadcaster);
    setupPixelModels();

    ImageSequence sequence;
    sequence.connectToSource(source.get());
    FramePump pump(sequence, options.allFrames);
    pump.setSwitchedSource(source.get());
    pump.setThreadPriority(pumpPriorityBelowNormal);
    if (!pump.startThread()) {
        std::fprintf(stderr, "vorn: cannot start the capture thread\n");
        return 1;
    }

    // Replaces the default action of SIGINT and SIGTERM, which would end the process at once, so
    // the loop can stop the pump and print its summary.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = requestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // Timing starts before run(), so the rate includes the wait for the first frame.
    const auto start = std::chrono::steady_clock::now();
    pump.run();
    long processed = 0;
    // With frameLimit 0 this runs until stopped or ended; otherwise it stops after exactly
    // frameLimit tracked frames, e.g. --frames 100 stops after the 100th runFrame.
    while (!stopRequested && (options.frameLimit == 0 || processed < options.frameLimit)) {
        Image latest;
        const FramePump::Wait w = pump.takeLatestFrame(latest, takeTimeoutMs);
        if (w == FramePump::Wait::ended)
            break;
        // A timeout only returns to the loop head, so the stop flag is rechecked at least every
        // 200 ms.
        if (w == FramePump::Wait::timedOut)
            continue;
        // The tracker paints into a private copy; the captured frame stays as it came.
        Image frame = latest.clone();
        latest.deallocate();
        // A frame without pixels is neither tracked nor counted, but is still acknowledged below.
        if (frame.hasPixels()) {
            ZNTrgbImage image{frame.pixels(), frame.width(), frame.height(), 1.0f, 1.0f, 1.0f,
                              0, 1, Image::bytesPerPixel};
            runFrame(image);
            ++processed;
        }
        // Tells the pump this frame is finished, even when it was skipped.
        pump.frameProcessed();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The thread is stopped before the sequence and broadcaster are unhooked, so nothing is
    // unhooked while the thread may still be using it.
    pump.pause();
    pump.killThread();
    sequence.connectToSource(nullptr);
    connectBroadcaster(nullptr);

    const std::string failure = source->failure();
    // frames counts every frame the pump handed over, processed only those tracked; fps is
    // processed over seconds, e.g. 300 in 12.5 s gives 24.00, and 0 when no time passed.
    std::printf("frames=%lld processed=%ld seconds=%.3f fps=%.2f\n",
                static_cast<long long>(pump.framesHandedOver()), processed, seconds,
                seconds > 0.0 ? processed / seconds : 0.0);
    std::fflush(stdout);
    // The summary is printed even when the source failed; the failure text then goes to stderr and
    // the exit status is 1.
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    return 0;
}
