/*
 * Moves frames from the sequence to the processing thread through one slot, latestFrame_, guarded
 * by mutex_ and signalled on changed_. step fills the slot and takeLatestFrame empties it.
 * frameProcessed ends processing, and wakeStep ends every wait by setting waking_.
 */
#include "frame_pump.h"

#include <chrono>

FramePump::FramePump(ImageSequence& sequence, bool waitForEachFrame)
    : sequence_(sequence), waitForEachFrame_(waitForEachFrame)
{
}

FramePump::~FramePump()
{
    killThread();
}

void FramePump::step()
{
    const PopResult r = sequence_.pop(poppedFrame_, framePopTimeoutMs);
    // Setting ended_ wakes takeLatestFrame; the thread then blocks here until wakeStep sets
    // waking_.
    if (r == PopResult::ended) {
        std::unique_lock<std::mutex> lock(mutex_);
        ended_ = true;
        changed_.notify_all();
        // Nothing more will come: rest until the thread is stopped.
        changed_.wait(lock, [this] { return waking_; });
        return;
    }
    // Timeouts, the empty wake-up images and frames popped during a stop are dropped.
    if (r != PopResult::frame || !poppedFrame_.hasPixels() || isStopping())
        return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (waitForEachFrame_)
            changed_.wait(lock, [this] { return (!frameWaiting_ && !inProcessing_) || waking_; });
        // After a wake-up the frame is dropped, not handed over.
        if (!waking_) {
            latestFrame_ = poppedFrame_;
            frameWaiting_ = true;
            ++handedOver_;
            changed_.notify_all();
        }
    }
    poppedFrame_.deallocate();
}

void FramePump::wakeStep()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waking_ = true;
    }
    changed_.notify_all();
    // An empty image releases a thread waiting for the next frame.
    sequence_.push(Image());
}

FramePump::Wait FramePump::takeLatestFrame(Image& frame, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const bool ready = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                         [this] { return frameWaiting_ || ended_; });
    if (!ready)
        return Wait::timedOut;
    // A frame still waiting is delivered before ended is reported.
    if (!frameWaiting_)
        return Wait::ended;
    frame = latestFrame_;
    latestFrame_.deallocate();
    frameWaiting_ = false;
    // This stays set until frameProcessed, and it holds back step in waitForEachFrame mode.
    inProcessing_ = true;
    return Wait::frame;
}

void FramePump::frameProcessed()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inProcessing_ = false;
    }
    changed_.notify_all();
}

std::int64_t FramePump::framesHandedOver() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return handedOver_;
}
