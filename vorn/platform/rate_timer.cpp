/*
 * Keeps the last window_ timestamps and turns them into a rate: the number of intervals divided by
 * their total span.
 */
#include "rate_timer.h"

#include <chrono>

RateTimer::RateTimer(int window) : window_(window < 2 ? 2 : window) {}

double RateTimer::rateUpdate()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return rateUpdateAt(std::chrono::duration<double>(now).count());
}

double RateTimer::rateUpdateAt(double seconds)
{
    times_.push_back(seconds);
    while (static_cast<int>(times_.size()) > window_)
        times_.pop_front();
    if (times_.size() < 2)
        return -1.0;
    const double span = times_.back() - times_.front();
    if (span <= 0.0)
        return -1.0;
    // Timestamps 0.0, 0.5 and 1.0 give 2 / 1.0 = 2 frames per second.
    return static_cast<double>(times_.size() - 1) / span;
}
