// The `vorn` entry point as it runs the desktop station: the same options as
// the headless station, and the window when --headless is not given. Built
// here for the tests and screenshots of the running program.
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
