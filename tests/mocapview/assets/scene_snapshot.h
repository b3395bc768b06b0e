// Pictures of single scene objects for the drawing tests: a window of its
// own, lit and projected as the viewer does, read back after drawing and
// saved as PNG so that a person can look at what the test saw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Snapshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // top row first

    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    // Pixels whose brightest channel is above `level`.
    int litPixels(int level) const;
    // Mean of one channel (0 red, 1 green, 2 blue) over the lit pixels.
    double meanOfLit(int channel, int level) const;
    // Distinct colours (quantised to 32 levels per channel).
    int distinctColours() const;
};

class SnapshotWindow {
public:
    // Needs a display; call after REQUIRE_GL_CONTEXT.
    SnapshotWindow(int width, int height);
    ~SnapshotWindow();
    SnapshotWindow(const SnapshotWindow&) = delete;
    SnapshotWindow& operator=(const SnapshotWindow&) = delete;

    // Clears and sets the viewer's camera: the scene `distance` in front of
    // the eye, turned by pitch and yaw (degrees), the light in place.
    void begin(float distance, float pitch, float yaw);
    // Reads the picture back and saves it as <screenshot folder>/<name>.png.
    Snapshot finish(const std::string& name);

private:
    int window = 0;
    int previous = 0;
    int width, height;
};

// Where the pictures go (the build's screenshots folder).
std::string screenshotPath(const std::string& name);
