#include "files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
void put16(std::string& b, unsigned v)
{
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
char byte(double c) { return static_cast<char>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); }
}  // namespace

bool writeFile(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "scenedata: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "scenedata: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool writeBmp(const std::string& path, const Picture& p)
{
    const std::uint32_t rowBytes = (p.width * 3 + 3) / 4 * 4;
    const std::uint32_t pixelBytes = rowBytes * p.height;
    std::string b = "BM";
    put32(b, 54 + pixelBytes);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, p.width);
    put32(b, p.height);
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, pixelBytes);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const Rgb& c = p.pixels[static_cast<std::size_t>(y) * p.width + x];
            b.push_back(byte(c.b));
            b.push_back(byte(c.g));
            b.push_back(byte(c.r));
        }
        for (std::uint32_t k = p.width * 3; k < rowBytes; ++k)
            b.push_back(0);
    }
    return writeFile(path, b);
}
