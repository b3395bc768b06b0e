/*
 * Maps three keys onto process-wide state: a spin flag, and the playback time scale stepped by
 * 0.05.
 */
#include "global_keys.h"

#include "clock.h"

bool spinRequested = false;

void globalKeyPressed(unsigned char key)
{
    switch (key) {
    case ' ':
        spinRequested = true;
        break;
    case '[':
        // The clamps also absorb float rounding, so repeated steps never leave [0, 1].
        timeScale -= 0.05;
        if (timeScale < 0.0)
            timeScale = 0.0;
        break;
    case ']':
        timeScale += 0.05;
        if (timeScale > 1.0)
            timeScale = 1.0;
        break;
    default:
        break;
    }
}
