// Writing the generated files: each is written to "<path>.tmp" and renamed,
// so an interrupted build never leaves half a file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    double r = 0, g = 0, b = 0;  // 0..1
};

// A picture stored bottom row first, as in a bitmap file.
struct Picture {
    int width, height;
    std::vector<Rgb> pixels;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
    Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

bool writeFile(const std::string& path, const std::string& bytes);
// An uncompressed 24-bit Windows bitmap.
bool writeBmp(const std::string& path, const Picture& picture);
