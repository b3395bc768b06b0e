#include "textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "generated_file.h"
#include "models.h"

namespace {

struct Colour {
    double r = 0, g = 0, b = 0;
};
Colour mix(Colour a, Colour b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour scale(Colour a, double s) { return {a.r * s, a.g * s, a.b * s}; }

double smooth(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Integer-hash value noise, periodic over `period` cells on x, so textures
// wrap around their seam without a visible edge.
double hashNoise(int x, int y, int seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / static_cast<double>(0xFFFFFF);
}

double valueNoise(double x, double y, int period, int seed)
{
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int i, int j) { return hashNoise(((i % period) + period) % period, j, seed); };
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Fractal noise in 0..1 over u in 0..1 (periodic) and any v.
double fbm(double u, double v, int cells, int octaves, int seed)
{
    double sum = 0, amplitude = 0.5, total = 0;
    for (int o = 0; o < octaves; ++o) {
        const int period = cells << o;
        sum += amplitude * valueNoise(u * period, v * period, period, seed + o);
        total += amplitude;
        amplitude *= 0.5;
    }
    return sum / total;
}

struct Picture {
    int width, height;
    std::vector<Colour> pixels;  // bottom row first
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
    template <typename Paint>
    void paint(Paint p)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<std::size_t>(y) * width + x] = p((x + 0.5) / width, (y + 0.5) / height);
    }
};

bool writeBmp(const std::string& path, const Picture& p)
{
    return generated::writeFile("assetgen", path, generated::bitmap24(p.width, p.height, p.pixels));
}

// ---- face ----------------------------------------------------------------

Colour paintFace(double u, double v)
{
    const double deg = pi / 180;
    const double phi = (u - 0.5) * 2 * pi;  // azimuth, 0 at the nose
    const double z = headBottom + v * (headTop - headBottom);
    const double a = std::fabs(phi);
    const double eyePhi = std::atan2(eyeX, headAxisY - eyeY);

    const Colour skinBase{0.87, 0.66, 0.53};
    Colour skin = mix(skinBase, Colour{0.80, 0.56, 0.45}, 0.5 * fbm(u, v, 24, 3, 11));
    // Warmer cheeks, a shade under the chin and down the neck.
    for (double side : {-1.0, 1.0}) {
        const double d = std::hypot((phi - side * 32 * deg) / (12 * deg), (z + 0.07) / 0.07);
        skin = mix(skin, Colour{0.90, 0.55, 0.48}, 0.35 * std::exp(-d * d));
    }
    skin = scale(skin, 1.0 - 0.18 * smooth(-0.36, -0.46, -z) * (1 - smooth(-0.6, -0.7, z)));
    // Ears a little pinker.
    {
        const double d = std::hypot((a - pi / 2) / (12 * deg), (z - 0.045) / 0.1);
        skin = mix(skin, Colour{0.88, 0.58, 0.50}, 0.45 * std::exp(-std::pow(d, 4)));
    }

    Colour c = skin;
    // Nose: shaded sides and nostrils.
    for (double side : {-1.0, 1.0}) {
        const double d = std::hypot((phi - side * 6.5 * deg) / (2.5 * deg), (z - 0.0) / 0.07);
        c = scale(c, 1.0 - 0.12 * std::exp(-d * d));
        const double n = std::hypot((phi - side * 4.2 * deg) / (2.2 * deg), (z + 0.082) / 0.012);
        c = mix(c, Colour{0.30, 0.16, 0.13}, 0.85 * std::exp(-n * n));
    }
    // Eyes: shaded sockets, the lid crease above and the lash lines along
    // the opening where the eyeball meets the lids.
    for (double side : {-1.0, 1.0}) {
        const double dp = (phi - side * eyePhi) / (9 * deg);
        const double dz = (z - eyeZ) / 0.06;
        const double d = std::hypot(dp, dz);
        c = mix(c, Colour{0.66, 0.46, 0.40}, 0.5 * std::exp(-d * d * 1.2));
        if (std::fabs(dp) < 1.2) {
            const double w = 1 - std::min(1.0, dp * dp / 1.44);
            const double crease = eyeZ + 0.058 - 0.012 * dp * dp;
            c = mix(c, Colour{0.50, 0.32, 0.27}, 0.55 * w * std::exp(-std::pow((z - crease) / 0.006, 2)));
            const double upper = eyeZ + 0.036 - 0.02 * dp * dp;
            c = mix(c, Colour{0.08, 0.05, 0.04}, 0.95 * w * std::exp(-std::pow((z - upper) / 0.006, 2)));
            const double lower = eyeZ - 0.034 + 0.018 * dp * dp;
            c = mix(c, Colour{0.40, 0.25, 0.22}, 0.6 * w * std::exp(-std::pow((z - lower) / 0.005, 2)));
        }
        // Eyebrow.
        const double bp = (phi - side * (eyePhi + 1.5 * deg)) / (15 * deg);
        const double browZ = 0.195 - 0.03 * bp * bp + 0.01 * side * (phi > 0 ? bp : -bp);
        if (std::fabs(bp) < 1.0) {
            const double strand = 0.75 + 0.25 * fbm(u * 3, v * 0.4, 64, 2, 21);
            const double weight = std::exp(-std::pow((z - browZ) / 0.014, 2)) * (1 - 0.6 * bp * bp);
            c = mix(c, Colour{0.22, 0.13, 0.08}, weight * strand);
        }
    }
    // Mouth: a fuller lower lip, a thinner upper one with a bow, and the
    // line between them turned slightly up at the corners.
    {
        const double w = 15 * deg;
        if (a < w * 1.2) {
            const double x = a / w;
            const double line = -0.218 + 0.006 * x * x;
            const double bow = 0.004 * std::exp(-std::pow(a / (3 * deg), 2));
            const double upperTop = line + 0.020 * (1 - 0.7 * x * x) + bow;
            const double lowerBottom = line - 0.030 * (1 - 0.8 * x * x);
            double lip = smooth(upperTop + 0.004, upperTop - 0.003, z) * smooth(lowerBottom - 0.004, lowerBottom + 0.004, z);
            lip *= smooth(1.15, 0.9, x);
            const Colour lipColour = mix(Colour{0.78, 0.36, 0.36}, Colour{0.66, 0.27, 0.28}, smooth(line, line - 0.02, z));
            c = mix(c, lipColour, 0.9 * lip);
            c = mix(c, Colour{0.28, 0.09, 0.09}, 0.9 * std::exp(-std::pow((z - line) / 0.0035, 2)) * smooth(1.1, 0.8, x));
        }
    }
    // Hair: down to the forehead in front, over the ears' tops at the side,
    // to the nape behind, with a slightly ragged edge.
    const double edgeNoise = 0.035 * (fbm(u, 0.0, 48, 3, 5) - 0.5);
    // Forehead, then above the ears, then down behind them to the nape.
    const double hairline = 0.37 - 0.15 * smooth(40 * deg, 72 * deg, a) - 0.46 * smooth(104 * deg, 128 * deg, a) +
                            edgeNoise - 0.05 * std::exp(-std::pow((a - 76 * deg) / (4 * deg), 2));  // sideburns
    const double hair = smooth(hairline - 0.01, hairline + 0.015, z);
    const double strands = fbm(u * 1.0, v * 0.12, 160, 3, 31);
    Colour hairColour = mix(Colour{0.16, 0.09, 0.05}, Colour{0.36, 0.22, 0.12}, strands);
    hairColour = scale(hairColour, 0.8 + 0.2 * fbm(u, v, 12, 2, 41));
    return mix(c, hairColour, hair);
}

// ---- eye -----------------------------------------------------------------

Colour paintEye(double u, double v)
{
    const double dx = u - 0.5, dy = v - 0.5;
    const double rho = std::hypot(dx, dy);
    // Back from texture radius to the angle from the pupil.
    const double theta = pi * std::pow(std::min(rho, 0.5) / 0.5, 1 / 0.6);
    const double deg = pi / 180;
    const double angle = std::atan2(dy, dx);
    Colour sclera{0.96, 0.95, 0.92};
    // Fine red veins towards the back.
    const double vein = fbm(angle / (2 * pi) + 0.5, rho * 4, 48, 3, 7);
    sclera = mix(sclera, Colour{0.85, 0.45, 0.42}, 0.5 * smooth(40 * deg, 110 * deg, theta) *
                                                        smooth(0.7, 0.8, vein));
    const double fibres = fbm(angle / (2 * pi) + 0.5, rho * 2, 96, 2, 3);
    Colour iris = mix(Colour{0.16, 0.36, 0.50}, Colour{0.35, 0.58, 0.62}, fibres);
    iris = mix(iris, Colour{0.45, 0.33, 0.15}, smooth(13 * deg, 8.5 * deg, theta) * 0.7);  // warm ring by the pupil
    Colour c = mix(iris, sclera, smooth(29 * deg, 31 * deg, theta));
    c = mix(c, Colour{0.08, 0.12, 0.16}, std::exp(-std::pow((theta - 29.5 * deg) / (1.8 * deg), 2)) * 0.8);
    c = mix(c, Colour{0.02, 0.02, 0.03}, smooth(9 * deg, 7.5 * deg, theta));
    // A catch light.
    const double glint = std::hypot(dx - 0.035, dy - 0.045);
    c = mix(c, Colour{1, 1, 1}, smooth(0.02, 0.012, glint) * 0.9);
    return c;
}

// ---- sky -----------------------------------------------------------------

Colour paintSky(double u, double v)
{
    // v = 0 at the lowest ring, 1 at the zenith (after scene set-up).
    const double elevation = skyLowestElevation + v * (90 - skyLowestElevation);
    const Colour zenith{0.13, 0.32, 0.66}, horizon{0.70, 0.82, 0.93}, haze{0.78, 0.80, 0.80};
    Colour c = mix(horizon, zenith, std::pow(std::max(0.0, elevation) / 90, 0.55));
    if (elevation < 0)
        c = mix(horizon, haze, smooth(0, -12, elevation));
    // Clouds: thicker towards the horizon, flattened by perspective.
    const double height = std::max(0.0, elevation) / 90;
    const double n = fbm(u, v * 0.6, 12, 6, 101);
    const double cover = smooth(0.52, 0.75, n) * smooth(-2, 6, elevation) * (1 - 0.5 * height);
    const double shade = 0.80 + 0.2 * fbm(u, v * 0.6 + 0.01, 24, 4, 202);
    return mix(c, Colour{shade, shade, shade * 1.02}, cover);
}

}  // namespace

bool writeBitmaps(const std::string& folder)
{
    Picture face(512, 512);
    face.paint(paintFace);
    Picture eye(256, 256);
    eye.paint(paintEye);
    Picture sky(1024, 512);
    sky.paint(paintSky);
    return writeBmp(folder + "/face_0.bmp", face) && writeBmp(folder + "/eye_0.bmp", eye) &&
           writeBmp(folder + "/sky.bmp", sky);
}
