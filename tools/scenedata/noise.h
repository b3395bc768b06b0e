// Deterministic value noise: integer hashing only, so every build writes the
// same bytes.
#pragma once

double smoothStep(double edge0, double edge1, double x);
double lerp(double a, double b, double t);
// Fractal noise in 0..1 at (x, y), `octaves` layers starting at cell size 1.
double fractalNoise(double x, double y, int octaves, int seed);
