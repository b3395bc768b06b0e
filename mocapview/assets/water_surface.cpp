/*
 * Simulates waves on separate double height and speed tables and copies the heights into the
 * grid's vertex y on each step. RippleGrid::draw then recomputes the normals and draws.
 */
#include "water_surface.h"

WaterSurface::WaterSurface(int nx, int nz, const char* textureFile)
    : RippleGrid(nx, nz, textureFile),
      velocities(new double[static_cast<std::size_t>(nx) * nz]()),
      heights(new double[static_cast<std::size_t>(nx) * nz]())
{
    clock.restart();
    stepWeight = 0.2;
}

WaterSurface::~WaterSurface()
{
    delete[] velocities;
    delete[] heights;
}

void WaterSurface::step()
{
    const double dt = clock.restart();
    // Smoothed step: at a steady dt it settles at 10 x dt, so dt = 1/60 gives about 1/6.
    stepWeight = 0.9 * stepWeight + dt;
    const double damping = 1.0 - 0.01 * timeScale;
    // A zero or NaN dt, as when timeScale is 0, leaves the surface still. At timeScale 1 the
    // damping is 0.99 per step taken.
    if (!(dt > 0.0))
        return;

    const int nx = columns;
    double* const H = heights;
    double* const V = velocities;
    // First every speed from the old heights, then every height.
    for (int r = 2; r < rows - 2; ++r)
        for (int c = 2; c < nx - 2; ++c) {
            const int i = r * nx + c;
            // Four edge neighbours weigh 4 each and four diagonals 1 each, times 0.04. If all
            // eight are h, L = 20 x 0.04 x h = 0.8h.
            const double L = ((H[i + 1] + H[i - 1] + H[i + nx] + H[i - nx]) * 4 + H[i + nx + 1] + H[i - nx + 1] +
                              H[i + nx - 1] + H[i - nx - 1]) *
                             0.04;
            V[i] += (H[i] - L) / 7;
        }
    for (int r = 2; r < rows - 2; ++r)
        for (int c = 2; c < nx - 2; ++c) {
            const int i = r * nx + c;
            H[i] -= V[i] * stepWeight;
            V[i] *= damping;
        }
    for (int i = 0; i < vertexCount; ++i)
        vertices[i].y = static_cast<float>(H[i] * 0.0048828125 / nx * 2);
}

void WaterSurface::disturb(float x, float z, float value)
{
    // x = -2 maps to column 1, and x = 0 maps to n - 1, which is refused. With 66 columns, x = -1
    // gives column 33.
    const double column = (columns - 2) * (x * 0.5 + 1) + 1;
    const double row = (rows - 2) * (z * 0.5 + 1) + 1;
    // Truncation keeps 1 .. n - 2 exactly when the value lies in [1, n - 1);
    // the comparisons also turn away NaN.
    if (!(column >= 1.0 && column < columns - 1) || !(row >= 1.0 && row < rows - 1))
        return;
    velocities[static_cast<int>(row) * columns + static_cast<int>(column)] = value;
}
