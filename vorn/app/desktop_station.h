// The vision station as a desktop program: `vorn` without --headless.
#pragma once

#include "headless_station.h"

// Opens the datagram channel, finds the source (options.source, or the
// first camera), runs the window until the operator closes it and returns
// the process's exit status (1 when no source is found).
int runDesktopStation(int argc, char** argv, const HeadlessOptions& options);
