// vorn: the vision station. With --headless it runs without a window:
//   vorn [--headless] [--source S] [--frames N] [--all-frames]
#include <cstdio>
#include <string>

#include "desktop_station.h"
#include "headless_station.h"

int main(int argc, char** argv)
{
    bool headless = false;
    HeadlessOptions options;
    std::string problem;
    if (!parseStationOptions(argc, argv, headless, options, problem)) {
        std::fprintf(stderr, "vorn: %s (%s)\n", problem.c_str(), stationUsage);
        return 1;
    }
    if (headless)
        return runHeadlessStation(options);
    return runDesktopStation(argc, argv, options);
}
