/*
 * Builds and parses the station's tracking datagram: six fields separated by single spaces,
 * written as sequence yaw pitch emotion intensity mode with "%g" floats, and ended by one zero
 * byte. lookAngles turns a pixel position into yaw and pitch: it takes the arc tangent of the
 * signed square of the centred, normalised offset times a gain. calibrationTarget gives the pixel
 * a calibration mode points at. The parser accepts only what the formatter can write and names the
 * first field it rejects.
 */
#include "broadcast_message.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// Both constants are single-precision values of the original tuning.
constexpr float yawGain = 1.571f;
constexpr float pitchGain = 0.3491111f;

// Zero counts as positive, which is harmless because its square is zero.
float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An empty string, or one holding only a leading minus, is rejected.
bool allDigits(const std::string& s, std::size_t from)
{
    if (from >= s.size())
        return false;
    for (std::size_t i = from; i < s.size(); ++i)
        if (!isDigit(s[i]))
            return false;
    return true;
}

// The digit test rejects signs and spaces that strtoull would accept; "4294967296" passes strtoull
// but exceeds UINT32_MAX.
bool parseUnsigned(const std::string& s, std::uint32_t& value)
{
    if (!allDigits(s, 0))
        return false;
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
    if (errno != 0 || v > UINT32_MAX)
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool parseSigned(const std::string& s, int& value)
{
    // A single leading minus is allowed; "+5" is rejected.
    if (!allDigits(s, s.size() > 0 && s[0] == '-' ? 1 : 0))
        return false;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno != 0 || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Decimal notation only (as "%g" writes finite numbers): no hexadecimal,
// no "inf" or "nan", no white space.
bool parseFloat(const std::string& s, float& value)
{
    if (s.empty())
        return false;
    bool digit = false;
    for (char c : s) {
        if (isDigit(c))
            digit = true;
        else if (c != '-' && c != '+' && c != '.' && c != 'e')
            return false;
    }
    if (!digit)
        return false;
    char* end = nullptr;
    // The character filter lets "1.2.3" through, but strtof stops at the second point and the end
    // check fails; "1e99" becomes infinity and fails isfinite. An upper-case E is refused, since
    // "%g" writes a lower-case e.
    value = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(value);
}
}  // namespace

LookAngles lookAngles(int width, int rowHeight, int x, int y)
{
    const float halfW = static_cast<float>(width) * 0.5f;
    const float halfH = static_cast<float>(rowHeight) * 0.5f;
    // With width 640 and x 480: halfW is 320 and nx is 0.5, so the argument is 0.25 × 1.571 =
    // 0.39275 and yaw is about 0.374; x 160 gives about -0.374.
    const float nx = (static_cast<float>(x) - halfW) / halfW;
    const float ny = (static_cast<float>(y) - halfH) / halfH;
    LookAngles a;
    // The arc tangent is taken in double precision and rounded once.
    const float yawArgument = signOf(nx) * nx * nx * yawGain;
    const float pitchArgument = signOf(ny) * ny * ny * pitchGain;
    a.yaw = static_cast<float>(std::atan(static_cast<double>(yawArgument)));
    a.pitch = static_cast<float>(std::atan(static_cast<double>(pitchArgument)));
    return a;
}

std::string formatMessageFloat(float value)
{
    char text[32];
    // "%g" keeps six significant digits, so 0.123456789f is written as 0.123457.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string formatTrackingMessage(std::uint32_t sequence, float yaw, float pitch, int emotion,
                                  float intensity, int mode)
{
    char text[160];
    const int n = std::snprintf(text, sizeof text, "%u %s %s %d %s %d", sequence,
                                formatMessageFloat(yaw).c_str(), formatMessageFloat(pitch).c_str(),
                                emotion, formatMessageFloat(intensity).c_str(), mode);
    std::string message(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    // The zero byte the parser requires; (7, 0.5, -0.25, 2, 1, 0) gives "7 0.5 -0.25 2 1 0"
    // followed by it.
    message.push_back('\0');
    return message;
}

CalibrationTarget calibrationTarget(int mode, int width, int rowHeight)
{
    CalibrationTarget t;
    // With width 640 and rowHeight 480: mode 1 gives (320, 240), mode 2 gives (64, 240) and mode 3
    // gives (320, 432). Any other mode returns a default-constructed target.
    switch (mode) {
    case 1:
        t = {true, width / 2, rowHeight / 2};
        break;
    case 2:
        t = {true, width / 10, rowHeight / 2};
        break;
    case 3:
        t = {true, width / 2, 9 * rowHeight / 10};
        break;
    default:
        break;
    }
    return t;
}

bool parseTrackingMessage(const char* bytes, std::size_t count, TrackingMessage& message,
                          std::string& problem)
{
    // count is tested first, so bytes[count - 1] is never read for an empty datagram.
    if (count == 0 || bytes[count - 1] != '\0') {
        problem = "does not end in a zero byte";
        return false;
    }
    const std::string text(bytes, count - 1);
    if (text.find('\0') != std::string::npos) {
        problem = "zero byte before the end";
        return false;
    }
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        // The split is on each single space, so a double, leading or trailing space produces an
        // empty field that the next checks reject.
        const std::size_t space = text.find(' ', start);
        fields.push_back(text.substr(start, space == std::string::npos ? std::string::npos
                                                                         : space - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    if (fields.size() != 6) {
        problem = "expected 6 fields, got " + std::to_string(fields.size());
        return false;
    }
    for (const std::string& f : fields)
        if (f.empty()) {
            problem = "empty field (leading, trailing or double space)";
            return false;
        }
    // Fields are parsed into a local, so on failure the caller's message keeps its earlier
    // contents.
    TrackingMessage m;
    if (!parseUnsigned(fields[0], m.sequence)) {
        problem = "bad sequence \"" + fields[0] + "\"";
        return false;
    }
    if (!parseFloat(fields[1], m.yaw)) {
        problem = "bad yaw \"" + fields[1] + "\"";
        return false;
    }
    if (!parseFloat(fields[2], m.pitch)) {
        problem = "bad pitch \"" + fields[2] + "\"";
        return false;
    }
    if (!parseSigned(fields[3], m.emotion)) {
        problem = "bad emotion \"" + fields[3] + "\"";
        return false;
    }
    if (!parseFloat(fields[4], m.intensity)) {
        problem = "bad intensity \"" + fields[4] + "\"";
        return false;
    }
    if (!parseSigned(fields[5], m.mode)) {
        problem = "bad mode \"" + fields[5] + "\"";
        return false;
    }
    message = m;
    return true;
}
