// Frames per second over the last few updates, for the status panes and
// the end-of-run report.
#pragma once

#include <deque>

class RateTimer {
public:
    // Averages over the last `window` updates (at least 2).
    explicit RateTimer(int window = 10);

    // Marks one frame now and returns the rate in frames per second, or a
    // negative number while there is not yet enough to measure.
    double rateUpdate();
    // The same at a given time in seconds, for callers with their own clock.
    double rateUpdateAt(double seconds);

private:
    int window_;
    std::deque<double> times_;
};
