// The rippling water under the figure: a damped wave simulation on the
// ripple grid, advanced by the measured frame time. `disturb` gives one
// vertex a vertical speed, and the waves spread from there.
#pragma once

#include "clock.h"
#include "ripple_grid.h"

class WaterSurface : public RippleGrid {
public:
    double* velocities;  // vertical speed per vertex
    double* heights;     // simulated height per vertex
    Clock clock;         // frame timer
    double stepWeight;   // smoothed integration step

    WaterSurface(int nx, int nz, const char* textureFile);
    ~WaterSurface() override;

    // One frame of the simulation. The two outermost rings never move.
    void step() override;
    // Sets the vertical speed of the vertex at grid position (x, z), where
    // x and z from -2 to 0 cover the grid. Positions that fall outside the
    // movable part of the grid (rows and columns 1 to n - 2) are ignored.
    void disturb(float x, float z, float value);
};
