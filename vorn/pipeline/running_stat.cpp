#include "running_stat.h"

void RunningStat::update(double value)
{
    mean = (1.0 - rate) * mean + rate * value;
    // The deviation is taken from the new mean and held as a float, as the
    // station has always computed it.
    const float deviation = static_cast<float>(value - mean);
    variance = rate * deviation * deviation + (1.0 - rate) * variance;
}
