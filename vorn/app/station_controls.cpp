/*
 * Carries out the control panel's actions on the tracker's shared settings: flipping a flag,
 * stepping through three calibration modes with a blocking message box at each, and reading the
 * emotion configuration. Reading loads the whole file into memory first and refuses non-regular or
 * oversized files. It then walks the whitespace-separated tokens in a fixed order and stores only
 * the minimum region size.
 */
#include "station_controls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "message_box.h"
#include "tracker_settings.h"

void toggleSetting(bool& setting)
{
    setting = !setting;
}

// Processing is off through all three steps; each calibrationMode is set before its box so it is
// in force while the operator adjusts, and mode 0 and processing on are restored before the final
// box.
void runCalibration()
{
    processingEnabled = false;
    calibrationMode = 1;
    stationMessageBox(
        "Calibrate Center (1)\nYou should see a cross drawn in the video window\n"
        "Using the mouse on the graphics machine please\n"
        "turn the head to look in the direction of the cross,\nthen click OK");
    calibrationMode = 2;
    stationMessageBox(
        "Calibrate Horizontal (2)\nYou should see a cross drawn in the video window\n"
        "Using the mouse on the graphics machine pleas\n"
        "turn the head to look in the direction of the cross,\nthen click OK");
    calibrationMode = 3;
    stationMessageBox(
        "Calibrate Vertical (3)\nYou should see a cross drawn in the video window\n"
        "Using the mouse on the graphics machine please\n"
        "turn the head to look in the direction of the cross,\nthen click OK");
    calibrationMode = 0;
    processingEnabled = true;
    stationMessageBox(
        "Calibration complete thank you\n Try moving in front of the system to see if it has "
        "worked\n");
}

namespace {

// The configuration's tokens, one at a time, from text already in memory.
class TokenReader {
public:
    explicit TokenReader(const std::string& text) : text_(text) {}

    // The next run of non-white-space characters; false at the end.
    bool next(std::string& token)
    {
        while (pos_ < text_.size() && isSpace(text_[pos_]))
            ++pos_;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !isSpace(text_[pos_]))
            ++pos_;
        // At the end start equals pos_, so the token comes out empty and next returns false.
        token.assign(text_, start, pos_ - start);
        return !token.empty();
    }

private:
    // Space plus the characters tab through carriage return (9 to 13), the same set isspace gives
    // in the C locale.
    static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    // Held by reference, so the text must outlive the reader.
    const std::string& text_;
    std::size_t pos_ = 0;
};

bool readLabel(TokenReader& reader)
{
    std::string token;
    // A label longer than emotionLabelMax (99) characters counts as unreadable.
    return reader.next(token) && token.size() <= static_cast<std::size_t>(emotionLabelMax);
}

// An unsigned decimal that fits 32 bits; a sign or anything after the
// digits makes it unreadable.
bool readUnsigned(TokenReader& reader, std::uint32_t& value)
{
    std::string token;
    // More than ten digits cannot fit 32 bits; ten still may not, so the value is checked below:
    // "4294967295" passes, "4294967296" fails.
    if (!reader.next(token) || token.size() > 10 ||
        std::strspn(token.c_str(), "0123456789") != token.size())
        return false;
    const unsigned long long v = std::strtoull(token.c_str(), nullptr, 10);
    if (v > UINT32_MAX)
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool readReal(TokenReader& reader)
{
    std::string token;
    if (!reader.next(token))
        return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(token.c_str(), &end);
    // The whole token must be a finite number; "1.5" passes, while "1.5x", "inf" and "nan" fail.
    return end != token.c_str() && *end == '\0' && std::isfinite(v);
}

// The file's bytes, or false after telling the operator why not.
bool loadConfig(const char* fileName, std::string& text)
{
    // Non-blocking, so that a named pipe in its place cannot hang the panel.
    const int fd = ::open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Any failure to open, not only a missing file, gives the missing-file message.
    if (fd < 0) {
        stationMessageBox(missingEmotionConfigText);
        return false;
    }
    struct stat st;
    std::string problem;
    // Devices, pipes and directories are refused, and so is any regular file larger than
    // emotionConfigMaxBytes (65536).
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        problem = std::string(fileName) + ": not a plain file, not read";
    else if (st.st_size > emotionConfigMaxBytes)
        problem = std::string(fileName) + ": too large (" + std::to_string(st.st_size) +
                  " bytes, at most " + std::to_string(emotionConfigMaxBytes) + "), not read";
    if (problem.empty()) {
        char buffer[4096];
        ssize_t n = 0;
        // Reading also stops once more than the limit has arrived, so a file that grows after
        // fstat adds at most one further 4096-byte buffer.
        while (text.size() <= static_cast<std::size_t>(emotionConfigMaxBytes) &&
               (n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        // n is 0 at end of file; a negative n means the last read failed, and the partly read text
        // is then not used.
        if (n < 0)
            problem = std::string(fileName) + ": " + std::strerror(errno) + ", not read";
    }
    ::close(fd);
    if (!problem.empty()) {
        stationMessageBox(problem);
        return false;
    }
    return true;
}

}  // namespace

void readEmotionConfig(const char* fileName)
{
    std::string text;
    if (!loadConfig(fileName, text))
        return;
    TokenReader reader(text);
    std::uint32_t size = 0;
    if (!readLabel(reader) || !readUnsigned(reader, size))
        return;
    // Stored before the six pairs are checked, so a later unreadable value still leaves the new
    // size in place.
    minRegionSize = size;
    // Six further labelled values that nothing in the station uses.
    for (int i = 0; i < 6; ++i) {
        if (!readLabel(reader) || !readReal(reader))
            return;
    }
}
