// A source that delivers frames it is given, in order, while capture is on:
// for tests and for analysing prepared frames without a device. Each frame
// is delivered once; after finish() and the last frame the source ends.
#pragma once

#include <deque>
#include <mutex>

#include "image_source.h"

class ScriptedImageSource : public ImageSource {
public:
    // The size reported before the first frame is taken.
    ScriptedImageSource(int width = 640, int height = 480);

    void feed(const Image& frame);
    void finish();
    // Frames fed but not yet taken.
    int pending() const;
    bool isCapturing() const;

    bool isValid() const override { return true; }
    bool setCapture(bool on) override;
    int queryValue(int property, int& value) const override;
    TakeResult takeFrame(Image& frame) override;

private:
    mutable std::mutex mutex_;
    std::deque<Image> script_;
    bool finished_ = false;
    bool capturing_ = false;
    int width_;
    int height_;
};
