// A synthetic street scene for the segmentation tests and benchmarks: a static
// textured background with per-frame noise, three moving blobs and a moving
// shadow (the background darkened to 80 %). Deterministic for a frame index.
#pragma once

#include <cstdint>
#include <vector>

#include "rgb_image.h"

// Each render overwrites one owned buffer, and the image it returns points into that buffer.
class SyntheticScene {
public:
    // The buffer holds width * height * bytesPerPixel bytes and is filled only by render.
    SyntheticScene(int width, int height, int bytesPerPixel = 4)
        : width(width), height(height), bytesPerPixel(bytesPerPixel),
          pixels(static_cast<std::size_t>(width) * height * bytesPerPixel)
    {
    }

    // Renders frame `index` into the scene's own pixels and returns a view.
    ZNTrgbImage render(int index)
    {
        // The noise seed depends only on the frame index, so each frame is reproducible and
        // differs from its neighbours.
        std::uint32_t noise = 2463534242u + 977u * static_cast<std::uint32_t>(index);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // A xorshift step runs once per pixel, in row-major order, so the noise also
                // depends on the pixel's position.
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                // The jitter lies in -3...3 and is added equally to all three channels.
                const int jitter = static_cast<int>(noise % 7) - 3;
                // Blocks of 16 x 12 pixels step the red channel by 25, and a finer 0...10 pattern
                // varies it within each block.
                int r = 90 + ((x / 16 + y / 12) % 4) * 25 + (x * 7 + y * 3) % 11 + jitter;
                int g = 110 + ((x / 24) % 3) * 30 + (y * 5) % 9 + jitter;
                int b = 70 + ((y / 20) % 5) * 20 + (x * 3) % 13 + jitter;
                // The shadow follows the first blob, offset down and right.
                const int sx = blobX(index, 0) + 30, sy = blobY(index, 0) + 50;
                if (inEllipse(x - sx, y - sy, 60, 25)) {
                    // Integer scaling to 80 %, for example 150 becomes 120.
                    r = r * 8 / 10;
                    g = g * 8 / 10;
                    b = b * 8 / 10;
                }
                // The blobs are tested after the shadow and in order, so they cover it and a later
                // blob overwrites an earlier one.
                static const int colours[3][3] = {{220, 40, 40}, {30, 30, 200}, {240, 230, 60}};
                for (int k = 0; k < 3; ++k) {
                    const int dx = x - blobX(index, k), dy = y - blobY(index, k);
                    // Blob 2 is a 50 x 90 rectangle. Blobs 0 and 1 are ellipses with radii 30 x 40
                    // and 35 x 40.
                    if (k == 2 ? (dx >= -25 && dx < 25 && dy >= -45 && dy < 45)
                               : inEllipse(dx, dy, 30 + 5 * k, 40)) {
                        r = colours[k][0] + jitter;
                        g = colours[k][1] + jitter;
                        b = colours[k][2] + jitter;
                    }
                }
                std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * bytesPerPixel;
                // Bytes are stored in blue, green, red order, and the fourth byte of a four-byte
                // pixel is 0.
                p[0] = clamp(b);
                p[1] = clamp(g);
                p[2] = clamp(r);
                if (bytesPerPixel == 4)
                    p[3] = 0;
            }
        // The view points into pixels, so it holds only until the next render or until the scene
        // is destroyed.
        return ZNTrgbImage{pixels.data(), width, height, 1.0f, 1.0f, 1.0f, 0, 1, bytesPerPixel};
    }

    const std::vector<std::uint8_t>& bytes() const { return pixels; }

private:
    // Blob k moves 13 * (k + 1) px per frame and wraps over -50...width + 49, so it leaves and
    // enters past the edges. For width 640, blob 0 starts at x = 60 % 740 - 50 = 10.
    int blobX(int index, int k) const { return (60 + 13 * index * (k + 1) + 170 * k) % (width + 100) - 50; }
    // Blob k's baseline is at (k + 1) quarters of the height, and it bobs by -20...19 px as the
    // index advances.
    int blobY(int index, int k) const { return height / 4 + k * height / 4 + ((index * (3 + k)) % 40) - 20; }
    static bool inEllipse(int dx, int dy, int rx, int ry)
    {
        // The terms are widened to long before multiplying. A point exactly on the ellipse counts
        // as inside.
        return static_cast<long>(dx) * dx * ry * ry + static_cast<long>(dy) * dy * rx * rx <=
               static_cast<long>(rx) * rx * ry * ry;
    }
    // Keeps jittered and blob values within 0...255.
    static std::uint8_t clamp(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

    int width, height, bytesPerPixel;
    std::vector<std::uint8_t> pixels;
};
