// Frames of a recorded video for tests and benchmarks, decoded by the
// gst-launch-1.0 tool into a pipe as raw four-byte pixels (blue, green, red,
// unused). The pipeline library itself never decodes video.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class VideoFrames {
public:
    // Starts the decoder; width and height scale the video (0 keeps its size,
    // which the caller must then give).
    VideoFrames(const std::string& path, int width, int height) : width(width), height(height)
    {
        const std::string command = "gst-launch-1.0 -q filesrc location='" + path +
                                    "' ! decodebin ! videoconvert ! videoscale ! "
                                    "video/x-raw,format=BGRx,width=" + std::to_string(width) +
                                    ",height=" + std::to_string(height) +
                                    " ! fdsink fd=1 2>/dev/null";
        pipe = popen(command.c_str(), "r");
    }
    ~VideoFrames()
    {
        if (pipe != nullptr)
            pclose(pipe);
    }
    VideoFrames(const VideoFrames&) = delete;
    VideoFrames& operator=(const VideoFrames&) = delete;

    bool started() const { return pipe != nullptr; }
    std::size_t frameBytes() const { return static_cast<std::size_t>(width) * height * 4; }

    // Reads the next frame into pixels (resized to one frame); false at the end.
    bool next(std::vector<std::uint8_t>& pixels)
    {
        if (pipe == nullptr)
            return false;
        pixels.resize(frameBytes());
        return std::fread(pixels.data(), 1, pixels.size(), pipe) == pixels.size();
    }

    const int width, height;

private:
    std::FILE* pipe = nullptr;
};
