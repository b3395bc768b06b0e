#include <gtest/gtest.h>

#include <cstring>
#include <sys/resource.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "binary_image.h"
#include "exit_capture.h"
#include "frame_buffer.h"
#include "mask_bit_rows.h"
#include "mask_bits.h"
#include "regions.h"
#include "segmentation.h"

namespace {

TEST(BinaryImage, ConstructionClearsBothBuffersAndKeepsTheGeometry)
{
    BinaryImage mask(40, 30, 3, 4);
    EXPECT_EQ(mask.capacity, 1200);
    EXPECT_EQ(mask.xOffset, 3);
    EXPECT_EQ(mask.yOffset, 4);
    for (int i = 0; i < mask.capacity; ++i) {
        ASSERT_EQ(mask.data[i], 0);
        ASSERT_EQ(mask.spare[i], 0);
    }
}

struct MaskCase {
    int x, y;
    bool inside;
};

class BinaryImageBounds : public ::testing::TestWithParam<MaskCase> {};

TEST_P(BinaryImageBounds, GetAndSetTouchOnlyPositionsInsideTheMask)
{
    const MaskCase c = GetParam();
    BinaryImage mask(6, 4, 0, 0);
    mask.set(c.x, c.y, 0x101);  // only the low byte is stored
    int setCount = 0;
    for (int i = 0; i < mask.capacity; ++i)
        setCount += mask.data[i];
    EXPECT_EQ(setCount, c.inside ? 1 : 0);
    EXPECT_EQ(mask.get(c.x, c.y), c.inside ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Positions, BinaryImageBounds,
                         ::testing::Values(MaskCase{0, 0, true}, MaskCase{5, 3, true},
                                           MaskCase{-1, 0, false}, MaskCase{6, 0, false},
                                           MaskCase{0, -1, false}, MaskCase{0, 4, false}));

TEST(BinaryImage, SetGeometryWithMinusOneKeepsTheSize)
{
    BinaryImage mask(6, 4, 0, 0);
    mask.setGeometry(2, 3);
    EXPECT_EQ(mask.width, 6);
    EXPECT_EQ(mask.height, 4);
    mask.setGeometry(0, 0, 3, 2);
    EXPECT_EQ(mask.width, 3);
    EXPECT_EQ(mask.height, 2);
    EXPECT_EQ(mask.xOffset, 0);
}

TEST(BinaryImage, ASizeLargerThanTheBuffersNeverReachesPastThem)
{
    BinaryImage mask(4, 4, 0, 0);
    mask.setGeometry(0, 0, 10, 10);  // as while a too-large frame is refused
    mask.set(9, 9, 1);
    EXPECT_EQ(mask.get(9, 9), 0);
    mask.set(5, 1, 1);  // index 15, the last byte
    EXPECT_EQ(mask.data[15], 1);
}

TEST(BinaryImage, DrawIntoPaintsColumnsAndRowsOfTheMaskMinusTheFrameBorder)
{
    // A 400 x 350 mask over an 800 x 700 frame with offsets (0, 0).
    BinaryImage mask(400, 350, 0, 0);
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 400; ++x)
            mask.set(x, y, (x + y) % 3 == 0 ? 1 : 0);
    FrameBuffer f(800, 700, 4);
    f.fill(7, 7, 7);
    mask.drawInto(f.image);
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 800; ++x) {
            const std::uint8_t* p = f.image.pixelAddress(x, y);
            int expected = 7;
            if (x > 0 && y > 0 && x < 400 && y < 350)
                expected = (x + y) % 3 == 0 ? 255 : 0;
            ASSERT_EQ(p[0], expected) << x << "," << y;
            ASSERT_EQ(p[1], expected);
            ASSERT_EQ(p[2], expected);
        }
}

TEST(BinaryImage, DrawIntoHonoursTheOffsets)
{
    BinaryImage mask(3, 2, 5, 6);
    mask.set(1, 1, 1);
    FrameBuffer f(20, 20, 3);
    f.fill(9, 9, 9);
    mask.drawInto(f.image);
    int r, g, b;
    f.image.getPixel(6, 7, r, g, b);
    EXPECT_EQ(r, 255);
    f.image.getPixel(5, 6, r, g, b);
    EXPECT_EQ(r, 0);
    f.image.getPixel(8, 6, r, g, b);
    EXPECT_EQ(r, 9);
}

// --- regions -------------------------------------------------------------

std::vector<PixelRegion*> regionsOf(List<PixelRegion>& list)
{
    std::vector<PixelRegion*> out;
    list.gotoFirst();
    for (int i = 0; i < list.count; ++i) {
        out.push_back(&list.current());
        list.advance();
    }
    return out;
}

void paintRect(BinaryImage& mask, int x0, int y0, int w, int h)
{
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            mask.set(x, y, 1);
}

TEST(FindRegions, LinesOnlyOnEvenColumnsOrRowsAreNeverSeeded)
{
    BinaryImage mask(40, 30, 0, 0);
    for (int y = 1; y < 29; ++y)
        mask.set(10, y, 1);  // vertical line at an even column
    for (int x = 15; x < 39; ++x)
        mask.set(x, 20, 1);  // horizontal line on an even row
    List<PixelRegion> list;
    mask.findRegions(20000, list, 2);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(mask.get(10, 5), 1);  // nothing collected
}

TEST(FindRegions, RegionsComeInReverseOrderOfDiscoveryAndClearTheMask)
{
    BinaryImage mask(40, 30, 0, 0);
    paintRect(mask, 3, 3, 3, 3);    // found first (lower x)
    paintRect(mask, 20, 9, 4, 2);   // found second
    List<PixelRegion> list;
    mask.findRegions(20000, list, 2);
    ASSERT_EQ(list.count, 2);
    const auto regions = regionsOf(list);
    EXPECT_EQ(regions[0]->pixelCount(), 8);
    EXPECT_EQ(regions[1]->pixelCount(), 9);
    for (int i = 0; i < mask.capacity; ++i)
        ASSERT_EQ(mask.data[i], 0);
}

TEST(FindRegions, TheFillVisitsNeighboursInTheDefinedOrder)
{
    // A 3 x 3 block seeded at its centre (1 + 2, 1 + 2) = (3, 3).
    BinaryImage mask(10, 10, 0, 0);
    paintRect(mask, 2, 2, 3, 3);
    List<PixelRegion> list;
    mask.findRegions(20000, list, 2);
    ASSERT_EQ(list.count, 1);
    // Depth first: each neighbour's whole branch before the next neighbour.
    const std::vector<std::pair<int, int>> expected = {
        {3, 3}, {2, 2}, {2, 3}, {2, 4}, {3, 4}, {4, 4}, {4, 3}, {3, 2}, {4, 2}};
    list.gotoFirst();
    const PixelRegion& r = list.current();
    ASSERT_EQ(r.pixelCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(r.x.data[i], expected[i].first) << i;
        EXPECT_EQ(r.y.data[i], expected[i].second) << i;
    }
}

// The fill as a plain recursion (fine for the small regions here).
void recursiveFill(BinaryImage& m, int cap, int& count, std::vector<int>& buf, int x, int y)
{
    if (count > cap - 1)
        return;
    if (m.get(x, y) == 0)
        return;
    m.set(x, y, 0);
    buf[2 * count] = x;
    buf[2 * count + 1] = y;
    ++count;
    recursiveFill(m, cap, count, buf, x - 1, y - 1);
    recursiveFill(m, cap, count, buf, x - 1, y);
    recursiveFill(m, cap, count, buf, x - 1, y + 1);
    recursiveFill(m, cap, count, buf, x, y - 1);
    recursiveFill(m, cap, count, buf, x, y + 1);
    recursiveFill(m, cap, count, buf, x + 1, y + 1);
    recursiveFill(m, cap, count, buf, x + 1, y);
    recursiveFill(m, cap, count, buf, x + 1, y - 1);
}

TEST(FindRegions, ExplicitStackFillMatchesTheRecursiveFillOnRandomMasks)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        const int cap = round % 2 == 0 ? 20000 : 37;  // with and without the cap biting
        BinaryImage a(60, 45, 0, 0), b(60, 45, 0, 0);
        for (int i = 0; i < a.capacity; ++i)
            a.data[i] = b.data[i] = static_cast<int>(random() % 100) < 45 + round ? 1 : 0;
        for (int x = 1; x < 59; x += 2)
            for (int y = 1; y < 44; y += 2) {
                int countA = 0, countB = 0;
                std::vector<std::int32_t> bufA(2 * cap);
                std::vector<int> bufB(2 * cap);
                a.fillRegion(cap, countA, bufA.data(), x, y);
                recursiveFill(b, cap, countB, bufB, x, y);
                ASSERT_EQ(countA, countB);
                for (int i = 0; i < 2 * countA; ++i)
                    ASSERT_EQ(bufA[i], bufB[i]) << "round " << round << " seed " << x << "," << y;
            }
        for (int i = 0; i < a.capacity; ++i)
            ASSERT_EQ(a.data[i], b.data[i]);
    }
}

struct ScanCase {
    const char* name;
    int width, height;
    int percentSet;
    int step;
    int cap = 20000;
    // Columns [blockFrom, blockTo) set in every row: one region the cap cuts,
    // placed in the part of a two-thread scan that reaches it.
    int blockFrom = 0, blockTo = 0;
};

class FindRegionsScan : public ::testing::TestWithParam<ScanCase> {};

// The plain column-by-column scan with the recursive fill: the regions front
// first, each as its coordinate pairs. Clears what it collects in b.
std::vector<std::vector<int>> plainScan(BinaryImage& b, int cap, int step)
{
    std::vector<std::vector<int>> regions;
    std::vector<int> buf(2 * static_cast<std::size_t>(cap));
    for (int x = 1; x < b.width - 1; x += step)
        for (int y = 1; y < b.height - 1; y += step)
            if (b.get(x, y) != 0) {
                int count = 0;
                recursiveFill(b, cap, count, buf, x, y);
                regions.insert(regions.begin(),
                               std::vector<int>(buf.begin(), buf.begin() + 2 * count));
            }
    return regions;
}

std::vector<std::vector<int>> pairsOf(List<PixelRegion>& list)
{
    std::vector<std::vector<int>> regions;
    for (PixelRegion* r : regionsOf(list)) {
        std::vector<int> pairs;
        for (int i = 0; i < r->pixelCount(); ++i) {
            pairs.push_back(static_cast<int>(r->x.data[i]));
            pairs.push_back(static_cast<int>(r->y.data[i]));
        }
        regions.push_back(pairs);
    }
    return regions;
}

// The seeds are found from a bit copy of the mask and visited column by
// column, by one thread or split between two (each filling from the seeds of
// its columns on its own copy): the regions, their order and the mask left
// behind must be those of the plain column-by-column scan. The candidates
// found without building the regions, and the mask then left behind, must
// be those of the regions found and emptied into the table. Set pixels hold
// any non-zero value: a scan that gives pixels back must give back theirs.
TEST_P(FindRegionsScan, FindsWhatTheColumnByColumnScanFinds)
{
    const ScanCase c = GetParam();
    const int threadsBefore = segmentationThreads();
    std::mt19937 random(11);
    for (int round = 0; round < 5; ++round) {
        BinaryImage b(c.width, c.height, 0, 0);
        for (int i = 0; i < b.capacity; ++i)
            b.data[i] = static_cast<int>(random() % 1000) < 10 * c.percentSet
                            ? static_cast<std::uint8_t>(1 + random() % 255)
                            : 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = c.blockFrom; x < c.blockTo; ++x)
                b.set(x, y, 1);
        const std::vector<std::uint8_t> original(b.data, b.data + b.capacity);
        const std::vector<std::vector<int>> expected = plainScan(b, c.cap, c.step);
        for (const int threads : {1, 2}) {
            setSegmentationThreads(threads);
            const std::string where =
                "round " + std::to_string(round) + ", " + std::to_string(threads) + " threads";
            BinaryImage a(c.width, c.height, 0, 0);
            std::memcpy(a.data, original.data(), original.size());
            List<PixelRegion> list;
            a.findRegions(c.cap, list, c.step);
            ASSERT_EQ(pairsOf(list), expected) << where;
            ASSERT_EQ(std::memcmp(a.data, b.data, static_cast<std::size_t>(a.capacity)), 0) << where;
            TrackCandidate extracted[candidateCount], picked[candidateCount];
            for (int i = 0; i < candidateCount; ++i)
                extracted[i] = picked[i] = TrackCandidate{-1.0f, -2.0f, -3.0f, -4.0f, -5.0f};
            extractCandidates(list, extracted);

            BinaryImage p(c.width, c.height, 0, 0);
            std::memcpy(p.data, original.data(), original.size());
            p.findCandidates(c.cap, list, c.step, picked);
            EXPECT_EQ(list.count, 0) << where;
            ASSERT_EQ(std::memcmp(picked, extracted, sizeof picked), 0) << where;
            ASSERT_EQ(std::memcmp(p.data, b.data, static_cast<std::size_t>(p.capacity)), 0) << where;
        }
    }
    setSegmentationThreads(threadsBefore);
}

INSTANTIATE_TEST_SUITE_P(Masks, FindRegionsScan,
                         ::testing::Values(ScanCase{"sparseWide", 320, 239, 2, 2},
                                           ScanCase{"denseWide", 320, 239, 40, 2},
                                           ScanCase{"oddWidthNearTheWordEdge", 19, 13, 5, 2},
                                           ScanCase{"exactlyOneWordPair", 18, 9, 5, 2},
                                           ScanCase{"oneBitWordExactly", 64, 20, 30, 2},
                                           ScanCase{"justPastOneBitWord", 65, 21, 30, 1},
                                           ScanCase{"twoBitWordsLessOne", 127, 15, 45, 2},
                                           ScanCase{"twoBitWordsExactly", 128, 15, 45, 1},
                                           ScanCase{"stepThree", 101, 77, 10, 3},
                                           ScanCase{"stepOne", 64, 48, 8, 1},
                                           ScanCase{"denseCapped", 200, 150, 45, 2, 37},
                                           ScanCase{"sparseCapped", 200, 150, 12, 2, 3},
                                           // Specks the cap never cuts, and one block it does:
                                           // at the right the second part reaches it after
                                           // handing over regions, at the left the first.
                                           ScanCase{"capOnTheRight", 200, 150, 12, 2, 500, 170, 190},
                                           ScanCase{"capOnTheLeft", 200, 150, 12, 2, 500, 5, 25}),
                         [](const auto& info) { return std::string(info.param.name); });

// The candidates the specified calls make of mask: its regions found, then
// emptied into table.
void candidatesOfRegions(BinaryImage& mask, int cap, int step, TrackCandidate* table)
{
    List<PixelRegion> list;
    mask.findRegions(cap, list, step);
    extractCandidates(list, table);
}

// With two threads the candidates of a region found before a cap must count
// once however the cap splits the work: a cap in the first part voids the
// second part's regions, one in the second part keeps those it found before.
// The block and the blob lie in the outer twelfth of the columns, which
// each part keeps whatever share of the seeds it has learnt to take.
TEST(FindCandidates, ARegionBeforeACapIsPickedOnceWithTwoThreads)
{
    struct Layout {
        const char* name;
        int blockX;  // 6 x 100 pixels, capped at 500
        int blobX;   // 9 x 9 pixels
    };
    const int threadsBefore = segmentationThreads();
    setSegmentationThreads(2);
    for (const Layout& l : {Layout{"cap in the first part", 4, 372},
                            Layout{"cap in the second part", 388, 372}}) {
        BinaryImage original(400, 150, 0, 0);
        for (int y = 1; y < 150; y += 4)
            for (int x = 1; x < 400; x += 4)
                original.set(x, y, 1);  // specks: seeds enough to share the scan
        for (int y = 0; y < 110; ++y)  // apart from the specks
            for (int x = -3; x < 12; ++x) {
                original.set(l.blockX + x, y, 0);
                original.set(l.blobX + x, y, 0);
            }
        paintRect(original, l.blockX, 0, 6, 100);
        paintRect(original, l.blobX, 20, 9, 9);
        for (int call = 0; call < 3; ++call) {
            BinaryImage a(400, 150, 0, 0), b(400, 150, 0, 0);
            std::memcpy(a.data, original.data, static_cast<std::size_t>(a.capacity));
            std::memcpy(b.data, original.data, static_cast<std::size_t>(b.capacity));
            TrackCandidate extracted[candidateCount] = {}, picked[candidateCount] = {};
            candidatesOfRegions(a, 500, 2, extracted);
            List<PixelRegion> list;
            b.findCandidates(500, list, 2, picked);
            EXPECT_EQ(extracted[1].size, 100.0f) << l.name;  // the block's rest
            EXPECT_EQ(extracted[2].size, 81.0f) << l.name;
            EXPECT_EQ(extracted[3].size, 1.0f) << l.name;
            ASSERT_EQ(std::memcmp(picked, extracted, sizeof picked), 0) << l.name;
            ASSERT_EQ(std::memcmp(a.data, b.data, static_cast<std::size_t>(a.capacity)), 0) << l.name;
        }
    }
    setSegmentationThreads(threadsBefore);
}

// A painter of the mask may hand over some of its rows as bits: the rows it
// did not hand over (whatever the bit rows hold there) come from the mask,
// and the candidates and the mask afterwards are those of the mask.
TEST(FindCandidates, RowsNotPaintedAsBitsAreReadFromTheMask)
{
    const int threadsBefore = segmentationThreads();
    std::mt19937 random(3);
    BinaryImage original(320, 240, 0, 0);
    for (int i = 0; i < original.capacity; ++i)
        original.data[i] = random() % 100 < 30 ? 1 : 0;
    for (int x = 0; x < 320; ++x)
        original.set(x, 239, 1);  // the row a segmentation never classifies
    for (const int threads : {1, 2})
        for (const int painted : {0, 100, 239, 240}) {
            setSegmentationThreads(threads);
            const std::string where =
                std::to_string(threads) + " threads, " + std::to_string(painted) + " rows painted";
            BinaryImage a(320, 240, 0, 0), b(320, 240, 0, 0);
            std::memcpy(a.data, original.data, static_cast<std::size_t>(a.capacity));
            std::memcpy(b.data, original.data, static_cast<std::size_t>(b.capacity));
            TrackCandidate extracted[candidateCount] = {}, picked[candidateCount] = {};
            candidatesOfRegions(a, 20000, 2, extracted);
            List<PixelRegion> list;

            const MaskBitRows rows = maskBitRows(b);
            for (int y = 0; y < 240; ++y) {
                std::uint64_t* row = rows.words + static_cast<std::ptrdiff_t>(y + 1) * rows.rowWords;
                if (y < painted) {
                    bitRowOf(b.data + 320 * y, 320, row, rows.rowWords);
                } else {
                    for (int w = 0; w < rows.rowWords; ++w)
                        row[w] = ~std::uint64_t{0};  // stale: must not be used
                }
            }
            findCandidatesFromBitRows(b, painted, 20000, list, 2, picked);
            EXPECT_EQ(list.count, 0) << where;
            ASSERT_EQ(std::memcmp(picked, extracted, sizeof picked), 0) << where;
            ASSERT_EQ(std::memcmp(a.data, b.data, static_cast<std::size_t>(a.capacity)), 0) << where;
        }
    setSegmentationThreads(threadsBefore);
}

// Regions already in the list are candidates too: the list is then filled
// and emptied as by the two calls.
TEST(FindCandidates, RegionsAlreadyListedAreAmongTheCandidates)
{
    BinaryImage a(100, 80, 0, 0), b(100, 80, 0, 0);
    paintRect(a, 11, 11, 4, 4);
    paintRect(b, 11, 11, 4, 4);
    List<PixelRegion> first, second;
    for (List<PixelRegion>* list : {&first, &second}) {
        PixelRegion large(40);
        list->prepend(large);
    }
    TrackCandidate extracted[candidateCount] = {}, picked[candidateCount] = {};
    a.findRegions(20000, first, 2);
    extractCandidates(first, extracted);
    b.findCandidates(20000, second, 2, picked);
    EXPECT_EQ(extracted[0].size, 40.0f);
    EXPECT_EQ(extracted[1].size, 16.0f);
    EXPECT_EQ(second.count, 0);
    EXPECT_EQ(std::memcmp(picked, extracted, sizeof picked), 0);
    EXPECT_EQ(std::memcmp(a.data, b.data, static_cast<std::size_t>(a.capacity)), 0);
}

// The scan keeps its working copies between calls: a mask of another size,
// or of the same size after a scan on another number of threads, must find
// nothing of the last mask.
TEST(FindRegions, EachScanStartsFromItsOwnMaskWhateverCameBefore)
{
    enum Pattern { random30, evenColumns, full };
    struct Step {
        int width, height, threads;
        Pattern pattern = random30;
    };
    // 40 x 82 and 64 x 40 take the same number of words (one and two per
    // row), so rows of the one land on the other's border rows. Lines on
    // even columns are never collected, so all their bits are left; a full
    // mask then reaches every border pixel.
    const Step steps[] = {{64, 40, 2},
                          {64, 90, 2},
                          {64, 40, 1},
                          {64, 40, 2},
                          {40, 64, 2},
                          {130, 26, 1},
                          {130, 26, 2},
                          {64, 90, 1},
                          {64, 90, 2},
                          {40, 82, 2, evenColumns},
                          {64, 40, 2, full},
                          {40, 82, 1, evenColumns},
                          {64, 40, 1, full}};
    const int threadsBefore = segmentationThreads();
    std::mt19937 random(5);
    int round = 0;
    for (const Step& s : steps) {
        BinaryImage b(s.width, s.height, 0, 0);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                b.set(x, y,
                      s.pattern == full || (s.pattern == evenColumns && x % 2 == 0) ||
                              (s.pattern == random30 && random() % 10 < 3)
                          ? 1
                          : 0);
        BinaryImage a(s.width, s.height, 0, 0);
        std::memcpy(a.data, b.data, static_cast<std::size_t>(b.capacity));
        const std::vector<std::vector<int>> expected = plainScan(b, 20000, 2);
        setSegmentationThreads(s.threads);
        List<PixelRegion> list;
        a.findRegions(20000, list, 2);
        ASSERT_EQ(pairsOf(list), expected) << "step " << round;
        ASSERT_EQ(std::memcmp(a.data, b.data, static_cast<std::size_t>(a.capacity)), 0)
            << "step " << round;
        ++round;
    }
    setSegmentationThreads(threadsBefore);
}

TEST(FindRegions, ASizeLargerThanTheBuffersScansOnlyWhatTheyHold)
{
    BinaryImage mask(8, 8, 0, 0);
    mask.set(3, 3, 1);
    mask.set(5, 5, 1);
    mask.setGeometry(0, 0, 8, 20);  // as while a too-large frame is refused
    List<PixelRegion> list;
    mask.findRegions(20000, list, 2);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.sentinel->next->value.x.data[0], 5.0f);  // found last, listed first
    EXPECT_EQ(list.sentinel->prev->value.x.data[0], 3.0f);
    while (list.count != 0)
        list.remove();

    mask.set(3, 3, 1);
    mask.setGeometry(0, 0, 100, 3);  // a width past the whole buffer: no second row
    mask.findRegions(20000, list, 1);
    EXPECT_EQ(list.count, 0);
}

TEST(FindRegions, ABlobOverTheCapIsSplitIntoCappedRegions)
{
    // 250 x 100 = 25000 pixels: one region of 20000 and the rest found later.
    BinaryImage mask(400, 350, 0, 0);
    paintRect(mask, 50, 50, 250, 100);
    List<PixelRegion> list;
    mask.findRegions(20000, list, 2);
    ASSERT_GE(list.count, 2);
    const auto regions = regionsOf(list);
    EXPECT_EQ(regions.back()->pixelCount(), 20000);  // the first found is at the back
    int total = 0;
    for (const PixelRegion* r : regions) {
        EXPECT_LE(r->pixelCount(), 20000);
        total += r->pixelCount();
    }
    // Pixels not reachable from any odd seed stay set; none is lost or doubled.
    int left = 0;
    for (int i = 0; i < mask.capacity; ++i)
        left += mask.data[i];
    EXPECT_EQ(total + left, 25000);
    EXPECT_GT(total, 20000);
}

TEST(FindRegions, ADeepSnakeOfTwentyThousandPixelsNeedsNoCallStack)
{
    // A serpentine one pixel wide: every pixel is one level deeper.
    BinaryImage mask(400, 350, 0, 0);
    int placed = 0;
    for (int y = 1; y < 349 && placed < 20000; y += 2)
        for (int i = 0; i < 398 && placed < 20000; ++i, ++placed) {
            const int x = (y / 2) % 2 == 0 ? 1 + i : 398 - i;
            mask.set(x, y, 1);
            if (i == 397)
                mask.set(x, y + 1, 1);
        }
    List<PixelRegion> list;
    mask.findRegions(20000, list, 2);
    ASSERT_GE(list.count, 1);
    EXPECT_EQ(regionsOf(list).back()->pixelCount(), 20000);
}

}  // namespace

namespace {

// Limits the child's address space so that a large allocation fails. The
// sanitizers reserve far more address space than any limit would allow.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool canLimitMemory = false;
#else
constexpr bool canLimitMemory = true;
#endif

void limitAddressSpace()
{
    const rlim_t limit = rlim_t(1) << 30;
    const struct rlimit r = {limit, limit};
    setrlimit(RLIMIT_AS, &r);
}

TEST(BinaryImageDeathTest, AMaskTooLargeToCountEndsTheProgram)
{
    const ExitCapture r = runInChild([] { BinaryImage huge(100000, 100000, 0, 0); });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cant allocate memory for binary image\n");
}

TEST(BinaryImageDeathTest, AMaskThatCannotBeAllocatedEndsTheProgram)
{
    if (!canLimitMemory)
        GTEST_SKIP() << "address space limits do not work under the sanitizers";
    const ExitCapture r = runInChild([] {
        limitAddressSpace();
        BinaryImage big(46000, 46000, 0, 0);  // 2.1 GB per buffer
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cant allocate memory for binary image\n");
}

TEST(FindRegionsDeathTest, ACoordinateBufferThatCannotBeAllocatedEndsTheProgram)
{
    if (!canLimitMemory)
        GTEST_SKIP() << "address space limits do not work under the sanitizers";
    const ExitCapture r = runInChild([] {
        limitAddressSpace();
        BinaryImage mask(10, 10, 0, 0);
        List<PixelRegion> list;
        mask.findRegions(200000000, list, 2);
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "cant allocate that much tempory memory\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace
