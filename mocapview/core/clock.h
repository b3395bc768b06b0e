// A stopwatch in seconds scaled by the global playback speed; it drives every
// animation. "Now" is read through one replaceable function so that tests can
// drive time; the program reads GLUT's elapsed-time counter.
#pragma once

// Playback speed: 1.0 runs in real time, 0 freezes every animation.
extern double timeScale;

using TimeSource = double (*)();  // seconds since start-up

// Replaces the time source; null restores GLUT's elapsed time.
void setTimeSource(TimeSource source);
double clockNow();

class Clock {
public:
    double start;  // time of the last reset, seconds
    double last;   // time of the last reading taken by elapsed, seconds

    Clock();
    // Seconds since the last reset, times timeScale.
    double elapsed();
    // As elapsed, then resets the clock with a fresh reading.
    double restart();
};
