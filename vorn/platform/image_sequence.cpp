/*
 * Hands out frames to a consumer, taking pushed images first and otherwise asking the connected
 * ImageSource. changes_ counts pushes and source changes under mutex_. pop waits on changed_ until
 * that count moves, so a push or a source swap during the wait makes it look again.
 */
#include "image_sequence.h"

#include <chrono>

ImageSequence::~ImageSequence() { connectToSource(nullptr); }

void ImageSequence::connectToSource(ImageSource* source)
{
    ImageSource* old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old = source_;
        source_ = source;
    }
    // The old source's listener is cleared outside the lock. Connecting the same source again
    // keeps its listener and simply sets it once more.
    if (old && old != source)
        old->setListener(nullptr);
    if (source)
        source->setListener(this);
    // Wakes a waiting pop so that it retries with the new source.
    sourceChanged();
}

bool ImageSequence::hasSource() const { return source() != nullptr; }

ImageSource* ImageSequence::source() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return source_;
}

void ImageSequence::push(const Image& image)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pushed_.push_back(image);
        ++changes_;
    }
    changed_.notify_all();
}

void ImageSequence::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing does not count as a change, so no waiter is woken.
    pushed_.clear();
}

void ImageSequence::sourceChanged()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++changes_;
    }
    changed_.notify_all();
}

PopResult ImageSequence::pop(Image& image, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // With a negative timeout the deadline is never used, and pop waits until something changes.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!pushed_.empty()) {
            image = pushed_.front();
            pushed_.pop_front();
            return PopResult::frame;
        }
        // seen is taken before takeFrame runs without the lock, so a change during that call makes
        // woken true at once and cannot be slept through.
        const std::uint64_t seen = changes_;
        ImageSource* source = source_;
        if (source) {
            // The source is asked without our lock: it may be notifying us.
            lock.unlock();
            Image frame;
            const TakeResult r = source->takeFrame(frame);
            lock.lock();
            if (r == TakeResult::taken) {
                image = frame;
                return PopResult::frame;
            }
            // ended is returned only if no image was pushed while the lock was released.
            if (r == TakeResult::ended && pushed_.empty())
                return PopResult::ended;
        }
        const auto woken = [&] { return changes_ != seen; };
        if (timeoutMs < 0)
            changed_.wait(lock, woken);
        else if (!changed_.wait_until(lock, deadline, woken))
            return PopResult::timedOut;
    }
}
