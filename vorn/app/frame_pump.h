// The capture thread's side of the frame hand-off: it takes each frame off
// the sequence and makes it the newest frame for the processing thread.
// Frames that arrive while one is being processed replace the waiting one;
// nothing queues up. With waitForEachFrame the thread instead holds each
// frame back until the previous one has been processed, so none is lost.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "image.h"
#include "image_sequence.h"
#include "pump.h"

class FramePump : public Pump {
public:
    FramePump(ImageSequence& sequence, bool waitForEachFrame);
    ~FramePump() override;

    enum class Wait { frame, ended, timedOut };

    // Processing thread: waits up to timeoutMs for a frame not taken yet and
    // takes it. `ended` once the source has no more frames and the last one
    // has been taken.
    Wait takeLatestFrame(Image& frame, int timeoutMs);
    // Processing thread: the frame taken last is done; in waitForEachFrame
    // mode this lets the capture thread hand over the next one.
    void frameProcessed();

    // Frames handed over so far (including any replaced before processing).
    std::int64_t framesHandedOver() const;

protected:
    void step() override;
    void wakeStep() override;

private:
    ImageSequence& sequence_;
    const bool waitForEachFrame_;
    Image poppedFrame_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Image latestFrame_;
    bool frameWaiting_ = false;   // latestFrame_ not taken yet
    bool inProcessing_ = false;   // taken, frameProcessed() not yet called
    bool ended_ = false;
    bool waking_ = false;
    std::int64_t handedOver_ = 0;
};
