// The one-byte-per-pixel foreground mask at half resolution (1 = foreground).
// It owns two buffers of equal size; the second is kept cleared and unused.
#pragma once

#include <cstdint>

#include "list.h"
#include "rgb_image.h"

struct PixelRegion;
struct TrackCandidate;

class BinaryImage {
public:
    std::uint8_t* data;
    std::uint8_t* spare;
    std::int32_t width;
    std::int32_t height;
    std::int32_t xOffset;  // column at which drawInto paints x = 0
    std::int32_t yOffset;  // row at which drawInto paints y = 0
    std::int32_t capacity;

    BinaryImage(int width, int height, int xOffset, int yOffset);
    ~BinaryImage();
    BinaryImage(const BinaryImage&) = delete;
    BinaryImage& operator=(const BinaryImage&) = delete;

    // A width of -1 keeps the current size and changes only the offsets.
    void setGeometry(int xOffset, int yOffset, int width = -1, int height = -1);

    bool contains(int x, int y) const
    {
        // The capacity test keeps a size larger than the buffers (set while a
        // too-large frame is being refused) from reaching past them.
        return x >= 0 && x < width && y >= 0 && y < height &&
               static_cast<std::int64_t>(x) + static_cast<std::int64_t>(width) * y < capacity;
    }
    int get(int x, int y) const { return contains(x, y) ? data[x + width * y] : 0; }
    void set(int x, int y, int value)
    {
        if (contains(x, y))
            data[x + width * y] = static_cast<std::uint8_t>(value);
    }
    void clear();
    void drawInto(ZNTrgbImage& target) const;

    // Cuts the mask into 8-connected regions seeded at (1 + i·step, 1 + j·step)
    // and puts each at the front of list; collected pixels are cleared.
    void findRegions(int maxPixels, List<PixelRegion>& list, int step);
    // The same followed by extractCandidates(list, table): the same mask,
    // table and (empty) list afterwards. The regions are not built when list
    // starts empty, as it does between the tracker's frames.
    void findCandidates(int maxPixels, List<PixelRegion>& list, int step, TrackCandidate* table);
    // Depth-first fill from (x, y) into buffer (x, y pairs), at most cap pixels.
    void fillRegion(int cap, int& count, std::int32_t* buffer, int x, int y);
};
