#include "flu_loader.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "block_text_reader.h"
#include "fatal.h"

namespace {
const char* const tag = "OXAfluLoader";
// Memory a take may claim whatever the size of its file: room for a short
// take cut early, while a few bytes of header can no longer make the loader
// fill tens of megabytes with zeros.
constexpr double truncatedAllowance = 1024.0 * 1024.0;

// What the process can still take without swapping: the kernel's estimate
// of available memory, bounded by any address-space or data limit.
double availableMemory()
{
    double bytes = static_cast<double>(sysconf(_SC_PHYS_PAGES)) *
                   static_cast<double>(sysconf(_SC_PAGE_SIZE));
    if (std::FILE* info = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, info)) {
            unsigned long long kib = 0;
            if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
                bytes = static_cast<double>(kib) * 1024.0;
                break;
            }
        }
        std::fclose(info);
    }
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            static_cast<double>(limit.rlim_cur) < bytes)
            bytes = static_cast<double>(limit.rlim_cur);
    }
    return bytes;
}

// The reader's large blocks suit takes of many megabytes; a small file gets
// a buffer near its own size (the reading is the same for any block size).
std::size_t blockSizeFor(std::FILE* file)
{
    constexpr std::size_t largest = std::size_t(1) << 20;
    constexpr std::size_t smallest = 4096;
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) >= largest)
        return largest;
    return std::max(smallest, static_cast<std::size_t>(info.st_size) + 1);
}

[[noreturn]] void headerFault(std::FILE* file, const std::string& message, const char* fileName)
{
    std::fclose(file);
    fatalClassError(tag, message.c_str(), fileName);
}

int readCount(BlockTextReader& reader, std::FILE* file, const char* what, const char* fileName)
{
    const std::string name(what);
    if (!reader.skipWord() || !reader.skipWord())
        headerFault(file, "Missing " + name + " in", fileName);
    long long value = 0;
    switch (reader.readInteger(value)) {
    case BlockTextReader::Integer::missing:
        headerFault(file, "Missing " + name + " in", fileName);
    case BlockTextReader::Integer::notANumber:
        headerFault(file, "The " + name + " is not a number in", fileName);
    case BlockTextReader::Integer::outOfRange:
        headerFault(file, "The " + name + " is too large in", fileName);
    case BlockTextReader::Integer::ok:
        break;
    }
    if (value < 0)
        headerFault(file, "Negative " + name + " " + std::to_string(value) + " in", fileName);
    return static_cast<int>(value);
}
}  // namespace

OXAfluLoader::OXAfluLoader(const char* fileName)
{
    std::FILE* file = std::fopen(fileName, "r");
    if (file == nullptr)
        fatalClassError(tag, "Cant open flu file", fileName);
    std::printf("\n.flu file %s opened\n", fileName);
    std::fflush(stdout);

    BlockTextReader reader(file, blockSizeFor(file));
    numFrames = readCount(reader, file, "frame count", fileName);
    numMarkers = readCount(reader, file, "marker count", fileName);
    extraCount = readCount(reader, file, "extra count", fileName);

    std::printf("Trajectory data for %d markers over %d frames\n", numMarkers, numFrames);
    std::fflush(stdout);

    // A header can claim far more than the file holds. A truncated take is
    // allowed and loads with zeros, but the claim is checked before anything
    // is allocated: it must fit in memory, and beyond a small allowance it
    // must be within reach of the file's size (a full take never needs more
    // than 10 bytes of memory per byte of text).
    const std::string take =
        "Take of " + std::to_string(numFrames) + " frames of " + std::to_string(numMarkers) + " markers";
    const double perFrame = static_cast<double>(sizeof(hyperVector)) + 32.0 +
                            12.0 * static_cast<double>(numMarkers);
    const double memory = perFrame * static_cast<double>(numFrames);
    if (numMarkers > 0x7fffffff / 3 || memory > availableMemory())
        headerFault(file, take + " does not fit in memory:", fileName);
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
        memory > truncatedAllowance && memory > 16.0 * static_cast<double>(info.st_size))
        headerFault(file, take + " is far more than the file holds:", fileName);

    std::printf("loading");
    std::fflush(stdout);
    const int values = 3 * numMarkers;
    frames.reserve(static_cast<std::size_t>(numFrames));
    const int step = numFrames / 20;
    int threshold = step;
    for (int d = 0; d < numFrames; ++d) {
        if (d > threshold) {
            threshold += step;
            std::printf(".");
            std::fflush(stdout);
        }
        frames.emplace_back(values);
        reader.readFloats(frames.back().data, static_cast<std::size_t>(values));
    }
    std::printf("\nData loaded into memory\n");
    std::fflush(stdout);
    std::fclose(file);
}

hyperVector OXAfluLoader::markerPosition(int frame, int marker) const
{
    if (frame < 0 || frame >= numFrames)
        fatalClassError(tag, "No such frame");
    if (marker < 0 || marker >= numMarkers)
        fatalClassError(tag, "No such marker");
    // Built from the three floats directly: the (x, y, z) constructor would
    // drop a z of exactly -9999, a plausible coordinate in millimetres.
    return hyperVector(3, frames[static_cast<std::size_t>(frame)].data + 3 * marker);
}

bool OXAfluLoader::subtractDatum(int marker)
{
    if (marker < 0 || marker >= numMarkers)
        fatalClassError(tag, "No such datum marker");
    if (numFrames == 0)
        return true;  // nothing to move, and no mean to divide by zero for
    float mean[3] = {0.0f, 0.0f, 0.0f};
    for (const hyperVector& frame : frames)
        for (int axis = 0; axis < 3; ++axis)
            mean[axis] += frame.data[3 * marker + axis];
    const float count = static_cast<float>(numFrames);
    for (float& m : mean)
        m /= count;
    for (hyperVector& frame : frames)
        for (int i = 0; i < frame.size; ++i)
            frame.data[i] -= mean[i % 3];
    return true;
}

void OXAfluLoader::normalise()
{
    float extent[3] = {0.0f, 0.0f, 0.0f};
    for (const hyperVector& frame : frames) {
        float low[3] = {0.0f, 0.0f, 0.0f};
        float high[3] = {0.0f, 0.0f, 0.0f};
        for (int m = 0; m < numMarkers; ++m) {
            for (int axis = 0; axis < 3; ++axis) {
                const float v = frame.data[3 * m + axis];
                if (v < low[axis])
                    low[axis] = v;
                if (v > high[axis])
                    high[axis] = v;
            }
        }
        for (int axis = 0; axis < 3; ++axis) {
            const float e = std::fabs(low[axis] - high[axis]);
            if (e > extent[axis])
                extent[axis] = e;
        }
    }
    float scale = extent[0];
    if (extent[1] > scale)
        scale = extent[1];
    if (extent[2] > scale)
        scale = extent[2];
    if (scale == 0.0f)
        return;  // every coordinate is 0: there is nothing to scale
    for (hyperVector& frame : frames)
        for (int i = 0; i < frame.size; ++i)
            frame.data[i] /= scale;
}
