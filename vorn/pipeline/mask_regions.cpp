// Cutting the foreground mask into regions: the seed scan and the depth-first
// fill, both worked on a bit copy of the mask.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "binary_image.h"
#include "grid_workers.h"
#include "mask_bit_rows.h"
#include "mask_bits.h"
#include "regions.h"
#include "segmentation.h"

namespace {
// One bit per mask pixel, set where the pixel is non-zero, with a clear
// border one pixel wide: pixel (x, y) is bit x + 1 of stored row y + 1, so
// every pixel's eight neighbours can be read without a bounds test. Rows are
// a power of two of 64-bit words, so a bit's pixel is its bit number's low
// and high part, and one spare word follows the last row, so the word after
// any bit can always be read: a neighbourhood is then three short reads (the
// rows are a whole number of words apart, so all three share one shift).
// The copy of a 320 x 240 mask (16 KB) stays in the first-level cache, which
// the byte mask (77 KB) does not.
struct MaskBits {
    std::vector<std::uint64_t> words;
    int rowWords = 0;  // per stored row: a power of two
    int rowShift = 0;  // log2 of the bits per stored row
    int width = 0;
    int height = 0;  // rows the mask's buffer holds; rows below read as clear

    // Takes the mask's size and clears the border rows; copyRows then writes
    // the others. (Clearing them all here would fetch, on one thread, the
    // lines the other thread wrote in the last scan.)
    void shape(const BinaryImage& mask);
    // Mask rows [from, to) (to <= height). Rows are whole words, so copies
    // of different rows may run at once.
    void copyRows(const BinaryImage& mask, int from, int to);
    void copyFrom(const BinaryImage& mask)
    {
        shape(mask);
        copyRows(mask, 0, height);
    }
    std::ptrdiff_t bitOf(int x, int y) const
    {
        return ((static_cast<std::ptrdiff_t>(y) + 1) << rowShift) + x + 1;
    }
    // Stored row y + 1, which holds mask row y from its bit 1.
    const std::uint64_t* row(int y) const
    {
        return words.data() + (static_cast<std::ptrdiff_t>(y) + 1) * rowWords;
    }
    bool test(int x, int y) const
    {
        if (x < 0 || x >= width || y < 0 || y >= height)
            return false;
        const std::ptrdiff_t bit = bitOf(x, y);
        return ((words[static_cast<std::size_t>(bit >> 6)] >> (bit & 63)) & 1u) != 0;
    }
};

// Bits first .. first+63 of the words from at (0 <= first < 64).
inline std::uint64_t bitsFrom(const std::uint64_t* at, int first)
{
    // (at[1] << 1) << (63 - first) is at[1] << (64 - first) without the
    // undefined shift by 64.
    return (at[0] >> first) | ((at[1] << 1) << (63 - first));
}

void MaskBits::shape(const BinaryImage& mask)
{
    width = mask.width;
    // Only the rows the buffer holds can have set pixels (a larger size is
    // being refused elsewhere); a width beyond the buffer leaves none.
    height = 0;
    if (mask.width > 0 && mask.height > 0 && mask.width <= mask.capacity) {
        const int held = mask.capacity / mask.width + (mask.capacity % mask.width != 0 ? 1 : 0);
        height = mask.height < held ? mask.height : held;
    }
    rowShift = 6;
    while ((1 << (rowShift - 6)) < (width + 2 + 63) / 64)
        ++rowShift;
    rowWords = 1 << (rowShift - 6);
    const std::size_t size =
        static_cast<std::size_t>(rowWords) * (static_cast<std::size_t>(height) + 2) + 1;
    if (words.size() != size) {
        words.assign(size, 0);
        return;
    }
    const std::size_t border = static_cast<std::size_t>(rowWords);
    std::fill(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(border), 0);
    std::fill(words.end() - static_cast<std::ptrdiff_t>(border) - 1, words.end(), 0);
}

void MaskBits::copyRows(const BinaryImage& mask, int from, int to)
{
    for (int y = from; y < to; ++y) {
        std::uint64_t* out = words.data() + (static_cast<std::ptrdiff_t>(y) + 1) * rowWords;
        if (static_cast<std::int64_t>(width) * (y + 1) <= mask.capacity) {
            bitRowOf(mask.data + static_cast<std::ptrdiff_t>(width) * y, width, out, rowWords);
            continue;
        }
        // The buffer ends within the row.
        std::fill(out, out + rowWords, 0);
        for (int x = 0; x < width; ++x)
            if (mask.get(x, y) != 0)
                orBits(out, x + 1, 1, 1);
    }
}

// The fill enters a pixel's neighbours in this order: (x-1,y-1), (x-1,y),
// (x-1,y+1), (x,y-1), (x,y+1), (x+1,y+1), (x+1,y), (x+1,y-1).
constexpr int neighbourX[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int neighbourY[8] = {-1, 0, 1, -1, 1, 1, 0, -1};

// From the nine bits of a 3 x 3 neighbourhood (row above, own row without its
// centre, row below; each lowest x first) to the neighbours in fill order,
// in the low byte; when there is one, the first of them ready for the fill
// to enter: the neighbours after it (second byte) and its offsets x + 1 and
// y + 1 (third and fourth byte).
struct NeighbourOrder {
    std::uint32_t of[512];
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
        std::uint32_t entry = static_cast<std::uint32_t>(order);
        if (order != 0) {
            int n = 0;
            while (((order >> n) & 1) == 0)
                ++n;
            const std::uint32_t later = ~((2u << n) - 1u) & 0xffu;
            entry |= later << 8 | static_cast<std::uint32_t>(neighbourX[n] + 1) << 16 |
                     static_cast<std::uint32_t>(neighbourY[n] + 1) << 24;
        }
        table.of[i] = entry;
    }
    return table;
}

constexpr NeighbourOrder neighbourOrder = makeNeighbourOrder();

// The neighbours of the pixel at bit `at` still set, one bit each in fill
// order, as neighbourOrder's entry.
inline std::uint32_t setNeighbours(const std::uint64_t* words, std::ptrdiff_t rowWords, std::ptrdiff_t at)
{
    const std::ptrdiff_t first = at - 1 - 64 * rowWords;  // (x-1, y-1)
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Bit k of the words is bit k % 8 of byte k / 8, so the three bits of a
    // row lie in the two bytes from bit `first`: one short read per row.
    const unsigned char* above = reinterpret_cast<const unsigned char*>(words) + (first >> 3);
    const std::ptrdiff_t rowBytes = 8 * rowWords;
    const int shift = static_cast<int>(first & 7);
    std::uint16_t a, o, b;
    std::memcpy(&a, above, 2);
    std::memcpy(&o, above + rowBytes, 2);
    std::memcpy(&b, above + 2 * rowBytes, 2);
    const unsigned nine = ((static_cast<unsigned>(a) >> shift) & 7u) |
                          ((static_cast<unsigned>(o) >> shift) & 5u) << 3 |
                          ((static_cast<unsigned>(b) >> shift) & 7u) << 6;
#else
    const int shift = static_cast<int>(first & 63);
    const std::uint64_t* above = words + (first >> 6);
    const std::uint64_t* own = above + rowWords;
    const std::uint64_t* below = own + rowWords;
    const unsigned nine = static_cast<unsigned>(bitsFrom(above, shift) & 7u) |
                          static_cast<unsigned>(bitsFrom(own, shift) & 5u) << 3 |
                          static_cast<unsigned>(bitsFrom(below, shift) & 7u) << 6;
#endif
    return neighbourOrder.of[nine];
}

// A collected pixel waiting for its later neighbours: those after the one
// being filled, as a mask over the fill order.
struct Frame {
    std::ptrdiff_t at;  // its bit
    std::uint32_t later;
};

// Where a fill puts the pixels it collects: pixel i's coordinates as
// pairs, or as the two float arrays a region holds, so that listing a region
// is a copy of each.
struct PairsOut {
    std::int32_t* pairs;
    void put(int i, std::int32_t x, std::int32_t y) const
    {
        pairs[2 * i] = x;
        pairs[2 * i + 1] = y;
    }
};
struct FloatsOut {
    float* x;
    float* y;
    void put(int i, std::int32_t px, std::int32_t py) const
    {
        x[i] = static_cast<float>(px);
        y[i] = static_cast<float>(py);
    }
};
// The same, clearing each pixel in the mask as well: for a region that is
// listed whatever it holds.
struct ListedOut {
    FloatsOut floats;
    std::uint8_t* mask;
    std::ptrdiff_t row;
    void put(int i, std::int32_t px, std::int32_t py) const
    {
        floats.put(i, px, py);
        mask[px + row * py] = 0;  // collected pixels are set, so in the buffer
    }
};

// The depth-first fill, with an explicit stack of the recursion's frames
// instead of the call stack (a region may be 20000 pixels deep). The recursion
// enters each neighbour in order and returns at once from those already
// clear, so a frame goes on with the first later neighbour still set: the
// same pixels in the same order, without entering the clear ones. Once the
// cap is reached every further entry would return at once, so the fill ends.
// The bit copy loses the collected pixels; the mask loses them only when out
// clears them there (ListedOut), else the caller clears them.
template <typename Out>
void fill(MaskBits& bits, int cap, int& countOut, Out out, int x, int y, Frame* stack)
{
    int count = countOut;
    if (count > cap - 1 || !bits.test(x, y))
        return;
    std::uint64_t* const words = bits.words.data();
    const std::ptrdiff_t rowWords = bits.rowWords;
    const int rowShift = bits.rowShift;
    const std::ptrdiff_t stride = std::ptrdiff_t{1} << rowShift, column = stride - 1;
    std::ptrdiff_t step[8];
    for (int n = 0; n < 8; ++n)
        step[n] = neighbourX[n] + neighbourY[n] * stride;
    std::ptrdiff_t at = bits.bitOf(x, y);
    int top = 0;
    for (;;) {
        // The neighbours are read before the pixel's own bit is cleared
        // (they do not include it), so the reads need not wait for that
        // store.
        const std::uint32_t entry = setNeighbours(words, rowWords, at);
        words[at >> 6] &= ~(std::uint64_t{1} << (at & 63));
        out.put(count, static_cast<std::int32_t>(at & column) - 1,
                static_cast<std::int32_t>(at >> rowShift) - 1);
        ++count;
        if (count == cap)
            break;
        Frame* frame = &stack[top++];
        frame->at = at;
        if ((entry & 0xffu) != 0) {
            // The first neighbour, straight from the table.
            frame->later = (entry >> 8) & 0xffu;
            at += static_cast<std::ptrdiff_t>((entry >> 16) & 0xffu) - 1 - stride +
                  (static_cast<std::ptrdiff_t>(entry >> 24) << rowShift);
            continue;
        }
        for (;;) {
            if (--top == 0) {
                countOut = count;
                return;
            }
            frame = &stack[top - 1];
            const unsigned set = setNeighbours(words, rowWords, frame->at) & frame->later & 0xffu;
            if (set != 0) {
                const int n = __builtin_ctz(set);
                frame->later = ~((2u << n) - 1u);
                at = frame->at + step[n];
                break;
            }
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

// The seeds set when a scan starts, as a bit set of seed rows per seed
// column. The mask only loses pixels during a scan, so the seeds worth
// visiting are among these.
struct Seeds {
    int step = 1, columns = 0, rows = 0, rowWords = 0;
    // Word k of seed column c's seed rows at k * columns + c: seed rows in
    // different blocks of 64 are collected into different words.
    std::vector<std::uint64_t> ofColumn;
    // Seeds per seed column, in two parts (collected by up to two threads):
    // count[c] + count[columns + c].
    std::vector<int> count;
    std::vector<std::uint64_t> seedColumns;  // by stored bit (x + 1): the seed columns
    std::vector<std::int32_t> columnAt;      // by stored bit: the seed column there
    std::vector<std::uint64_t> seedRows;     // by mask row: the seed rows
    // What the seed positions above were worked out for: frames of one size
    // share them.
    int shapedFor[5] = {};

    // Takes the scan's size; collectRows then collects the seeds.
    void shape(const MaskBits& bits, int lastX, int lastY, int seedStep);
    // Seed rows [from, to) (those below rows), from a multiple of 64, into
    // count part `part`. Clears that part's counts and those rows' words
    // first: the thread that collects them writes them.
    void collectRows(const MaskBits& bits, int from, int to, int part);
    void collect(const MaskBits& bits, int lastX, int lastY, int seedStep)
    {
        shape(bits, lastX, lastY, seedStep);
        collectRows(bits, 0, rows, 0);
        std::fill(count.begin() + columns, count.end(), 0);
    }
    int inColumn(int c) const
    {
        return count[static_cast<std::size_t>(c)] + count[static_cast<std::size_t>(columns + c)];
    }
    int total() const
    {
        int sum = 0;
        for (const int n : count)
            sum += n;
        return sum;
    }
    // Whether mask pixel (x, y) is a seed position.
    bool isSeed(int x, int y) const
    {
        const int bit = x + 1;
        return ((seedColumns[static_cast<std::size_t>(bit >> 6)] >> (bit & 63)) &
                (seedRows[static_cast<std::size_t>(y >> 6)] >> (y & 63)) & 1u) != 0;
    }
    std::uint64_t word(int c, int k) const
    {
        return ofColumn[static_cast<std::size_t>(k) * static_cast<std::size_t>(columns) +
                        static_cast<std::size_t>(c)];
    }
};

void Seeds::shape(const MaskBits& bits, int lastX, int lastY, int seedStep)
{
    const int key[5] = {lastX, lastY, seedStep, bits.rowWords, bits.height};
    if (std::equal(key, key + 5, shapedFor))
        return;
    std::copy(key, key + 5, shapedFor);
    step = seedStep;
    columns = (lastX - 2) / step + 1;
    rows = (lastY - 2) / step + 1;
    rowWords = (rows + 63) / 64;
    seedColumns.assign(static_cast<std::size_t>(bits.rowWords), 0);
    columnAt.assign(static_cast<std::size_t>(bits.rowWords) * 64, -1);
    for (int x = 1, c = 0; x < lastX; x += step, ++c) {
        seedColumns[static_cast<std::size_t>((x + 1) >> 6)] |= std::uint64_t{1} << ((x + 1) & 63);
        columnAt[static_cast<std::size_t>(x + 1)] = c;
    }
    seedRows.assign(static_cast<std::size_t>((bits.height + 64) / 64), 0);
    for (int y = 1; y < lastY && y < bits.height; y += step)
        seedRows[static_cast<std::size_t>(y >> 6)] |= std::uint64_t{1} << (y & 63);
    ofColumn.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rowWords), 0);
    count.assign(2 * static_cast<std::size_t>(columns), 0);
}

void Seeds::collectRows(const MaskBits& bits, int from, int to, int part)
{
    int* const counts = count.data() + static_cast<std::ptrdiff_t>(part) * columns;
    std::fill(counts, counts + columns, 0);
    const int blocksEnd = ((to < rows ? to : rows) + 63) / 64;
    for (int k = from / 64; k < blocksEnd; ++k) {
        std::uint64_t* const words = ofColumn.data() + static_cast<std::ptrdiff_t>(k) * columns;
        std::fill(words, words + columns, 0);
    }
    for (int j = from; j < to && j < rows; ++j) {
        const int y = 1 + j * step;
        if (y >= bits.height)
            break;
        const std::uint64_t* row = bits.row(y);
        std::uint64_t* const words =
            ofColumn.data() + static_cast<std::ptrdiff_t>(j >> 6) * columns;
        const std::uint64_t rowBit = std::uint64_t{1} << (j & 63);
        for (int w = 0; w < bits.rowWords; ++w)
            for (std::uint64_t set = row[w] & seedColumns[static_cast<std::size_t>(w)]; set != 0;
                 set &= set - 1) {
                const int c = columnAt[static_cast<std::size_t>(64 * w + __builtin_ctzll(set))];
                words[c] |= rowBit;
                ++counts[c];
            }
    }
}

// Calls visit(x, y) for each seed of columns [first, end) still set in bits,
// column by column, top to bottom.
template <typename Visit>
void eachSeed(const Seeds& seeds, const MaskBits& bits, int first, int end, Visit visit)
{
    for (int c = first; c < end; ++c) {
        if (seeds.inColumn(c) == 0)
            continue;
        const int x = 1 + c * seeds.step;
        for (int k = 0; k < seeds.rowWords; ++k)
            for (std::uint64_t left = seeds.word(c, k); left != 0; left &= left - 1) {
                const int y = 1 + (64 * k + __builtin_ctzll(left)) * seeds.step;
                if (bits.test(x, y))  // else taken by an earlier region
                    visit(x, y);
            }
    }
}

// The regions part 1 of a shared scan found, in seed order, as part 0 lists
// them. On cache lines of their own: once the bits are copied only part 1
// writes them.
struct alignas(64) FoundRegions {
    MaskBits bits;                     // its own copy
    std::vector<float> xs, ys;         // every pixel, region after region
    std::vector<std::int32_t> counts;  // pixels per region
    std::vector<Frame> stack;
};

// How far part 1 is: the regions it has published, and whether it has ended
// (and how); and whether part 0 needs no more. Both parts write these,
// apart from part 1's lines.
enum : int { partRunning, partDone, partCapped };
struct alignas(64) FoundProgress {
    std::atomic<int> regions{0};
    std::atomic<int> end{partRunning};
    std::atomic<bool> stop{false};
};

// What a scan needs besides the mask, kept between calls: a frame's scan
// then costs no allocation once the largest sizes have been seen. A scan is
// run by one thread at a time (the one that processes frames), which may
// share it with the segmentation's workers.
struct ScanScratch {
    MaskBits bits;
    MaskBits painted;  // the rows a painter of the mask wrote (maskBitRows)
    Seeds seeds;
    float* xs = nullptr;  // the pixels of the region being filled
    float* ys = nullptr;
    Frame* stack = nullptr;
    std::size_t capacity = 0;  // pixels
    FoundRegions right;
    FoundProgress progress;
    std::vector<std::uint64_t> staged;  // each part's bit rows, for the other part
    // The share of the seeds part 0 of a shared scan takes: part 0 also
    // lists every region, so the share follows how long part 0 waited for
    // part 1's regions and how long it listed them after part 1 had ended.
    double leftShare = 0.4;
    // The same when part 0 lists nothing of part 1's (candidates only): the
    // share with which both parts end together.
    double candidateShare = 0.5;

    ~ScanScratch()
    {
        std::free(xs);
        std::free(ys);
        std::free(stack);
    }

    bool reserve(std::size_t pixels)
    {
        if (pixels <= capacity)
            return true;
        std::free(xs);
        std::free(ys);
        std::free(stack);
        xs = static_cast<float*>(std::malloc(pixels * sizeof(float)));
        ys = static_cast<float*>(std::malloc(pixels * sizeof(float)));
        stack = static_cast<Frame*>(std::malloc(pixels * sizeof(Frame)));
        capacity = xs != nullptr && ys != nullptr && stack != nullptr ? pixels : 0;
        return capacity != 0;
    }
};

ScanScratch scratch;

// Fewer seeds than this are filled faster than two threads could share them.
constexpr int sharedScanSeeds = 64;

// Puts a region another fill found at the front of the list and clears its
// pixels in the mask.
void listRegion(BinaryImage& mask, List<PixelRegion>& list, const float* xs, const float* ys,
                int count)
{
    list.prependNew(count, xs, ys);
    const std::ptrdiff_t row = mask.width;
    for (int i = 0; i < count; ++i) {  // collected pixels are set, so in the buffer
        const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(xs[i]);
        const std::ptrdiff_t y = static_cast<std::ptrdiff_t>(ys[i]);
        mask.data[x + row * y] = 0;
    }
}

// Where a scan puts each region it finds: at the front of a list, or offered
// to a picker of candidates (when only the candidates are wanted).
struct ListSink {
    List<PixelRegion>& list;
    void found(const float* xs, const float* ys, int count) const
    {
        list.prependNew(count, xs, ys);
    }
};
struct PickerSink {
    CandidatePicker& picker;
    void found(const float* xs, const float* ys, int count) const
    {
        picker.offer(xs, ys, count);
    }
};

// The plain scan over seed columns [first, end): each region goes to sink as
// soon as it is found. Returns whether one reached the cap.
template <typename Sink>
bool scanColumns(BinaryImage& mask, Sink sink, int maxPixels, int first, int end)
{
    bool capReached = false;
    const ListedOut out{{scratch.xs, scratch.ys}, mask.data, mask.width};
    eachSeed(scratch.seeds, scratch.bits, first, end, [&](int x, int y) {
        int count = 0;
        fill(scratch.bits, maxPixels, count, out, x, y, scratch.stack);
        capReached = capReached || count == maxPixels;
        sink.found(scratch.xs, scratch.ys, count);
    });
    return capReached;
}

// The split for a shared scan: the seed column where part 0's share of the
// seeds ends. (Moving it to where few pixels cross, so that fewer regions
// are filled by both parts, costs more than those fills.)
int splitFor(const Seeds& seeds, int total, double share)
{
    const double target = share * total;
    int split = 0;
    for (int taken = 0; split < seeds.columns && taken < target; ++split)
        taken += seeds.inColumn(split);
    return split;
}

// A shared scan's set-up: part 0 collects the seed rows [0, firstSeedRows)
// and copies the mask rows [0, firstRows), part 1 the rest.
struct SharedSetUp {
    int firstSeedRows;
    int firstRows;
};

// Shapes the scratch for a shared scan of mask and resets part 1's progress.
SharedSetUp prepareSharedScan(const BinaryImage& mask, int maxPixels, int lastX, int lastY,
                              int step)
{
    MaskBits& bits = scratch.bits;
    Seeds& seeds = scratch.seeds;
    FoundRegions& right = scratch.right;
    FoundProgress& progress = scratch.progress;
    bits.shape(mask);
    right.bits.shape(mask);
    if (scratch.staged.size() != bits.words.size())
        scratch.staged.assign(bits.words.size(), 0);
    seeds.shape(bits, lastX, lastY, step);
    // Part 0 takes the first half of the blocks of 64 seed rows, and the
    // mask rows above part 1's first seed row.
    SharedSetUp setUp;
    setUp.firstSeedRows = 64 * ((seeds.rowWords + 1) / 2);
    setUp.firstRows = static_cast<int>(
        std::min(static_cast<std::int64_t>(bits.height),
                 1 + static_cast<std::int64_t>(step) * setUp.firstSeedRows));
    const std::size_t pixels =
        static_cast<std::size_t>(bits.width) * static_cast<std::size_t>(bits.height);
    const std::size_t stackSize =
        static_cast<std::size_t>(maxPixels) < pixels ? static_cast<std::size_t>(maxPixels) : pixels;
    if (right.xs.size() < pixels) {
        right.xs.resize(pixels);
        right.ys.resize(pixels);
    }
    if (right.stack.size() < stackSize)
        right.stack.resize(stackSize);
    progress.regions.store(0, std::memory_order_relaxed);
    progress.end.store(partRunning, std::memory_order_relaxed);
    progress.stop.store(false, std::memory_order_relaxed);
    return setUp;
}

// Part `which`'s share of the set-up: it copies its rows into its own bits
// (part 0's are the scratch bits) and collects their seeds; once both parts
// are that far, it copies the other's rows from where the other left them.
// When the scratch bits already hold the mask (bitsReady), part 1 copies
// them whole instead, and part 0 leaves them alone until it has.
void setUpPart(const BinaryImage& mask, const SharedSetUp& setUp, int which,
               std::atomic<int>& collected, bool bitsReady)
{
    MaskBits& bits = scratch.bits;
    Seeds& seeds = scratch.seeds;
    const int from = which == 0 ? 0 : setUp.firstRows;
    const int to = which == 0 ? setUp.firstRows : bits.height;
    MaskBits& own = which == 0 ? bits : scratch.right.bits;
    const std::ptrdiff_t rowWords = bits.rowWords;
    std::uint64_t* const staged = scratch.staged.data();
    auto rowsOf = [&](int first, int end, std::uint64_t* out, const std::uint64_t* in) {
        const std::ptrdiff_t at = (first + 1) * rowWords;  // stored row first + 1
        std::memcpy(out + at, in + at,
                    static_cast<std::size_t>((end - first) * rowWords) * sizeof(std::uint64_t));
    };
    if (bitsReady) {
        if (which == 1)
            rowsOf(0, bits.height, own.words.data(), bits.words.data());
    } else {
        own.copyRows(mask, from, to);
        rowsOf(from, to, staged, own.words.data());
    }
    if (which == 0)
        seeds.collectRows(own, 0, setUp.firstSeedRows, 0);
    else
        seeds.collectRows(own, setUp.firstSeedRows, seeds.rows, 1);
    collected.fetch_add(1, std::memory_order_acq_rel);
    while (collected.load(std::memory_order_acquire) < 2)
        cpuRelax();
    if (bitsReady)
        return;
    // Each fetches the other's rows itself, in one sweep, so that its fills
    // find them in its own cache instead of waiting on the other core's one
    // line at a time.
    if (which == 0)
        rowsOf(setUp.firstRows, bits.height, own.words.data(), staged);
    else
        rowsOf(0, setUp.firstRows, own.words.data(), staged);
}

// Part 1's fills: from the seeds of seed columns [at, columns) on its own
// bits, into its pixel buffers, keeping each region that holds no seed left
// of seed column at (part 0 finds that one from its first seed) and calling
// kept(xs, ys, count, found) for it, found being the regions kept so far.
// Stops early when part 0 asks it to. Records the regions kept, then whether
// it ended at the cap.
template <typename Kept>
void fillRight(int maxPixels, int total, int at, Kept kept)
{
    const Seeds& seeds = scratch.seeds;
    FoundRegions& right = scratch.right;
    FoundProgress& progress = scratch.progress;
    const int splitX = 1 + at * seeds.step;
    // A region per seed at most.
    if (right.counts.size() < static_cast<std::size_t>(total))
        right.counts.resize(static_cast<std::size_t>(total));
    float* outX = right.xs.data();
    float* outY = right.ys.data();
    int found = 0;
    bool stopped = false;
    eachSeed(seeds, right.bits, at, seeds.columns, [&](int x, int y) {
        if (stopped || progress.stop.load(std::memory_order_relaxed))
            return;
        int count = 0;
        fill(right.bits, maxPixels, count, FloatsOut{outX, outY}, x, y, right.stack.data());
        if (count == maxPixels) {
            stopped = true;
            return;
        }
        for (int i = 0; i < count; ++i)
            if (outX[i] < splitX && seeds.isSeed(static_cast<int>(outX[i]), static_cast<int>(outY[i])))
                return;  // part 0's region
        right.counts[static_cast<std::size_t>(found++)] = count;
        kept(outX, outY, count, found);
        outX += count;
        outY += count;
    });
    progress.regions.store(found, std::memory_order_release);
    progress.end.store(stopped ? partCapped : partDone, std::memory_order_release);
}

// Clears, in part 0's bits, the pixels of the first `regions` regions part 1
// kept: the plain scan then goes on from the split without them.
void dropFromBits(int regions)
{
    MaskBits& bits = scratch.bits;
    std::uint64_t* const words = bits.words.data();
    const float* xs = scratch.right.xs.data();
    const float* ys = scratch.right.ys.data();
    for (int r = 0; r < regions; ++r) {
        const int count = scratch.right.counts[static_cast<std::size_t>(r)];
        for (int i = 0; i < count; ++i, ++xs, ++ys) {
            const std::ptrdiff_t bit = bits.bitOf(static_cast<int>(*xs), static_cast<int>(*ys));
            words[bit >> 6] &= ~(std::uint64_t{1} << (bit & 63));
        }
    }
}

// Moves part 0's share of the seeds a step up when grow exceeds shrink, a
// step down when shrink exceeds grow.
void rebalance(double& share, double grow, double shrink)
{
    constexpr double shareStep = 0.01;
    if (grow > shrink && share < 0.9)
        share += shareStep;
    else if (shrink > grow && share > 0.1)
        share -= shareStep;
}

using Clock = std::chrono::steady_clock;

// The scan shared between two threads, listing every region. After the
// set-up (setUpPart) both parts work out the same split of the seed
// columns. A region is the whole 8-connected set around its seed (unless
// the cap cuts it), and its fill order depends only on the set and the
// seed, so:
// - part 0 (the calling thread) runs the plain scan over the columns left of
//   the split, listing each region as it is found; its fills may reach
//   across the split;
// - part 1 fills from the seeds right of the split (fillRight) and publishes
//   each region it keeps.
// Part 0 then lists part 1's regions, as they come if part 1 is still
// filling. Part 0's work is exactly the plain scan's first part. When a
// region reaches the cap the rest depends on the order of all fills: after
// a cap in part 0 none of part 1's regions is listed, after one in part 1
// those before it are, and the plain scan goes on from the split without
// the regions listed. With few seeds part 0 scans alone.
void sharedScan(BinaryImage& mask, List<PixelRegion>& list, int maxPixels, int lastX, int lastY,
                int step)
{
    const SharedSetUp setUp = prepareSharedScan(mask, maxPixels, lastX, lastY, step);
    const Seeds& seeds = scratch.seeds;
    FoundRegions& right = scratch.right;
    FoundProgress& progress = scratch.progress;
    std::atomic<int> collected{0};
    bool shared = true;
    bool capReached = false;  // in part 0, or where part 1 stopped
    int split = 0, listed = 0;
    Clock::time_point leftDone, rightDone;  // when each part ended
    double waited = 0.0;  // by part 0 for part 1's regions
    runInParts(2, [&](int which, int) {
        setUpPart(mask, setUp, which, collected, false);
        // From here part 0's bits change: part 1 fills its own copy.
        const int total = seeds.total();
        if (which == 1) {
            if (total < sharedScanSeeds)
                return;
            fillRight(maxPixels, total, splitFor(seeds, total, scratch.leftShare),
                      [&](const float*, const float*, int, int found) {
                          progress.regions.store(found, std::memory_order_release);
                      });
            rightDone = Clock::now();
            return;
        }
        if (total < sharedScanSeeds) {
            shared = false;
            scanColumns(mask, ListSink{list}, maxPixels, 0, seeds.columns);
            return;
        }
        split = splitFor(seeds, total, scratch.leftShare);
        capReached = scanColumns(mask, ListSink{list}, maxPixels, 0, split);
        if (capReached) {
            progress.stop.store(true, std::memory_order_relaxed);
            return;  // part 1's regions may not be the plain scan's
        }
        const float* xs = right.xs.data();
        const float* ys = right.ys.data();
        for (;;) {
            // The end before the count: once part 1 has ended, its count is
            // final.
            const int end = progress.end.load(std::memory_order_acquire);
            const int available = progress.regions.load(std::memory_order_acquire);
            if (listed == available && end == partRunning) {
                const Clock::time_point start = Clock::now();
                while (progress.regions.load(std::memory_order_relaxed) == listed &&
                       progress.end.load(std::memory_order_relaxed) == partRunning)
                    cpuRelax();
                waited += std::chrono::duration<double>(Clock::now() - start).count();
                continue;
            }
            for (; listed < available; ++listed) {
                const int count = right.counts[static_cast<std::size_t>(listed)];
                listRegion(mask, list, xs, ys, count);
                xs += count;
                ys += count;
            }
            if (end != partRunning) {
                capReached = end == partCapped;
                break;
            }
        }
        leftDone = Clock::now();
    });
    if (!shared)
        return;
    if (capReached) {
        dropFromBits(listed);
        scanColumns(mask, ListSink{list}, maxPixels, split, seeds.columns);
        return;
    }
    // Balanced, part 0 lists part 1's regions about as fast as they come:
    // it waits little for them, and little is left once part 1 has ended.
    // Waiting longer wants a larger share, listing longer afterwards a
    // smaller one.
    rebalance(scratch.leftShare, waited,
              std::chrono::duration<double>(leftDone - rightDone).count());
}

// The scan shared between two threads when only the candidates are wanted:
// the regions are found as by sharedScan, but none is listed, so part 0
// has no regions of part 1's to copy. Each part offers its regions to a
// picker of its own, and part 1 clears its regions' pixels in the mask
// itself. Part 1's regions were all found after part 0's, so its picks are
// offered to part 0's after them. After a cap the plain scan goes on from
// the split as in sharedScan.
void sharedCandidateScan(BinaryImage& mask, CandidatePicker& picker, int maxPixels, int lastX,
                         int lastY, int step, bool bitsReady)
{
    const SharedSetUp setUp = prepareSharedScan(mask, maxPixels, lastX, lastY, step);
    const Seeds& seeds = scratch.seeds;
    FoundProgress& progress = scratch.progress;
    std::atomic<int> collected{0};
    CandidatePicker rightPicker;
    bool shared = true;
    bool leftCapped = false;
    int split = 0;
    Clock::time_point leftDone, rightDone;
    runInParts(2, [&](int which, int) {
        setUpPart(mask, setUp, which, collected, bitsReady);
        const int total = seeds.total();
        if (which == 1) {
            if (total < sharedScanSeeds)
                return;
            const std::ptrdiff_t row = mask.width;
            fillRight(maxPixels, total, splitFor(seeds, total, scratch.candidateShare),
                      [&](const float* xs, const float* ys, int count, int) {
                          for (int i = 0; i < count; ++i)  // collected, so in the buffer
                              mask.data[static_cast<std::ptrdiff_t>(xs[i]) +
                                        row * static_cast<std::ptrdiff_t>(ys[i])] = 0;
                          rightPicker.offer(xs, ys, count);
                      });
            rightDone = Clock::now();
            return;
        }
        if (total < sharedScanSeeds) {
            shared = false;
            scanColumns(mask, PickerSink{picker}, maxPixels, 0, seeds.columns);
            return;
        }
        split = splitFor(seeds, total, scratch.candidateShare);
        leftCapped = scanColumns(mask, PickerSink{picker}, maxPixels, 0, split);
        if (leftCapped)
            progress.stop.store(true, std::memory_order_relaxed);
        leftDone = Clock::now();
    });
    if (!shared)
        return;
    // The parts have joined: part 1's record is final.
    const int kept = progress.regions.load(std::memory_order_relaxed);
    if (leftCapped) {
        // Part 1's regions may not be the plain scan's: the plain scan goes
        // on from the split. It finds again each region part 1 kept, whole
        // (smaller than the cap and untouched in part 0's bits), so the
        // pixels part 1 cleared in the mask are cleared in the end anyway.
        scanColumns(mask, PickerSink{picker}, maxPixels, split, seeds.columns);
        return;
    }
    picker.offerLater(rightPicker);
    if (progress.end.load(std::memory_order_relaxed) == partCapped) {
        dropFromBits(kept);
        scanColumns(mask, PickerSink{picker}, maxPixels, split, seeds.columns);
        return;
    }
    // The part that ended first takes more next time.
    rebalance(scratch.candidateShare,
              std::chrono::duration<double>(rightDone - leftDone).count(),
              std::chrono::duration<double>(leftDone - rightDone).count());
}

// The candidates of mask; when bitsReady the scratch bits hold it already.
void scanForCandidates(BinaryImage& mask, int maxPixels, int step, TrackCandidate* table,
                       bool bitsReady)
{
    const int lastX = mask.width - 1, lastY = mask.height - 1;
    CandidatePicker picker;
    if (segmentationThreads() > 1) {
        sharedCandidateScan(mask, picker, maxPixels, lastX, lastY, step, bitsReady);
    } else {
        if (!bitsReady)
            scratch.bits.copyFrom(mask);
        scratch.seeds.collect(scratch.bits, lastX, lastY, step);
        scanColumns(mask, PickerSink{picker}, maxPixels, 0, scratch.seeds.columns);
    }
    picker.writeInto(table);
}

// The checks findRegions and findCandidates share: whether a scan can find
// anything, with the scratch reserved for it.
bool readyToScan(const BinaryImage& mask, int maxPixels, int step)
{
    // A cap below one pixel or a step below one could only produce empty
    // regions or an endless scan: nothing is found.
    if (maxPixels < 1 || step < 1)
        return false;
    if (mask.width - 1 <= 1 || mask.height - 1 <= 1)  // seeds lie below both
        return false;
    // A fill stacks at most one frame per collected pixel.
    if (!scratch.reserve(static_cast<std::size_t>(maxPixels)))
        outOfTemporaryMemory();
    return true;
}
}  // namespace

void BinaryImage::findRegions(int maxPixels, List<PixelRegion>& list, int step)
{
    if (!readyToScan(*this, maxPixels, step))
        return;
    const int lastX = width - 1, lastY = height - 1;
    if (segmentationThreads() > 1) {
        sharedScan(*this, list, maxPixels, lastX, lastY, step);
        return;
    }
    scratch.bits.copyFrom(*this);
    scratch.seeds.collect(scratch.bits, lastX, lastY, step);
    scanColumns(*this, ListSink{list}, maxPixels, 0, scratch.seeds.columns);
}

void BinaryImage::findCandidates(int maxPixels, List<PixelRegion>& list, int step,
                                 TrackCandidate* table)
{
    if (list.count != 0) {  // the candidates are picked among those too
        findRegions(maxPixels, list, step);
        extractCandidates(list, table);
        return;
    }
    if (!readyToScan(*this, maxPixels, step))
        return;
    scanForCandidates(*this, maxPixels, step, table, false);
}

MaskBitRows maskBitRows(const BinaryImage& mask)
{
    scratch.painted.shape(mask);
    return MaskBitRows{scratch.painted.words.data(), scratch.painted.rowWords};
}

void findCandidatesFromBitRows(BinaryImage& mask, int paintedRows, int maxPixels,
                               List<PixelRegion>& list, int step, TrackCandidate* table)
{
    if (list.count != 0 || !readyToScan(mask, maxPixels, step)) {
        mask.findCandidates(maxPixels, list, step, table);
        return;
    }
    // The rows not painted come from the mask; then the painted copy is the
    // scan's own.
    MaskBits& painted = scratch.painted;  // shaped for mask by maskBitRows
    painted.copyRows(mask, std::max(0, std::min(paintedRows, painted.height)), painted.height);
    std::swap(scratch.bits, painted);
    scanForCandidates(mask, maxPixels, step, table, true);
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
    const int first = count;
    fill(bits, cap, count, PairsOut{buffer}, x, y, stack);
    for (int i = first; i < count; ++i)  // collected pixels are set, so in the buffer
        data[buffer[2 * i] + static_cast<std::ptrdiff_t>(width) * buffer[2 * i + 1]] = 0;
    std::free(stack);
}
