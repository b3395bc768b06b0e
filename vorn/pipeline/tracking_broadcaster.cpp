/*
 * Turns a frame position into look angles and formats them with the current sequence number. It
 * passes the message to the sink, then advances the number, so calibration and tracking messages
 * share one count.
 */
#include "tracking_broadcaster.h"

#include <string>

TrackingBroadcaster::TrackingBroadcaster(MessageSink& sink) : sink_(sink) {}

void TrackingBroadcaster::sendTracking(int width, int rowHeight, int x, int y, int emotion,
                                       float intensity, int mode)
{
    const LookAngles a = lookAngles(width, rowHeight, x, y);
    const std::string message =
        formatTrackingMessage(sequence_, a.yaw, a.pitch, emotion, intensity, mode);
    sink_.sendMessage(message.data(), message.size());
    ++sequence_;
}

CalibrationTarget TrackingBroadcaster::sendCalibrationTarget(int mode, int width, int rowHeight)
{
    const CalibrationTarget t = calibrationTarget(mode, width, rowHeight);
    // The target is returned even when invalid, so the caller can check valid without computing it
    // again.
    if (t.valid)
        sendTracking(width, rowHeight, t.x, t.y, 0, 0.0f, mode);
    return t;
}
