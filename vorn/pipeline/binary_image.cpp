/*
 * Holds the half-resolution foreground mask in two equal buffers of width×height bytes. A size
 * that cannot be held, or a failed allocation, prints the given message and ends the process.
 * Out-of-range reads give 0 and out-of-range writes are ignored. drawInto paints the mask in grey
 * levels at its offsets.
 */
#include "binary_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// A negative capacity stands for a size that cannot be held at all.
std::uint8_t* allocateMask(int capacity, const char* failure)
{
    // A zero capacity still allocates one byte, so a null result always means failure.
    std::uint8_t* buffer =
        capacity < 0 ? nullptr
                     : static_cast<std::uint8_t*>(
                           std::malloc(capacity > 0 ? static_cast<std::size_t>(capacity) : 1));
    if (buffer == nullptr) {
        std::fprintf(stderr, "%s\n", failure);
        std::fflush(stderr);
        std::exit(1);
    }
    return buffer;
}
}  // namespace

BinaryImage::BinaryImage(int w, int h, int xOff, int yOff)
    : data(nullptr), spare(nullptr), width(w), height(h), xOffset(xOff), yOffset(yOff), capacity(0)
{
    // A non-positive side gives capacity 0; 70000×70000 is over the 32-bit limit and ends the
    // process.
    const std::int64_t bytes = w > 0 && h > 0 ? static_cast<std::int64_t>(w) * h : 0;
    if (bytes > std::numeric_limits<std::int32_t>::max())
        allocateMask(-1, "cant allocate memory for binary image");  // more than a capacity can count
    capacity = static_cast<std::int32_t>(bytes);
    data = allocateMask(capacity, "cant allocate memory for binary image");
    spare = allocateMask(capacity, "cant allocate memory for (spare) binary image");
    clear();
}

BinaryImage::~BinaryImage()
{
    std::free(data);
    std::free(spare);
}

void BinaryImage::setGeometry(int xOff, int yOff, int w, int h)
{
    xOffset = xOff;
    yOffset = yOff;
    // Height is taken only together with width, so a height passed with width -1 is ignored.
    if (w != -1) {
        width = w;
        height = h;
    }
}

void BinaryImage::clear()
{
    if (capacity > 0) {
        std::memset(data, 0, static_cast<std::size_t>(capacity));
        std::memset(spare, 0, static_cast<std::size_t>(capacity));
    }
}

void BinaryImage::drawInto(ZNTrgbImage& target) const
{
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            // 1 paints white and 0 black.
            const int c = static_cast<std::uint8_t>(get(x, y) * 255);
            target.setPixel(xOffset + x, yOffset + y, c, c, c);
        }
}
