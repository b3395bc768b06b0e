/*
 * Scans argv for arguments that begin with "--" and stores checked values in RunOptions. Each
 * option that takes a value consumes the next argument. Other arguments are skipped. The first bad
 * option stops the scan with a message. The screenshot-needs-frames rule is checked after the
 * loop, so the order of the options does not matter.
 */
#include "run_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
// Frames are counted in an int-sized meter; a billion frames is years.
constexpr long maxFrames = 1000000000L;

bool readFrameCount(const char* text, long& frames)
{
    // The leading-digit test rejects the whitespace and signs that strtol would accept, so " 5",
    // "+5" and "-5" all fail.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // errno catches overflow, *end rejects trailing text such as "12x", and "0" fails the lower
    // bound.
    if (errno != 0 || *end != '\0' || value < 1 || value > maxFrames)
        return false;
    frames = value;
    return true;
}
}  // namespace

bool parseRunOptions(int argc, char** argv, RunOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--", 2) != 0)
            continue;
        // The value is only peeked here; ++i consumes it after it passes. A flag given last has a
        // null value and fails.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(arg, "--frames") == 0) {
            if (!readFrameCount(value, options.frames)) {
                error = std::string("mocapview: --frames needs a number of frames from 1 to 1000000000") +
                        (value ? std::string(", not \"") + value + "\"" : std::string());
                return false;
            }
            ++i;
        } else if (std::strcmp(arg, "--screenshot") == 0) {
            if (value == nullptr || *value == '\0') {
                error = "mocapview: --screenshot needs a file name";
                return false;
            }
            options.screenshot = value;
            ++i;
        } else if (std::strcmp(arg, "--frame-time") == 0) {
            char* end = nullptr;
            const double seconds = value != nullptr ? std::strtod(value, &end) : 0.0;
            // end == value catches text with no number at all; the negated range test also rejects
            // "nan", since every comparison with NaN is false.
            if (value == nullptr || end == value || *end != '\0' || !(seconds > 0.0 && seconds <= 10.0)) {
                error = std::string("mocapview: --frame-time needs seconds per frame above 0 and at most 10") +
                        (value ? std::string(", not \"") + value + "\"" : std::string());
                return false;
            }
            options.frameTime = seconds;
            ++i;
        } else if (std::strcmp(arg, "--bench-ceiling") == 0) {
            // Takes no value, so the next argument stays an option.
            options.benchCeiling = true;
        } else {
            error = std::string("mocapview: unknown option ") + arg;
            return false;
        }
    }
    // For example, "--screenshot a.png" without --frames fails here.
    if (!options.screenshot.empty() && options.frames == 0) {
        error = "mocapview: --screenshot needs --frames N (the picture is the last of N frames)";
        return false;
    }
    return true;
}
