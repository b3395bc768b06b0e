// Numbers and sends the station's datagrams: one tracking message per
// processed frame, and a calibration message before it while a calibration
// step runs. Both kinds share one sequence count that starts at 1.
#pragma once

#include <cstdint>

#include "broadcast_message.h"
#include "message_sink.h"

class TrackingBroadcaster {
public:
    explicit TrackingBroadcaster(MessageSink& sink);

    // Sends the look angles for (x, y) in a frame `width` wide whose
    // processed height is `rowHeight`, with the emotion, its intensity and
    // the calibration mode.
    void sendTracking(int width, int rowHeight, int x, int y, int emotion, float intensity,
                      int mode);

    // For modes 1, 2 and 3 sends the fixed target position of that step
    // (emotion 0, intensity 0) and returns the target, so that the caller
    // can paint its lines; for any other mode sends nothing.
    CalibrationTarget sendCalibrationTarget(int mode, int width, int rowHeight);

    // Number the next message will carry.
    std::uint32_t sequence() const { return sequence_; }

private:
    MessageSink& sink_;
    std::uint32_t sequence_ = 1;
};
