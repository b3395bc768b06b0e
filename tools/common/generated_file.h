// What both generators of shipped data write the same way: a file replaced
// whole (written to "<path>.tmp" and renamed, so an interrupted build never
// leaves half a file behind) and the uncompressed 24-bit Windows bitmap.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace generated {

// tool names the generator in the one-line error.
inline bool writeFile(const char* tool, const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
        return false;
    }
    return true;
}

inline void putLittleEndian(std::string& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The bitmap file of width x height pixels stored bottom row first; each
// pixel has r, g, b in 0..1.
template <typename Colour>
std::string bitmap24(int width, int height, const std::vector<Colour>& pixels)
{
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
    std::string b = "BM";
    putLittleEndian(b, 54 + pixelBytes, 4);  // file size
    putLittleEndian(b, 0, 4);
    putLittleEndian(b, 54, 4);  // pixel data offset
    putLittleEndian(b, 40, 4);  // info header size
    putLittleEndian(b, static_cast<std::uint32_t>(width), 4);
    putLittleEndian(b, static_cast<std::uint32_t>(height), 4);
    putLittleEndian(b, 1, 2);   // planes
    putLittleEndian(b, 24, 2);  // bits per pixel
    putLittleEndian(b, 0, 4);   // no compression
    putLittleEndian(b, pixelBytes, 4);
    putLittleEndian(b, 2835, 4);  // 72 dpi
    putLittleEndian(b, 2835, 4);
    putLittleEndian(b, 0, 4);
    putLittleEndian(b, 0, 4);
    const auto byte = [](double c) {
        return static_cast<char>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Colour& c = pixels[static_cast<std::size_t>(y) * width + x];
            b.push_back(byte(c.b));
            b.push_back(byte(c.g));
            b.push_back(byte(c.r));
        }
        b.append(rowBytes - static_cast<std::uint32_t>(width) * 3, '\0');
    }
    return b;
}

}  // namespace generated
