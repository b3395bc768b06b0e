// The frames of one source in the order they arrive, taken off the front
// with a time-out. Images can also be pushed to the back by hand: an empty
// image pushed at shut-down releases a thread waiting in pop.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "image.h"
#include "image_source.h"

// How long the capture thread waits for a frame before it looks again.
constexpr int framePopTimeoutMs = 5000;

enum class PopResult {
    frame,     // an image was taken (it may be empty if one was pushed so)
    timedOut,  // nothing arrived in time
    ended      // the source has ended and nothing is left
};

class ImageSequence : private SourceListener {
public:
    ImageSequence() = default;
    ImageSequence(const ImageSequence&) = delete;
    ImageSequence& operator=(const ImageSequence&) = delete;
    ~ImageSequence() override;

    // Connects the sequence to a source (nullptr disconnects). The source
    // must outlive the connection.
    void connectToSource(ImageSource* source);
    bool hasSource() const;
    ImageSource* source() const;

    // Waits up to timeoutMs (negative: without limit) for the next image:
    // first anything pushed by hand, then the source's frames.
    PopResult pop(Image& image, int timeoutMs);
    void push(const Image& image);
    // Drops the images pushed by hand.
    void clear();

private:
    void sourceChanged() override;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Image> pushed_;
    std::uint64_t changes_ = 0;  // counts wake-ups so that none is missed
    ImageSource* source_ = nullptr;
};
