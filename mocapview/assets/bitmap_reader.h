// Reading Windows bitmap files. Every header field is checked against the
// file's real size before it is used, so a damaged or hostile file ends the
// program with one line naming the file and the fault instead of reading out
// of bounds.
#pragma once

#include <cstdint>
#include <vector>

struct BitmapData {
    // The whole file except its 14-byte file header; the info header lies at
    // its start. `header`, `palette` and `pixels` point into it.
    std::vector<std::uint8_t> buffer;
    const std::uint8_t* header = nullptr;
    const std::uint8_t* palette = nullptr;  // 8-bit images only
    const std::uint8_t* pixels = nullptr;   // bottom row first (top-down files are turned)

    int width = 0;
    int height = 0;         // always positive
    int bitsPerPixel = 0;   // 8, 24 or 32
    int colorsUsed = 0;     // palette entries; 256 when the file says 0
    int rowBytes = 0;       // stored row length, padded to a multiple of 4

    // Blue, green, red of the pixel at (column, row), row 0 at the bottom.
    // Callers keep column and row inside the image.
    const std::uint8_t* pixelColour(int column, int row) const;
};

// Reads `fileName`. Returns false, with nothing printed, when the file cannot
// be opened, is 14 bytes or shorter, or does not start with "BM": callers
// decide what a missing file means. Any other fault in a file that does start
// with "BM" is fatal, with a message naming the file and the reason.
bool readBitmap(const char* fileName, BitmapData& out);
