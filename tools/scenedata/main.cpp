// Generator of the scene's shipped data:
//   scenedata <folder>   writes 4b.pgm, 4b.bmp, reflection.bmp,
//                        EXPLO_V_.bmp, EXPLO_V_.alpha.bmp and flame2.ope
// Output depends on nothing but this program, so every build writes the same
// bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "files.h"
#include "noise.h"

namespace {

const int mapSide = 100;  // the terrain's grid is 100 x 100
// The water lies over the world origin; the terrain is 18 units wide and
// shifted 0.5 units along -x, so the origin sits at this map position.
const double waterU = 0.5 + 0.5 / 18;
const double waterV = 0.5;
// Samples at this level lie just under the water (grey 22 is its level).
const double lakeBed = 18;

// Height-map sample at map position (u along x, v along z), both 0..1.
double landHeight(double u, double v)
{
    const double d = std::hypot(u - waterU, v - waterV);
    const double bed = lakeBed + 3 * fractalNoise(u * 12, v * 12, 2, 11);
    // Rolling hills with a few higher ridges; more rugged further out.
    const double hills = 70 + 150 * std::pow(fractalNoise(u * 4, v * 4, 5, 3), 1.6) * 1.6 +
                         40 * smoothStep(0.3, 0.6, d) * fractalNoise(u * 9, v * 9, 3, 7);
    const double rise = smoothStep(0.07, 0.42, d);
    return std::clamp(lerp(bed, hills, rise), 0.0, 255.0);
}

bool writeHeightMap(const std::string& folder)
{
    std::string text = "P2\n# 4b.pgm: hills around a lake, written by scenedata\n";
    text += std::to_string(mapSide) + " " + std::to_string(mapSide) + "\n255\n";
    // The first file row is the grid row of largest z (v = 1).
    for (int r = 0; r < mapSide; ++r) {
        const double v = static_cast<double>(mapSide - 1 - r) / (mapSide - 1);
        for (int c = 0; c < mapSide; ++c) {
            const double u = static_cast<double>(c) / (mapSide - 1);
            text += std::to_string(std::lround(landHeight(u, v)));
            text += (c % 20 == 19 || c == mapSide - 1) ? "\n" : " ";
        }
    }
    return writeFile(folder + "/4b.pgm", text);
}

Rgb mix(Rgb a, Rgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)};
}
Rgb shade(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }

// The terrain texture covers the grid once: bitmap row 0 (bottom) lies at
// v = 0, like the grid's texture coordinates.
bool writeTerrainTexture(const std::string& folder)
{
    // Bright colours: the scene lights the terrain mostly through its
    // emission, since its tall non-uniform scale shortens the normals.
    const Rgb wetSand{0.70, 0.64, 0.48}, sand{1.0, 0.92, 0.70}, grass{0.52, 0.82, 0.30},
        darkGrass{0.30, 0.58, 0.18}, rock{0.78, 0.72, 0.64}, snow{1.0, 1.0, 1.0};
    Picture p(1024, 1024);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double u = (x + 0.5) / p.width, v = (y + 0.5) / p.height;
            const double h = landHeight(u, v);
            // Slope from the height's change over one map cell.
            const double e = 1.0 / (mapSide - 1);
            const double slope =
                std::hypot(landHeight(u + e, v) - landHeight(u - e, v), landHeight(u, v + e) - landHeight(u, v - e));
            const double grain = 0.6 * fractalNoise(u * 64, v * 64, 3, 21) + 0.4 * fractalNoise(u * 400, v * 400, 2, 23);
            Rgb c = mix(wetSand, sand, smoothStep(lakeBed + 2, lakeBed + 10, h));
            c = mix(c, mix(grass, darkGrass, fractalNoise(u * 16, v * 16, 3, 5)), smoothStep(30, 55, h));
            c = mix(c, rock, smoothStep(8, 20, slope) * smoothStep(40, 70, h));
            c = mix(c, rock, smoothStep(150, 185, h));
            c = mix(c, snow, smoothStep(195, 225, h + 20 * (grain - 0.5)));
            p.at(x, y) = shade(c, 0.8 + 0.35 * grain);
        }
    return writeBmp(folder + "/4b.bmp", p);
}

// Sphere-mapped on the water. A point (sx, sy) of the disc stands for the
// direction a mirror sphere there reflects the view into: the centre looks
// back at the viewer, the rim straight ahead, the top up. The picture is the
// scene's surroundings in those directions: sky with clouds above the
// horizon, a dark wooded shore just below it, deep water further down. Flat
// water seen from the camera reflects the band just above the top rim's
// horizon; ripples tilt it towards the shore and the clouds.
bool writeReflection(const std::string& folder)
{
    const Rgb zenith{0.30, 0.50, 0.86}, horizon{0.80, 0.88, 0.96}, cloud{0.98, 0.98, 0.99},
        shore{0.13, 0.22, 0.14}, deep{0.04, 0.16, 0.27};
    Picture p(512, 512);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double sx = (x + 0.5) / p.width * 2 - 1, sy = (y + 0.5) / p.height * 2 - 1;
            if (std::hypot(sx, sy) >= 1) {  // outside the disc: straight ahead
                p.at(x, y) = horizon;
                continue;
            }
            const double nz = std::sqrt(std::max(0.0, 1 - sx * sx - sy * sy));
            const double rx = 2 * nz * sx, ry = 2 * nz * sy, rz = 2 * nz * nz - 1;
            Rgb c;
            if (ry >= 0) {
                c = mix(horizon, zenith, std::pow(ry, 0.6));
                // Clouds all over the sky, thinning out towards the horizon,
                // where the disc squeezes them into streaks.
                const double cover = fractalNoise(sx * 5 + 20, sy * 5 + 20, 5, 31);
                c = mix(c, cloud, smoothStep(0.5, 0.7, cover) * (0.15 + 0.85 * smoothStep(0.1, 0.45, ry)));
            } else {
                // A shore line of uneven height, then the lake.
                const double azimuth = std::atan2(rx, -rz);
                const double treeLine = 0.08 + 0.06 * fractalNoise(azimuth * 6 + 10, 3, 3, 41);
                c = mix(shore, deep, smoothStep(treeLine, treeLine + 0.05, -ry));
                c = mix(c, horizon, 0.15 * smoothStep(0.02, 0.0, -ry));
            }
            p.at(x, y) = c;
        }
    return writeBmp(folder + "/reflection.bmp", p);
}

// One soft puff of flame: white-yellow core, orange, deep red rim; its alpha
// (the companion file, read from its blue byte) falls to 0 at the edges.
bool writeFlameSprite(const std::string& folder)
{
    // Deep colours: where many puffs overlap, additive blending turns them
    // yellow and white by itself.
    const Rgb core{1.0, 0.78, 0.38}, orange{0.92, 0.38, 0.06}, red{0.55, 0.08, 0.02};
    Picture colour(64, 64), alpha(64, 64);
    for (int y = 0; y < colour.height; ++y)
        for (int x = 0; x < colour.width; ++x) {
            const double sx = (x + 0.5) / colour.width * 2 - 1, sy = (y + 0.5) / colour.height * 2 - 1;
            const double wobble = 0.15 * (fractalNoise(sx * 3 + 5, sy * 3 + 5, 3, 51) - 0.5);
            const double r = std::hypot(sx, sy) + wobble;
            colour.at(x, y) = mix(mix(core, orange, smoothStep(0.0, 0.45, r)), red, smoothStep(0.45, 0.9, r));
            const double a = 0.85 * std::pow(1 - smoothStep(0.0, 0.95, r), 1.5);
            alpha.at(x, y) = Rgb{a, a, a};
        }
    return writeBmp(folder + "/EXPLO_V_.bmp", colour) && writeBmp(folder + "/EXPLO_V_.alpha.bmp", alpha);
}

bool writeFlameConfig(const std::string& folder)
{
    // Header, count, sprite, fade mode, mass range, longest life, speed,
    // exponent, rise scale, switch, sprite size; the file has no labels.
    // Chosen from pictures of the flame as the scene places it: a slow,
    // narrow spread and a strong rise give a tongue about a third of a unit
    // high, white at its foot and dark red at its tip.
    const std::string text =
        "OXA_Particle_Engine_Config\n"
        "150\n"
        "EXPLO_V_.bmp\n"
        "1\n"
        "20 60\n"
        "1.0\n"
        "0.35\n"
        "1.0\n"
        "7.0\n"
        "0\n"
        "0.4\n";
    return writeFile(folder + "/flame2.ope", text);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: scenedata <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = writeHeightMap(folder) && writeTerrainTexture(folder) && writeReflection(folder) &&
                    writeFlameSprite(folder) && writeFlameConfig(folder);
    return ok ? 0 : 1;
}
