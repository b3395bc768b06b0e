// Frames from GStreamer: a V4L2 camera, a video file, the built-in moving
// test pattern or any source description, always converted to 4-byte BGRx
// and taken off an appsink.
#pragma once

#include <memory>
#include <string>

#include "image_source.h"

struct CaptureOptions {
    // false: frames arrive at their own rate (files play like a camera) and
    // a frame not yet taken is replaced by a newer one.
    // true: frames arrive as fast as they decode and none is dropped; the
    // source waits while a frame is not yet taken.
    bool allFrames = false;
};

class GstImageSource : public ImageSource {
public:
    // Opens the source named by `name`:
    //   "test"             a moving test pattern at 640 x 480, 30 frames a second
    //   "gst:DESCRIPTION"  any GStreamer source description
    //   "/dev/videoN"      a V4L2 camera
    //   anything else      a video file
    // On failure returns nullptr and sets `error` to one line naming the
    // source and GStreamer's reason.
    static std::unique_ptr<GstImageSource> open(const std::string& name,
                                                const CaptureOptions& options,
                                                std::string& error);
    // The first V4L2 camera that opens; none gives nullptr and the error
    // line "Error:  No image source found".
    static std::unique_ptr<GstImageSource> findFirstCamera(const CaptureOptions& options,
                                                           std::string& error);

    ~GstImageSource() override;

    const std::string& name() const { return name_; }
    // Why frames stopped early ("" while none went wrong).
    std::string failure() const;

    bool isValid() const override;
    bool setCapture(bool on) override;
    int queryValue(int property, int& value) const override;
    TakeResult takeFrame(Image& frame) override;

    // Called from GStreamer's threads when the pipeline reports an error.
    void recordFailure(const char* reason);

private:
    struct State;
    explicit GstImageSource(const std::string& name);
    bool start(const std::string& description, const char* settingName,
               const std::string& settingValue, const CaptureOptions& options,
               std::string& reason);
    bool copySample(void* sample, Image& frame);

    std::string name_;
    std::unique_ptr<State> state_;
};
