/*
 * Wraps a GStreamer pipeline that ends in a conversion to BGRx and an appsink, and hands its
 * frames out one at a time as Images. open picks a source description from the name. start builds
 * the pipeline, sets the sink up for newest-frame or every-frame delivery, hooks sample,
 * end-of-stream and bus-error callbacks, and pauses the pipeline to prove it works. The callbacks
 * run on GStreamer's threads and share State with the caller: the error text sits behind a mutex
 * with a condition variable, and size and failure are atomics. takeFrame never blocks; it copies
 * whatever sample is ready into new pixel memory.
 */
#include "gst_image_source.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <glob.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {
const char* const sinkName = "zevalonsink";
const char* const sourceElementName = "zevalonsrc";
// Appended to every description, so the pipeline always ends in an appsink named as in sinkName
// that receives 4-byte BGRx frames, whatever the source produces.
const char* const toBgrx = " ! videoconvert ! video/x-raw,format=BGRx ! appsink name=zevalonsink";
// Opening a file may have to find and start a decoder on a busy machine.
constexpr GstClockTime prerollTimeout = 30 * GST_SECOND;

bool initialiseGStreamer(std::string& reason)
{
    // gst_init_check runs once per process; its outcome and message are kept, so each later call
    // reports the same failure without retrying.
    static std::once_flag once;
    static bool ok = false;
    static std::string failure;
    std::call_once(once, [] {
        GError* err = nullptr;
        ok = gst_init_check(nullptr, nullptr, &err);
        if (!ok)
            failure = err ? err->message : "GStreamer could not be initialised";
        if (err)
            g_error_free(err);
    });
    if (!ok)
        reason = failure;
    return ok;
}

bool startsWith(const std::string& s, const char* prefix)
{
    // Compares over the prefix's length; a string shorter than the prefix does not match.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}
}  // namespace

struct GstImageSource::State {
    GstElement* pipeline = nullptr;
    GstAppSink* sink = nullptr;
    // -1 until the size is known. Written by start and copySample and read by queryValue, hence
    // atomic.
    std::atomic<int> width{-1};
    std::atomic<int> height{-1};
    // Set by recordFailure on GStreamer's thread; read by start and takeFrame.
    std::atomic<bool> failed{false};
    mutable std::mutex errorMutex;
    std::condition_variable errorArrived;
    // Holds only the first error reason and is guarded by errorMutex; errorArrived wakes start
    // while it waits for this text.
    std::string error;
};


namespace {
// Installed as the bus's sync handler, so it runs on whichever thread posted the message, and the
// error is recorded before that thread goes on.
GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    auto* source = static_cast<GstImageSource*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* err = nullptr;
        gst_message_parse_error(message, &err, nullptr);
        source->recordFailure(err && err->message ? err->message : "unknown error");
        if (err)
            g_error_free(err);
        source->notifyListener();
    }
    // Nobody drains the bus; dropping keeps it from growing.
    return GST_BUS_DROP;
}

GstFlowReturn onNewSample(GstAppSink*, gpointer data)
{
    static_cast<GstImageSource*>(data)->notifyListener();
    return GST_FLOW_OK;
}

void onEndOfStream(GstAppSink*, gpointer data)
{
    static_cast<GstImageSource*>(data)->notifyListener();
}
}  // namespace

void GstImageSource::recordFailure(const char* reason)
{
    {
        std::lock_guard<std::mutex> lock(state_->errorMutex);
        // Only the first reason is kept; later ones are ignored.
        if (state_->error.empty())
            state_->error = reason;
    }
    // failed is set after the text is stored, so a thread that sees failed and then calls
    // failure() finds the reason.
    state_->failed = true;
    state_->errorArrived.notify_all();
}

GstImageSource::GstImageSource(const std::string& name) : name_(name), state_(new State) {}

GstImageSource::~GstImageSource()
{
    // If start never stored a pipeline, there is nothing to release.
    if (!state_->pipeline)
        return;
    // The pipeline is stopped first, then the sync handler is removed, so the bus keeps no pointer
    // to this object.
    gst_element_set_state(state_->pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(state_->pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    // Releases the reference that gst_bin_get_by_name returned in start.
    if (state_->sink)
        gst_object_unref(state_->sink);
    gst_object_unref(state_->pipeline);
}

std::unique_ptr<GstImageSource> GstImageSource::open(const std::string& name,
                                                     const CaptureOptions& options,
                                                     std::string& error)
{
    // If any step below fails, this object is discarded and only error is set.
    std::unique_ptr<GstImageSource> source(new GstImageSource(name));
    std::string reason;
    bool ok = initialiseGStreamer(reason);
    if (ok) {
        if (name == "test")
            ok = source->start("videotestsrc pattern=ball ! "
                               "video/x-raw,width=640,height=480,framerate=30/1",
                               nullptr, "", options, reason);
        else if (startsWith(name, "gst:")) {
            // Everything after the four characters of "gst:" is the description. A description of
            // only blanks and tabs is rejected before GStreamer sees it.
            const std::string description = name.substr(4);
            ok = description.find_first_not_of(" \t") != std::string::npos;
            if (!ok)
                reason = "empty source description";
            else
                ok = source->start(description, nullptr, "", options, reason);
        } else if (startsWith(name, "/dev/video"))
            ok = source->start(std::string("v4l2src name=") + sourceElementName, "device", name,
                               options, reason);
        else
            ok = source->start(std::string("filesrc name=") + sourceElementName + " ! decodebin",
                               "location", name, options, reason);
    }
    if (!ok) {
        error = "Error:  Cannot open \"" + name + "\": " + reason;
        return nullptr;
    }
    return source;
}

std::unique_ptr<GstImageSource> GstImageSource::findFirstCamera(const CaptureOptions& options,
                                                                std::string& error)
{
    std::vector<std::pair<long, std::string>> devices;
    glob_t found{};
    // A path is kept only if its suffix parses completely as a number: /dev/video3 is kept, while
    // /dev/video and /dev/video3a are dropped.
    if (glob("/dev/video*", 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            const char* path = found.gl_pathv[i];
            char* end = nullptr;
            const long n = std::strtol(path + std::strlen("/dev/video"), &end, 10);
            if (end && *end == '\0' && end != path + std::strlen("/dev/video"))
                devices.emplace_back(n, path);
        }
    }
    globfree(&found);
    // Pairs sort by number first, so /dev/video2 is tried before /dev/video10, which a plain
    // string sort would reverse.
    std::sort(devices.begin(), devices.end());
    for (const auto& d : devices) {
        // A device that fails to open is passed over silently; the caller sees only the final
        // error.
        std::string ignored;
        std::unique_ptr<GstImageSource> source = open(d.second, options, ignored);
        if (source)
            return source;
    }
    error = "Error:  No image source found";
    return nullptr;
}

bool GstImageSource::start(const std::string& description, const char* settingName,
                           const std::string& settingValue, const CaptureOptions& options,
                           std::string& reason)
{
    const std::string full = description + toBgrx;
    GError* err = nullptr;
    // GST_PARSE_FLAG_FATAL_ERRORS makes a missing element an error instead of a partly built
    // pipeline. Both err and a pipeline can come back together, so each is released.
    GstElement* pipeline = gst_parse_launch_full(full.c_str(), nullptr,
                                                 GST_PARSE_FLAG_FATAL_ERRORS, &err);
    if (err || !pipeline) {
        reason = err ? err->message : "the source description cannot be built";
        if (err)
            g_error_free(err);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    // The sink is looked up by name inside a bin, so a result that is not a bin is rejected.
    if (!GST_IS_BIN(pipeline)) {
        gst_object_unref(pipeline);
        reason = "the source description does not make a pipeline";
        return false;
    }
    // Stored before the remaining checks, so after any later failure the destructor still releases
    // the pipeline.
    state_->pipeline = pipeline;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), sinkName);
    if (!sink || !GST_IS_APP_SINK(sink)) {
        if (sink)
            gst_object_unref(sink);
        reason = "the source description has no place for the frame sink";
        return false;
    }
    state_->sink = GST_APP_SINK(sink);
    // Null for the test pattern and for gst: descriptions. If no element carries the name, the
    // setting is skipped.
    if (settingName) {
        GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), sourceElementName);
        if (element) {
            g_object_set(element, settingName, settingValue.c_str(), nullptr);
            gst_object_unref(element);
        }
    }

    // Newest frame wins, at the source's own pace; or every frame, as fast
    // as it comes, with the source held back while one is waiting.
    gst_app_sink_set_max_buffers(state_->sink, options.allFrames ? 2 : 1);
    gst_app_sink_set_drop(state_->sink, options.allFrames ? FALSE : TRUE);
    // With sync on, frames are paced by their timestamps. With enable-last-sample off, the sink
    // holds no extra sample.
    g_object_set(sink, "sync", options.allFrames ? FALSE : TRUE, "enable-last-sample", FALSE,
                 nullptr);
    GstAppSinkCallbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.eos = &onEndOfStream;
    callbacks.new_sample = &onNewSample;
    // this is passed as the callback data; the destructor stops the pipeline before the object is
    // freed.
    gst_app_sink_set_callbacks(state_->sink, &callbacks, this, nullptr);

    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, &onBusMessage, this, nullptr);
    gst_object_unref(bus);

    // The validity test: the source must reach the paused state (a file or
    // pattern then holds its first frame, so its size is known).
    GstStateChangeReturn r = gst_element_set_state(pipeline, GST_STATE_PAUSED);
    // ASYNC means prerolling goes on in another thread. Waiting up to prerollTimeout turns it into
    // SUCCESS or FAILURE, or leaves it ASYNC if time runs out.
    if (r == GST_STATE_CHANGE_ASYNC)
        r = gst_element_get_state(pipeline, nullptr, nullptr, prerollTimeout);
    // failed also catches an error posted while the state change itself reported success.
    if (r == GST_STATE_CHANGE_FAILURE || state_->failed) {
        // The element that failed may post its reason a moment after the
        // state change has failed, from its own thread.
        std::unique_lock<std::mutex> lock(state_->errorMutex);
        // Waits up to 5 seconds, returning early once recordFailure stores a reason.
        state_->errorArrived.wait_for(lock, std::chrono::seconds(5),
                                      [this] { return !state_->error.empty(); });
        reason = state_->error;
        lock.unlock();
        if (reason.empty())
            reason = "the source does not start";
        return false;
    }
    if (r == GST_STATE_CHANGE_ASYNC) {
        reason = "no frame arrived in time";
        return false;
    }
    // The negotiated caps on the sink's pad give the frame size once a frame has prerolled.
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    if (pad) {
        GstCaps* caps = gst_pad_get_current_caps(pad);
        GstVideoInfo info;
        if (caps && gst_video_info_from_caps(&info, caps)) {
            state_->width = GST_VIDEO_INFO_WIDTH(&info);
            state_->height = GST_VIDEO_INFO_HEIGHT(&info);
        }
        if (caps)
            gst_caps_unref(caps);
        gst_object_unref(pad);
    }
    // A file that ends before its first frame has nothing to show.
    if (r == GST_STATE_CHANGE_SUCCESS && state_->width < 0) {
        reason = "no video frame found";
        return false;
    }
    return true;
}

std::string GstImageSource::failure() const
{
    std::lock_guard<std::mutex> lock(state_->errorMutex);
    return state_->error;
}

bool GstImageSource::isValid() const { return state_->pipeline && state_->sink; }

bool GstImageSource::setCapture(bool on)
{
    if (!isValid())
        return false;
    // An ASYNC change counts as success; only an outright FAILURE returns false.
    return gst_element_set_state(state_->pipeline, on ? GST_STATE_PLAYING : GST_STATE_PAUSED) !=
           GST_STATE_CHANGE_FAILURE;
}

int GstImageSource::queryValue(int property, int& value) const
{
    // Only sourceWidth and sourceHeight are answered. An unknown property, or a size not yet
    // known, returns -1 and leaves value unchanged.
    const int v = property == sourceWidth    ? state_->width.load()
                  : property == sourceHeight ? state_->height.load()
                                             : -1;
    if (v < 0)
        return -1;
    value = v;
    return 0;
}

TakeResult GstImageSource::takeFrame(Image& frame)
{
    if (!isValid())
        return TakeResult::ended;
    // A sample that cannot be read is passed over for the next one.
    while (GstSample* sample = gst_app_sink_try_pull_sample(state_->sink, 0)) {
        const bool taken = copySample(sample, frame);
        gst_sample_unref(sample);
        if (taken)
            return TakeResult::taken;
    }
    // When no sample is ready, an error or end of stream means ended; otherwise more frames may
    // still come, and the result is nothing.
    return state_->failed || gst_app_sink_is_eos(state_->sink) ? TakeResult::ended
                                                                 : TakeResult::nothing;
}

bool GstImageSource::copySample(void* samplePointer, Image& frame)
{
    GstSample* sample = static_cast<GstSample*>(samplePointer);
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoFrame video;
    // A sample without caps or buffer, in a format other than BGRx, or that cannot be mapped, is
    // rejected without copying.
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps) ||
        GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRx ||
        !gst_video_frame_map(&video, &info, buffer, GST_MAP_READ))
        return false;
    const int width = GST_VIDEO_FRAME_WIDTH(&video);
    const int height = GST_VIDEO_FRAME_HEIGHT(&video);
    Image image = Image::allocate(width, height);
    if (image.hasPixels()) {
        // Our own packed copy: the tracker paints into it, and GStreamer
        // may reuse its buffer as soon as the sample is released.
        const auto* from = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&video, 0));
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&video, 0);
        std::uint8_t* to = image.pixels();
        const int rowBytes = image.rowBytes();
        // Rows are copied one at a time because the plane stride may exceed width × 4 when rows
        // are padded. For example, a 640-wide frame copies 2560 bytes per row, whatever its
        // stride.
        for (int row = 0; row < height; ++row)
            std::memcpy(to + std::size_t(row) * rowBytes, from + std::size_t(row) * stride,
                        rowBytes);
        // Recording the size here lets a camera, whose size start could not learn, answer
        // queryValue after its first frame.
        state_->width = width;
        state_->height = height;
        frame = image;
    }
    gst_video_frame_unmap(&video);
    // If allocation failed, frame is left untouched, and false makes takeFrame try the next
    // sample.
    return image.hasPixels();
}
