/*
 * Tests how regions found in a binary mask become the fixed table of candidates. extractCandidates
 * empties a region list and keeps the largest regions by pixel count in descending order; among
 * equal sizes the region nearer the list's front comes first. Each candidate's position is twice
 * its mean pixel coordinate, and its spread is six times the mean absolute deviation. Slots beyond
 * the regions found keep their old contents. CandidatePicker is checked to build byte-identical
 * tables when regions are offered one at a time, split across two pickers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "binary_image.h"
#include "regions.h"

namespace {

// Sets every mask pixel of the w x h rectangle whose top-left corner is (x0, y0).
void paintRect(BinaryImage& mask, int x0, int y0, int w, int h)
{
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            mask.set(x, y, 1);
}

// Distinct non-zero values, so a slot that was never written can be told apart from one that was.
const TrackCandidate stale = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};

void fillStale(TrackCandidate* table)
{
    for (int i = 0; i < candidateCount; ++i)
        table[i] = stale;
}

// Finds the mask's regions (expecting `regions` of them) and empties them
// into a stale table.
void extractFrom(BinaryImage& mask, int regions, TrackCandidate* table)
{
    List<PixelRegion> list;
    // Caps a region at 20000 pixels and seeds the search every 2 pixels.
    mask.findRegions(20000, list, 2);
    // ASSERT_EQ here returns only from this helper; the calling test goes on with an unfilled
    // table.
    ASSERT_EQ(list.count, regions);
    fillStale(table);
    extractCandidates(list, table);
    EXPECT_EQ(list.count, 0);
}

void expectStale(const TrackCandidate& c)
{
    EXPECT_EQ(c.x, stale.x);
    EXPECT_EQ(c.y, stale.y);
    EXPECT_EQ(c.spreadX, stale.spreadX);
    EXPECT_EQ(c.spreadY, stale.spreadY);
    EXPECT_EQ(c.size, stale.size);
}

TEST(ExtractCandidates, AnEmptyListLeavesEverySlotAsItWas)
{
    BinaryImage mask(400, 350, 0, 0);
    List<PixelRegion> list;
    mask.findRegions(20000, list, 2);
    TrackCandidate table[candidateCount];
    fillStale(table);
    // With no regions, nothing is written, and the stale values survive in every slot.
    extractCandidates(list, table);
    for (const TrackCandidate& c : table)
        expectStale(c);
}

TEST(ExtractCandidates, ABlobOfThirtyByTwentyGivesItsCentreAndSpread)
{
    BinaryImage mask(400, 350, 0, 0);
    paintRect(mask, 100, 50, 30, 20);  // columns 100…129, rows 50…69
    List<PixelRegion> list;
    mask.findRegions(20000, list, 2);
    TrackCandidate table[candidateCount];
    fillStale(table);
    extractCandidates(list, table);
    EXPECT_EQ(list.count, 0);
    // A 30 x 20 blob has 600 pixels; its centre (114.5, 59.5) is doubled to (229, 119). Offsets
    // from the centre average 7.5 across columns and 5 across rows.
    EXPECT_EQ(table[0].size, 600.0f);
    EXPECT_EQ(table[0].x, 2.0f * 114.5f);
    EXPECT_EQ(table[0].y, 2.0f * 59.5f);
    EXPECT_EQ(table[0].spreadX, 45.0f);  // 6 × 7.5
    EXPECT_EQ(table[0].spreadY, 30.0f);  // 6 × 5
    for (int i = 1; i < candidateCount; ++i)
        expectStale(table[i]);
}

TEST(ExtractCandidates, OfSevenRegionsOnlyTheFiveLargestRemainInDescendingSize)
{
    BinaryImage mask(400, 350, 0, 0);
    // Squares of side 3, 9, 5, 11, 7, 13, 15 (odd corners so each is seeded).
    const int sides[7] = {3, 9, 5, 11, 7, 13, 15};
    for (int i = 0; i < 7; ++i)
        paintRect(mask, 11 + 40 * i, 21, sides[i], sides[i]);
    TrackCandidate table[candidateCount];
    extractFrom(mask, 7, table);
    // Squares 15, 13, 11, 9 and 7 fill the five slots by area, and the 3 and 5 squares are
    // dropped.
    const float expected[5] = {225, 169, 121, 81, 49};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table[i].size, expected[i]) << i;
    // The 15-square sits at column 11 + 240 = 251.
    EXPECT_EQ(table[0].x, 2.0f * 258.0f);
}

TEST(ExtractCandidates, AmongEqualSizesTheRegionFoundLastWins)
{
    BinaryImage mask(400, 350, 0, 0);
    paintRect(mask, 11, 11, 4, 4);   // found first
    paintRect(mask, 101, 11, 4, 4);  // found second: nearer the front
    List<PixelRegion> list;
    mask.findRegions(20000, list, 2);
    TrackCandidate table[candidateCount];
    fillStale(table);
    extractCandidates(list, table);
    // Each square's centre column is its left edge plus 1.5, so 102.5 marks the second square.
    EXPECT_EQ(table[0].x, 2.0f * 102.5f);
    EXPECT_EQ(table[1].x, 2.0f * 12.5f);
    expectStale(table[2]);
}

TEST(ExtractCandidates, OfSevenEqualRegionsTheFiveFoundLastRemainLatestFirst)
{
    BinaryImage mask(400, 350, 0, 0);
    for (int i = 0; i < 7; ++i)
        paintRect(mask, 11 + 40 * i, 11, 4, 4);  // found left to right
    TrackCandidate table[candidateCount];
    extractFrom(mask, 7, table);
    for (int slot = 0; slot < candidateCount; ++slot)
        EXPECT_EQ(table[slot].x, 2.0f * (11 + 40 * (6 - slot) + 1.5f)) << slot;
}

TEST(ExtractCandidates, MeansAndDeviationsAreSummedInDoublePrecision)
{
    // A region whose float sum would lose the small offsets.
    List<PixelRegion> list;
    PixelRegion r(3);
    // At 2^24 the spacing between floats is 2, so 1.0 added in float arithmetic would vanish. The
    // expected values are computed in double and rounded once.
    const float xs[3] = {16777216.0f, 1.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        r.x.data[i] = xs[i];
        r.y.data[i] = 0.0f;
    }
    list.prepend(r);
    TrackCandidate table[candidateCount] = {};
    extractCandidates(list, table);
    const double mean = (16777216.0 + 2.0) / 3.0;
    EXPECT_EQ(table[0].x, static_cast<float>(2.0 * mean));
    const double deviation =
        ((16777216.0 - mean) + (mean - 1.0) + (mean - 1.0)) / 3.0;
    EXPECT_EQ(table[0].spreadX, static_cast<float>(6.0 * deviation));
}

TEST(ExtractCandidates, CoordinateListsOfDifferentLengthsEachUseTheirOwnLength)
{
    // A region built by hand may hold more x than y values, or fewer.
    struct Case {
        std::vector<float> xs, ys;
        float x, y, spreadX, spreadY;
    };
    const Case cases[] = {
        {{2, 4, 6}, {10, 20}, 2 * 4.0f, 2 * 15.0f, static_cast<float>(6.0 * (4.0 / 3.0)), 6 * 5.0f},
        {{2, 4}, {1, 2, 3, 6}, 2 * 3.0f, 2 * 3.0f, 6 * 1.0f, 6 * 1.5f},
    };
    for (const Case& c : cases) {
        PixelRegion r;
        r.x = hyperVector(static_cast<int>(c.xs.size()), c.xs.data());
        r.y = hyperVector(static_cast<int>(c.ys.size()), c.ys.data());
        List<PixelRegion> list;
        list.prepend(r);
        TrackCandidate table[candidateCount] = {};
        extractCandidates(list, table);
        EXPECT_EQ(table[0].x, c.x);
        EXPECT_EQ(table[0].y, c.y);
        EXPECT_EQ(table[0].spreadX, c.spreadX);
        EXPECT_EQ(table[0].spreadY, c.spreadY);
        EXPECT_EQ(table[0].size, static_cast<float>(c.xs.size()));
    }
}

// Regions offered in the order they are found give the table of a list they
// were each put at the front of; handing the later ones over from a second
// picker gives it too, wherever the sequence is cut. Few sizes, so that ties
// are common; sequences shorter than the table leave its other slots alone.
TEST(CandidatePicker, PicksWhatExtractCandidatesPicksFromTheList)
{
    // A fixed seed makes the 200 random rounds repeat identically on every run.
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        // Up to 11 regions, so some rounds hold more regions than the table has slots, and some
        // hold none.
        const int regions = static_cast<int>(random() % 12);
        std::vector<std::vector<float>> xs, ys;
        for (int r = 0; r < regions; ++r) {
            // Only four possible sizes (1 to 4 pixels), so equal sizes occur often.
            const int size = 1 + static_cast<int>(random() % 4);
            xs.emplace_back();
            ys.emplace_back();
            for (int i = 0; i < size; ++i) {
                xs.back().push_back(static_cast<float>(random() % 300));
                ys.back().push_back(static_cast<float>(random() % 200));
            }
        }
        List<PixelRegion> list;
        // prependNew puts each region at the front, so the list ends with the region offered
        // first.
        for (int r = 0; r < regions; ++r)
            list.prependNew(static_cast<int>(xs[r].size()), xs[r].data(), ys[r].data());
        TrackCandidate expected[candidateCount];
        fillStale(expected);
        extractCandidates(list, expected);

        for (int cut = 0; cut <= regions; ++cut) {
            CandidatePicker first, later;
            for (int r = 0; r < regions; ++r)
                (r < cut ? first : later).offer(xs[r].data(), ys[r].data(), static_cast<int>(xs[r].size()));
            first.offerLater(later);
            TrackCandidate table[candidateCount];
            fillStale(table);
            first.writeInto(table);
            // memcmp compares bytes, so every float, stale slots included, must match bit for bit.
            ASSERT_EQ(std::memcmp(table, expected, sizeof table), 0)
                << "round " << round << ", cut after " << cut << " of " << regions;
        }
    }
}

}  // namespace
