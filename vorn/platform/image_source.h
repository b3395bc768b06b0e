// Where frames come from: a camera, a video file, the built-in test pattern
// or a script of frames. A source hands its frames to the one sequence
// connected to it; it tells the sequence whenever something new may be
// ready, and the sequence takes it from the thread that waits for frames.
#pragma once

#include <mutex>

#include "image.h"

// Values a source can be asked for (negative status: no value yet).
enum SourceProperty { sourceWidth = 1, sourceHeight = 2 };

enum class TakeResult {
    taken,    // a frame was handed over
    nothing,  // nothing ready yet
    ended     // the source delivers no more frames (end of file, device error)
};

class SourceListener {
public:
    virtual ~SourceListener() = default;
    // Called from any thread, with no lock of the caller's held but the
    // source's own listener lock: must not block.
    virtual void sourceChanged() = 0;
};

class ImageSource {
public:
    ImageSource() = default;
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;
    virtual ~ImageSource() = default;

    // Whether the source was found and can deliver frames.
    virtual bool isValid() const = 0;
    // Starts (true) or stops (false) the delivery of frames.
    virtual bool setCapture(bool on) = 0;
    // Status 0 and the value, or a negative status when there is none.
    virtual int queryValue(int property, int& value) const = 0;
    // Takes the next frame if one is ready; never waits.
    virtual TakeResult takeFrame(Image& frame) = 0;

    // The sequence that wants to hear about new frames (nullptr: none).
    void setListener(SourceListener* listener);
    // Tells the listener that a frame or the end may be ready; called by
    // the source itself, from whichever thread delivers its frames.
    void notifyListener();

private:
    std::mutex listenerMutex_;
    SourceListener* listener_ = nullptr;
};
