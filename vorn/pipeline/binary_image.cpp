#include "binary_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "regions.h"

namespace {
// A negative capacity stands for a size that cannot be held at all.
std::uint8_t* allocateMask(int capacity, const char* failure)
{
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
            const int c = static_cast<std::uint8_t>(get(x, y) * 255);
            target.setPixel(xOffset + x, yOffset + y, c, c, c);
        }
}

namespace {
// The seed step the word-at-a-time skipping is written for: with step 2
// the eight bytes before and after x cover every seed among the next 16.
constexpr int regionSeedStepFastPath = 2;

// The coordinate buffer and the fill stack outlive a call: a frame's scan
// then costs no allocation (and no fresh pages) once the largest cap has been
// seen. Regions are found on one thread only.
struct FillScratch {
    std::vector<std::int32_t> seeds, ordered;  // x, y pairs
    std::vector<std::int32_t> columnStart;
    std::int32_t* pairs = nullptr;
    void* stack = nullptr;
    std::size_t capacity = 0;  // pixels

    ~FillScratch()
    {
        std::free(pairs);
        std::free(stack);
    }

    bool reserve(std::size_t pixels, std::size_t stackEntryBytes)
    {
        if (pixels <= capacity)
            return true;
        std::free(pairs);
        std::free(stack);
        pairs = static_cast<std::int32_t*>(std::malloc(pixels * 2 * sizeof(std::int32_t)));
        stack = std::malloc(pixels * stackEntryBytes);
        capacity = pairs != nullptr && stack != nullptr ? pixels : 0;
        return capacity != 0;
    }
};

FillScratch scratch;

[[noreturn]] void outOfTemporaryMemory()
{
    std::fputs("cant allocate that much tempory memory\n", stdout);
    std::fflush(stdout);
    std::exit(1);
}
}  // namespace

void BinaryImage::findRegions(int maxPixels, List<PixelRegion>& list, int step)
{
    // A cap below one pixel or a step below one could only produce empty
    // regions or an endless scan: nothing is found.
    if (maxPixels < 1 || step < 1)
        return;
    // A fill stacks one frame per collected pixel.
    if (!scratch.reserve(static_cast<std::size_t>(maxPixels), sizeof(StackEntry)))
        outOfTemporaryMemory();
    std::int32_t* buffer = scratch.pairs;
    StackEntry* stack = static_cast<StackEntry*>(scratch.stack);
    // The seeds are visited column by column, top to bottom. The mask only
    // loses pixels during the scan, so the seeds worth visiting are among
    // those set before it: found here row by row, eight bytes at a time,
    // then ordered by column (stable, so each column stays top to bottom).
    const auto fillFrom = [&](int x, int y) {
        int count = 0;
        fillRegion(maxPixels, count, buffer, x, y, stack);
        PixelRegion& region = list.prependNew(count);
        for (int i = 0; i < count; ++i) {
            region.x.data[i] = static_cast<float>(buffer[2 * i]);
            region.y.data[i] = static_cast<float>(buffer[2 * i + 1]);
        }
    };
    const int lastX = width - 1, lastY = height - 1;  // seeds lie below both
    if (lastX <= 1 || lastY <= 1)
        return;
    if (static_cast<std::int64_t>(width) * height > capacity) {
        // A size beyond the buffers (being refused elsewhere): the plain scan,
        // reading nothing past them.
        for (int x = 1; x < lastX; x += step)
            for (int y = 1; y < lastY; y += step)
                if (get(x, y) != 0)
                    fillFrom(x, y);
        return;
    }
    std::vector<std::int32_t>& seeds = scratch.seeds;
    std::vector<std::int32_t>& columnStart = scratch.columnStart;
    seeds.clear();
    columnStart.assign(static_cast<std::size_t>(lastX) + 1, 0);
    for (int y = 1; y < lastY; y += step) {
        const std::uint8_t* row = data + static_cast<std::ptrdiff_t>(width) * y;
        int x = 1;
        while (x < lastX) {
            if (step == regionSeedStepFastPath && x + 16 <= lastX) {
                std::uint64_t a, b;
                std::memcpy(&a, row + x - 1, 8);
                std::memcpy(&b, row + x + 7, 8);
                if ((a | b) == 0) {
                    x += 16;
                    continue;
                }
            }
            if (row[x] != 0) {
                seeds.push_back(x);
                seeds.push_back(y);
                ++columnStart[static_cast<std::size_t>(x)];
            }
            x += step;
        }
    }
    // Counting sort by column.
    int total = 0;
    for (std::int32_t& c : columnStart) {
        const int n = c;
        c = total;
        total += n;
    }
    std::vector<std::int32_t>& ordered = scratch.ordered;
    ordered.resize(seeds.size());
    for (std::size_t i = 0; i < seeds.size(); i += 2) {
        const std::size_t at = 2 * static_cast<std::size_t>(columnStart[seeds[i]]++);
        ordered[at] = seeds[i];
        ordered[at + 1] = seeds[i + 1];
    }
    for (std::size_t i = 0; i < ordered.size(); i += 2) {
        const int x = ordered[i], y = ordered[i + 1];
        if (data[x + width * y] != 0)
            fillFrom(x, y);
    }
}

void BinaryImage::fillRegion(int cap, int& count, std::int32_t* buffer, int x, int y)
{
    if (cap < 1)
        return;
    StackEntry* stack =
        static_cast<StackEntry*>(std::malloc(static_cast<std::size_t>(cap) * sizeof(StackEntry)));
    if (stack == nullptr)
        outOfTemporaryMemory();
    fillRegion(cap, count, buffer, x, y, stack);
    std::free(stack);
}

// The depth-first fill, with an explicit stack of the recursion's frames
// instead of the call stack (a region may be 20000 pixels deep). Each frame
// is a collected pixel and the neighbours it has still to enter, one bit
// each in the order (x-1,y-1), (x-1,y), (x-1,y+1), (x,y-1), (x,y+1),
// (x+1,y+1), (x+1,y), (x+1,y-1), each finished before the next. Only
// neighbours set when the pixel was collected get a bit: the mask only loses
// pixels during a fill, so the others would be clear when entered. A bit's
// pixel is tested when it is entered, exactly when the recursive fill would
// test it.
void BinaryImage::fillRegion(int cap, int& countOut, std::int32_t* buffer, int x, int y,
                             StackEntry* stack)
{
    static const int dx[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static const int dy[8] = {-1, 0, 1, -1, 1, 1, 0, -1};
    // Away from the mask's edges every neighbour lies inside the buffer, so
    // those pixels are read directly (the size fits the buffers); a frame
    // marks that with this bit beside its neighbours.
    constexpr std::uint32_t inside = 1u << 31;
    const int w = width, h = height;
    std::uint8_t* const pixels = data;
    const bool fits = w > 0 && h > 0 && static_cast<std::int64_t>(w) * h <= capacity;
    const std::ptrdiff_t row = w;
    int count = countOut;
    if (count > cap - 1 || get(x, y) == 0)
        return;
    int top = 0;
    for (;;) {
        // Collect (x, y), which is set, and stack its frame.
        std::uint32_t pending = 0;
        if (fits && x > 0 && x < w - 1 && y > 0 && y < h - 1) {
            std::uint8_t* const at = pixels + x + row * y;
            *at = 0;
            pending = inside | (at[-row - 1] != 0 ? 1u : 0u) | (at[-1] != 0 ? 2u : 0u) |
                      (at[row - 1] != 0 ? 4u : 0u) | (at[-row] != 0 ? 8u : 0u) |
                      (at[row] != 0 ? 16u : 0u) | (at[row + 1] != 0 ? 32u : 0u) |
                      (at[1] != 0 ? 64u : 0u) | (at[-row + 1] != 0 ? 128u : 0u);
        } else {
            data[x + width * y] = 0;
            for (int i = 0; i < 8; ++i)
                pending |= (get(x + dx[i], y + dy[i]) != 0 ? 1u : 0u) << i;
        }
        buffer[2 * count] = x;
        buffer[2 * count + 1] = y;
        ++count;
        stack[top++] = StackEntry{x, y, pending};
        // The next neighbour to enter that is still set, from the deepest
        // frame with neighbours left.
        bool next = false;
        while (top > 0 && !next) {
            StackEntry& frame = stack[top - 1];
            if ((frame.pending & 0xffu) == 0) {
                --top;
                continue;
            }
            const int i = __builtin_ctz(frame.pending);
            frame.pending &= frame.pending - 1;
            // Once the cap is reached every further entry returns at once.
            if (count > cap - 1) {
                countOut = count;
                return;
            }
            x = frame.x + dx[i];
            y = frame.y + dy[i];
            next = (frame.pending & inside) != 0 ? pixels[x + row * y] != 0 : get(x, y) != 0;
        }
        if (!next)
            break;
    }
    countOut = count;
}
