// A non-owning view of one captured colour frame. The tracker samples it and
// paints its overlay straight into the same pixels. Only interior pixels are
// ever touched: the one-pixel border reads as black and ignores writes.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZNTrgbImage {
    std::uint8_t* data;
    std::int32_t width;
    std::int32_t height;
    float scaleX, scaleY, scaleZ;  // set by the frame hand-off, never read here
    std::int32_t rowOffset;        // row added before addressing (0 for live frames)
    std::int32_t rowStep;          // row multiplier (1 for live frames)
    std::int32_t bytesPerPixel;    // 3 or 4; anything else is an undefined format

    bool isInterior(int x, int y) const
    {
        return x > 0 && x < width - 1 && y > 0 && y < height - 1;
    }

    // First byte of pixel (x, y): blue, then green, then red.
    std::uint8_t* pixelAddress(int x, int y) const
    {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * rowStep + rowOffset;
        const std::ptrdiff_t index = x + static_cast<std::ptrdiff_t>(width) * row;
        return data + index * bytesPerPixel;
    }

    void getPixel(int x, int y, int& red, int& green, int& blue) const;
    void setPixel(int x, int y, int red, int green, int blue);
    // Draws from (x1, y1) towards (x2, y2), the end point itself excluded.
    void drawLine(int x1, int y1, int x2, int y2, int red, int green, int blue);
};

// Ends the program: a frame in neither the three- nor the four-byte format.
[[noreturn]] void undefinedMemoryFormat();
