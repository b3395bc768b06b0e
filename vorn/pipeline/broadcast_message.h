// The text datagram the station sends once per processed frame: sequence
// number, yaw, pitch, emotion, intensity and calibration step, separated by
// single spaces and ended by one zero byte. Everything here is pure so that
// the exact bytes can be checked without a channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LookAngles {
    float yaw = 0.0f;    // radians, -1.00394 ... 1.00394
    float pitch = 0.0f;  // radians, -0.335883 ... 0.335883
};

// Look angles for a tracked position (x, y) in a frame `width` pixels wide
// whose processed height is `rowHeight` (frame height / row step). The
// squared response keeps the head calm near the centre and quick towards
// the edges.
LookAngles lookAngles(int width, int rowHeight, int x, int y);

// One number in the stream's default notation: 6 significant digits, the
// shorter of fixed and exponent form, no trailing zeros.
std::string formatMessageFloat(float value);

// The whole datagram, terminating zero byte included.
std::string formatTrackingMessage(std::uint32_t sequence, float yaw, float pitch, int emotion,
                                  float intensity, int mode);

// Where a calibration step puts its target: the vertical line at column x
// and the horizontal line at row y cross there. valid is false for modes
// other than 1, 2 and 3.
struct CalibrationTarget {
    bool valid = false;
    int x = 0;
    int y = 0;
};
CalibrationTarget calibrationTarget(int mode, int width, int rowHeight);

// A datagram taken apart again, for readers and tests.
struct TrackingMessage {
    std::uint32_t sequence = 0;
    float yaw = 0.0f;
    float pitch = 0.0f;
    int emotion = 0;
    float intensity = 0.0f;
    int mode = 0;
};

// Accepts only what formatTrackingMessage produces in shape: six fields,
// single spaces, no leading or trailing space, exactly one zero byte at the
// end and none before. On failure `problem` names what is wrong.
bool parseTrackingMessage(const char* bytes, std::size_t count, TrackingMessage& message,
                          std::string& problem);
