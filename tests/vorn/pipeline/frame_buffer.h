// Frames owned by a test: pixel memory plus the ZNTrgbImage view over it.
#pragma once

#include <cstdint>
#include <vector>

#include "rgb_image.h"

struct FrameBuffer {
    std::vector<std::uint8_t> bytes;
    ZNTrgbImage image;

    FrameBuffer(int width, int height, int bytesPerPixel = 4, int storedRows = -1)
        : bytes(static_cast<std::size_t>(width) * (storedRows < 0 ? height : storedRows) *
                    bytesPerPixel,
                0)
    {
        image = ZNTrgbImage{bytes.data(), width, height, 1.0f, 1.0f, 1.0f, 0, 1, bytesPerPixel};
    }

    // Writes straight into memory, border included, bypassing setPixel.
    void put(int x, int y, int red, int green, int blue)
    {
        std::uint8_t* p = image.pixelAddress(x, y);
        p[0] = static_cast<std::uint8_t>(blue);
        p[1] = static_cast<std::uint8_t>(green);
        p[2] = static_cast<std::uint8_t>(red);
    }
    void fill(int red, int green, int blue)
    {
        for (int y = 0; y < image.height / image.rowStep; ++y)
            for (int x = 0; x < image.width; ++x)
                put(x, y, red, green, blue);
    }
};
