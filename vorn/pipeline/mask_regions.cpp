// Cutting the foreground mask into regions: the seed scan and the depth-first
// fill, both worked on a bit copy of the mask.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "binary_image.h"
#include "regions.h"

namespace {
// One bit per mask pixel, set where the pixel is non-zero. Rows are whole
// 64-bit words, with one spare word after the last row so that the word after
// any bit can always be read. A pixel's eight neighbours are then three
// two-word reads, and the copy of a 320 x 240 mask (9.6 KB) stays in the
// first-level cache, which the byte mask (77 KB) does not.
struct MaskBits {
    std::vector<std::uint64_t> words;
    int rowWords = 0;
    int width = 0;
    int height = 0;  // rows the mask's buffer holds; rows below read as clear

    void copyFrom(const BinaryImage& mask);
    const std::uint64_t* row(int y) const
    {
        return words.data() + static_cast<std::ptrdiff_t>(rowWords) * y;
    }
    bool test(int x, int y) const
    {
        return x >= 0 && x < width && y >= 0 && y < height && ((row(y)[x >> 6] >> (x & 63)) & 1u) != 0;
    }
    void clear(int x, int y)
    {
        words[static_cast<std::size_t>(rowWords) * static_cast<std::size_t>(y) +
              static_cast<std::size_t>(x >> 6)] &= ~(std::uint64_t{1} << (x & 63));
    }
};

// Bits x-1, x and x+1 of a row, lowest first (1 <= x).
inline unsigned threeBits(const std::uint64_t* row, int x)
{
    const int first = x - 1, shift = first & 63;
    const std::uint64_t low = row[first >> 6], high = row[(first >> 6) + 1];
    // (high << 1) << (63 - shift) is high << (64 - shift) without the
    // undefined shift by 64.
    return static_cast<unsigned>((low >> shift) | ((high << 1) << (63 - shift))) & 7u;
}

// The eight bytes of a word whose pixel is set, as the word's low eight bits.
inline unsigned nonZeroBytes(std::uint64_t v)
{
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    v &= 0x0101010101010101u;
    return static_cast<unsigned>((v * 0x0102040810204080u) >> 56);
}

void MaskBits::copyFrom(const BinaryImage& mask)
{
    width = mask.width;
    // Only the rows the buffer holds can have set pixels (a larger size is
    // being refused elsewhere); a width beyond the buffer leaves none.
    height = 0;
    if (mask.width > 0 && mask.height > 0 && mask.width <= mask.capacity) {
        const int held = mask.capacity / mask.width + (mask.capacity % mask.width != 0 ? 1 : 0);
        height = mask.height < held ? mask.height : held;
    }
    rowWords = (width + 63) / 64;
    words.assign(static_cast<std::size_t>(rowWords) * static_cast<std::size_t>(height) + 1, 0);
    for (int y = 0; y < height; ++y) {
        std::uint64_t* out = words.data() + static_cast<std::ptrdiff_t>(rowWords) * y;
        const std::uint8_t* in = mask.data + static_cast<std::ptrdiff_t>(width) * y;
        const bool whole = static_cast<std::int64_t>(width) * (y + 1) <= mask.capacity;
        int x = 0;
        if (whole)
            for (; x + 64 <= width; x += 64) {
                // Most of a mask is clear: a clear stretch costs one test.
                std::uint64_t eight[8];
                std::memcpy(eight, in + x, 64);
                if ((eight[0] | eight[1] | eight[2] | eight[3] | eight[4] | eight[5] | eight[6] |
                     eight[7]) == 0)
                    continue;
                std::uint64_t word = 0;
                for (int k = 0; k < 8; ++k)
                    word |= static_cast<std::uint64_t>(nonZeroBytes(eight[k])) << (8 * k);
                out[x >> 6] = word;
            }
        if (whole)
            for (; x + 8 <= width; x += 8) {
                std::uint64_t eight;
                std::memcpy(&eight, in + x, 8);
                out[x >> 6] |= static_cast<std::uint64_t>(nonZeroBytes(eight)) << (x & 63);
            }
        for (; x < width; ++x)
            if (mask.get(x, y) != 0)
                out[x >> 6] |= std::uint64_t{1} << (x & 63);
    }
}

// The fill enters a pixel's neighbours in this order: (x-1,y-1), (x-1,y),
// (x-1,y+1), (x,y-1), (x,y+1), (x+1,y+1), (x+1,y), (x+1,y-1).
constexpr int neighbourX[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int neighbourY[8] = {-1, 0, 1, -1, 1, 1, 0, -1};

// From the nine bits of a 3 x 3 neighbourhood (row above, own row without its
// centre, row below; each lowest x first) to the neighbours in fill order.
struct NeighbourOrder {
    std::uint8_t of[512];
};

constexpr NeighbourOrder makeNeighbourOrder()
{
    NeighbourOrder table{};
    for (int i = 0; i < 512; ++i) {
        const int above = i & 7, own = (i >> 3) & 7, below = (i >> 6) & 7;
        const int bits[8] = {above & 1, own & 1, below & 1, (above >> 1) & 1,
                             (below >> 1) & 1, (below >> 2) & 1, (own >> 2) & 1, (above >> 2) & 1};
        int order = 0;
        for (int n = 0; n < 8; ++n)
            order |= bits[n] << n;
        table.of[i] = static_cast<std::uint8_t>(order);
    }
    return table;
}

constexpr NeighbourOrder neighbourOrder = makeNeighbourOrder();

// The neighbours of (x, y) still set, one bit each in fill order.
inline unsigned setNeighbours(const MaskBits& bits, int x, int y)
{
    if (x > 0 && x < bits.width - 1 && y > 0 && y < bits.height - 1) {
        const std::uint64_t* own = bits.row(y);
        const std::uint64_t* above = own - bits.rowWords;
        const std::uint64_t* below = own + bits.rowWords;
        return neighbourOrder.of[threeBits(above, x) | (threeBits(own, x) & 5u) << 3 |
                                 threeBits(below, x) << 6];
    }
    unsigned set = 0;
    for (int n = 0; n < 8; ++n)
        set |= (bits.test(x + neighbourX[n], y + neighbourY[n]) ? 1u : 0u) << n;
    return set;
}

// A collected pixel waiting for its later neighbours: those after the one
// being filled, as a mask over the fill order.
struct Frame {
    std::int32_t x, y;
    std::uint32_t later;
};

// The depth-first fill, with an explicit stack of the recursion's frames
// instead of the call stack (a region may be 20000 pixels deep). The recursion
// enters each neighbour in order and returns at once from those already
// clear, so a frame goes on with the first later neighbour still set: the
// same pixels in the same order, without entering the clear ones. Once the
// cap is reached every further entry would return at once, so the fill ends.
void fill(BinaryImage& mask, MaskBits& bits, int cap, int& countOut, std::int32_t* buffer, int x,
          int y, Frame* stack)
{
    int count = countOut;
    if (count > cap - 1 || !bits.test(x, y))
        return;
    const std::ptrdiff_t row = mask.width;
    int top = 0;
    for (;;) {
        // Collect (x, y): it is set, so it lies in the buffer.
        mask.data[x + row * y] = 0;
        bits.clear(x, y);
        buffer[2 * count] = x;
        buffer[2 * count + 1] = y;
        ++count;
        if (count == cap)
            break;
        unsigned set = setNeighbours(bits, x, y);
        Frame* frame = &stack[top++];
        frame->x = x;
        frame->y = y;
        for (;;) {
            if (set != 0) {
                const int n = __builtin_ctz(set);
                frame->later = ~((2u << n) - 1u);
                x = frame->x + neighbourX[n];
                y = frame->y + neighbourY[n];
                break;
            }
            if (--top == 0) {
                countOut = count;
                return;
            }
            frame = &stack[top - 1];
            set = setNeighbours(bits, frame->x, frame->y) & frame->later;
        }
    }
    countOut = count;
}

[[noreturn]] void outOfTemporaryMemory()
{
    std::fputs("cant allocate that much tempory memory\n", stdout);
    std::fflush(stdout);
    std::exit(1);
}

// What a scan needs besides the mask, kept between calls: a frame's scan
// then costs no allocation once the largest cap has been seen. Regions are
// found on one thread only.
struct ScanScratch {
    MaskBits bits;
    std::vector<std::uint64_t> seedColumns;  // per bitmap word: the seed columns
    std::vector<std::uint64_t> columnSeeds;  // per seed column: its seed rows set
    std::vector<std::uint64_t> columnsUsed;  // seed columns with a seed set
    std::int32_t* pairs = nullptr;
    Frame* stack = nullptr;
    std::size_t capacity = 0;  // pixels

    ~ScanScratch()
    {
        std::free(pairs);
        std::free(stack);
    }

    bool reserve(std::size_t pixels)
    {
        if (pixels <= capacity)
            return true;
        std::free(pairs);
        std::free(stack);
        pairs = static_cast<std::int32_t*>(std::malloc(pixels * 2 * sizeof(std::int32_t)));
        stack = static_cast<Frame*>(std::malloc(pixels * sizeof(Frame)));
        capacity = pairs != nullptr && stack != nullptr ? pixels : 0;
        return capacity != 0;
    }
};

ScanScratch scratch;
}  // namespace

void BinaryImage::findRegions(int maxPixels, List<PixelRegion>& list, int step)
{
    // A cap below one pixel or a step below one could only produce empty
    // regions or an endless scan: nothing is found.
    if (maxPixels < 1 || step < 1)
        return;
    const int lastX = width - 1, lastY = height - 1;  // seeds lie below both
    if (lastX <= 1 || lastY <= 1)
        return;
    // A fill stacks at most one frame per collected pixel.
    if (!scratch.reserve(static_cast<std::size_t>(maxPixels)))
        outOfTemporaryMemory();
    MaskBits& bits = scratch.bits;
    bits.copyFrom(*this);

    // The seeds are visited column by column, top to bottom. The mask only
    // loses pixels during the scan, so the seeds worth visiting are among
    // those set now: read from the bit rows, a word at a time, into a bit set
    // of rows per column.
    const int columns = (lastX - 2) / step + 1, rows = (lastY - 2) / step + 1;
    const int rowsWords = (rows + 63) / 64;
    scratch.seedColumns.assign(static_cast<std::size_t>(bits.rowWords), 0);
    for (int x = 1; x < lastX; x += step)
        scratch.seedColumns[static_cast<std::size_t>(x >> 6)] |= std::uint64_t{1} << (x & 63);
    scratch.columnSeeds.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rowsWords),
                               0);
    scratch.columnsUsed.assign(static_cast<std::size_t>((columns + 63) / 64), 0);
    for (int j = 0; j < rows; ++j) {
        const int y = 1 + j * step;
        if (y >= bits.height)
            break;
        const std::uint64_t* row = bits.row(y);
        for (int w = 0; w < bits.rowWords; ++w) {
            std::uint64_t set = row[w] & scratch.seedColumns[static_cast<std::size_t>(w)];
            while (set != 0) {
                const int x = 64 * w + __builtin_ctzll(set);
                set &= set - 1;
                const int column = (x - 1) / step;
                scratch.columnSeeds[static_cast<std::size_t>(column) * rowsWords + (j >> 6)] |=
                    std::uint64_t{1} << (j & 63);
                scratch.columnsUsed[static_cast<std::size_t>(column >> 6)] |=
                    std::uint64_t{1} << (column & 63);
            }
        }
    }

    std::int32_t* buffer = scratch.pairs;
    for (std::size_t u = 0; u < scratch.columnsUsed.size(); ++u)
        for (std::uint64_t used = scratch.columnsUsed[u]; used != 0; used &= used - 1) {
            const int column = 64 * static_cast<int>(u) + __builtin_ctzll(used);
            const int x = 1 + column * step;
            const std::uint64_t* seeds =
                scratch.columnSeeds.data() + static_cast<std::size_t>(column) * rowsWords;
            for (int k = 0; k < rowsWords; ++k)
                for (std::uint64_t left = seeds[k]; left != 0; left &= left - 1) {
                    const int y = 1 + (64 * k + __builtin_ctzll(left)) * step;
                    if (!bits.test(x, y))
                        continue;  // taken by an earlier region
                    int count = 0;
                    fill(*this, bits, maxPixels, count, buffer, x, y, scratch.stack);
                    PixelRegion& region = list.prependNew(count);
                    for (int i = 0; i < count; ++i) {
                        region.x.data[i] = static_cast<float>(buffer[2 * i]);
                        region.y.data[i] = static_cast<float>(buffer[2 * i + 1]);
                    }
                }
        }
}

void BinaryImage::fillRegion(int cap, int& count, std::int32_t* buffer, int x, int y)
{
    if (cap < 1)
        return;
    Frame* stack = static_cast<Frame*>(std::malloc(static_cast<std::size_t>(cap) * sizeof(Frame)));
    if (stack == nullptr)
        outOfTemporaryMemory();
    MaskBits bits;
    bits.copyFrom(*this);
    fill(*this, bits, cap, count, buffer, x, y, stack);
    std::free(stack);
}
