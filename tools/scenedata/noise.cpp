/*
 * Generates repeatable two-dimensional noise. An integer hash gives each lattice corner a value in
 * 0..1, and valueNoise blends the four corners round a point with a smooth fade. fractalNoise then
 * sums octaves of halving weight and doubling frequency, each with its own seed.
 */
#include "noise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
// Wrap-around unsigned arithmetic mixes cell and seed, and the low 24 bits divided by 0xFFFFFF
// give a value in 0..1 inclusive.
double hashNoise(int x, int y, int seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / static_cast<double>(0xFFFFFF);
}

double valueNoise(double x, double y, int seed)
{
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // Fade curve 3t²−2t³ flattens the blend near each corner; fx = 0.25 gives sx = 0.15625.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = lerp(hashNoise(x0, y0, seed), hashNoise(x0 + 1, y0, seed), sx);
    const double bottom = lerp(hashNoise(x0, y0 + 1, seed), hashNoise(x0 + 1, y0 + 1, seed), sx);
    return lerp(top, bottom, sy);
}
}  // namespace

double smoothStep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

double fractalNoise(double x, double y, int octaves, int seed)
{
    double sum = 0, amplitude = 0.5, total = 0, frequency = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * valueNoise(x * frequency, y * frequency, seed + o);
        total += amplitude;
        amplitude *= 0.5;
        frequency *= 2;
    }
    // Dividing by the summed weights keeps the result in 0..1; three octaves give total 0.5 + 0.25
    // + 0.125 = 0.875.
    return sum / total;
}
