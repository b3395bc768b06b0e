// The vision station without a window: capture, track and broadcast until
// the source ends, a frame limit is reached or the process is asked to stop.
#pragma once

#include <string>

struct HeadlessOptions {
    std::string source;     // "" = the first camera
    long frameLimit = 0;    // 0 = no limit
    bool allFrames = false;
};

// Reads the command line. On failure returns false and `problem` holds one
// line saying what is wrong.
bool parseStationOptions(int argc, const char* const* argv, bool& headless,
                         HeadlessOptions& options, std::string& problem);

extern const char* const stationUsage;

// Runs the headless station; returns the process's exit status.
int runHeadlessStation(const HeadlessOptions& options);
