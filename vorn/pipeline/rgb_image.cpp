#include "rgb_image.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

void undefinedMemoryFormat()
{
    std::fputs("ZNTrgbImage: Undefined memory format\n", stderr);
    std::fflush(stderr);
    std::exit(1);
}

void ZNTrgbImage::getPixel(int x, int y, int& red, int& green, int& blue) const
{
    if (!isInterior(x, y)) {
        red = green = blue = 0;
        return;
    }
    if (bytesPerPixel != 3 && bytesPerPixel != 4)
        undefinedMemoryFormat();
    const std::uint8_t* p = pixelAddress(x, y);
    blue = p[0];
    green = p[1];
    red = p[2];
}

void ZNTrgbImage::setPixel(int x, int y, int red, int green, int blue)
{
    if (!isInterior(x, y))
        return;
    if (bytesPerPixel != 3 && bytesPerPixel != 4)
        undefinedMemoryFormat();
    std::uint8_t* p = pixelAddress(x, y);
    p[0] = static_cast<std::uint8_t>(blue);
    p[1] = static_cast<std::uint8_t>(green);
    p[2] = static_cast<std::uint8_t>(red);
}

namespace {
// Truncation toward zero that saturates instead of overflowing; only the
// interior test reads the result, so saturated values behave like any other
// far-outside position.
int truncateToInt(float f)
{
    if (f >= 2147483647.0f)
        return std::numeric_limits<int>::max();
    if (f <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}
// The square root of dx² + dy², truncated: exact for every pair of 32-bit end
// points, whose squares need more than 64 bits. The double estimate is
// corrected against the exact sum.
std::int64_t truncatedLength(std::int64_t dx, std::int64_t dy)
{
    using Wide = unsigned __int128;
    const Wide ax = static_cast<Wide>(dx < 0 ? -dx : dx);
    const Wide ay = static_cast<Wide>(dy < 0 ? -dy : dy);
    const Wide squared = ax * ax + ay * ay;
    const double x = static_cast<double>(dx), y = static_cast<double>(dy);
    std::int64_t n = static_cast<std::int64_t>(std::sqrt(x * x + y * y));
    while (n > 0 && static_cast<Wide>(n) * static_cast<Wide>(n) > squared)
        --n;
    while (static_cast<Wide>(n + 1) * static_cast<Wide>(n + 1) <= squared)
        ++n;
    return n;
}
}  // namespace

void ZNTrgbImage::drawLine(int x1, int y1, int x2, int y2, int red, int green, int blue)
{
    // 64-bit differences: end points anywhere in the 32-bit range are valid.
    const std::int64_t dx = static_cast<std::int64_t>(x2) - x1;
    const std::int64_t dy = static_cast<std::int64_t>(y2) - y1;
    const std::int64_t n = truncatedLength(dx, dy);
    if (n <= 0)
        return;
    const float sx = static_cast<float>(dx) / static_cast<float>(n);
    const float sy = static_cast<float>(dy) / static_cast<float>(n);
    float cx = static_cast<float>(x1);
    float cy = static_cast<float>(y1);
    for (std::int64_t i = 0; i < n; ++i) {
        const int u = truncateToInt(cx);
        const int v = truncateToInt(cy);
        if (u > 0 && u < width - 1 && v > 0 && v < height - 1) {
            setPixel(u, v, red, green, blue);
        } else {
            // The current point moves monotonically along each axis. Once it is
            // outside on an axis and moving away from the frame (or no longer
            // moving at all, as happens far out where a step is below the float
            // resolution), no later step can land inside: stop early so lines
            // with far-away end points cost bounded work.
            if ((u <= 0 && !(sx > 0.0f)) || (u >= width - 1 && !(sx < 0.0f)))
                break;
            if ((v <= 0 && !(sy > 0.0f)) || (v >= height - 1 && !(sy < 0.0f)))
                break;
            const bool xOutside = u <= 0 || u >= width - 1;
            const bool yOutside = v <= 0 || v >= height - 1;
            if ((xOutside && cx + sx == cx) || (yOutside && cy + sy == cy))
                break;
        }
        cx += sx;
        cy += sy;
    }
}
