/*
 * Holds the global playback speed and the replaceable time source. Each Clock reading scales the
 * whole span since its last reset by the timeScale in force at that moment.
 */
#include "clock.h"

#include <GL/freeglut.h>

double timeScale = 1.0;

namespace {
double glutSeconds() { return glutGet(GLUT_ELAPSED_TIME) * 0.001; }

TimeSource timeSource = glutSeconds;
}  // namespace

void setTimeSource(TimeSource source) { timeSource = source ? source : glutSeconds; }

double clockNow() { return timeSource(); }

Clock::Clock() : start(clockNow()), last(start) {}

double Clock::elapsed()
{
    last = clockNow();
    return (last - start) * timeScale;
}

double Clock::restart()
{
    const double r = elapsed();
    start = clockNow();
    return r;
}
