// vorn: the vision station. For now it runs without a window:
//   vorn --headless [--source S] [--frames N] [--all-frames]
#include <cstdio>
#include <string>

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
    if (!headless) {
        std::fprintf(stderr, "vorn: the desktop window is not built yet; run \"vorn --headless\" (%s)\n",
                     stationUsage);
        return 1;
    }
    return runHeadlessStation(options);
}
