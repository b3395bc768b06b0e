/*
 * Tests segmentFrame and the region and candidate steps after it, which all share global state:
 * pixelModels, foregroundMask, regionList and trackCandidates. The fixture resets the models and
 * the mask before each test, and each test sizes the mask for its frame. The second argument of
 * segmentFrame turns on learning after classification, so a first call with it set still sees
 * every cell as new. The third argument paints the classification map and the mask into the frame.
 * Every read of pixelModels follows syncPixelModels, and segmentAndFindCandidates must match the
 * separate segmentFrame, findRegions and extractCandidates calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exit_capture.h"
#include "frame_buffer.h"
#include "segmentation.h"

namespace {

class SegmentFrame : public ::testing::Test {
protected:
    // The models and the mask are globals, so without this reset a test would inherit what the
    // previous one learned or marked.
    void SetUp() override
    {
        // Every test starts before any learning, so its first classification marks every
        // classified cell as foreground.
        rebuildPixelModels();
        // The mask gets the largest grid and is cleared, so maskCount over the whole capacity
        // starts at zero.
        foregroundMask.setGeometry(0, 0, maxGridWidth, maxGridHeight);
        foregroundMask.clear();
    }

    // The mask as the tracker sizes it for the frame.
    static void sizeMaskFor(const ZNTrgbImage& f)
    {
        // The grid is half the width by half the sampled rows. For example, 640 x 480 with rowStep
        // 2 samples 240 rows, which gives a 320 x 120 mask.
        foregroundMask.setGeometry(0, 0, f.width / 2, (f.height / f.rowStep) / 2);
    }

    // Sums every byte up to the mask's capacity, not just width x height, so marks left outside
    // the current geometry still count.
    static int maskCount()
    {
        int n = 0;
        for (int i = 0; i < foregroundMask.capacity; ++i)
            n += foregroundMask.data[i];
        return n;
    }
};

// halfWidth and halfHeight are the expected grid, using integer halving: 641 x 479 gives 320 x
// 239.
struct GridCase {
    const char* name;
    int width, height, rowStep;
    int halfWidth, halfHeight;
};

// Combines the fixture's per-test reset with one GridCase per instantiation.
class SegmentFrameGrid : public SegmentFrame, public ::testing::WithParamInterface<GridCase> {};

// Before any learning every classified cell is foreground; the last grid row
// never is classified.
TEST_P(SegmentFrameGrid, ClassifiesEveryCellButTheLastGridRow)
{
    const GridCase c = GetParam();
    FrameBuffer f(c.width, c.height, 4);
    f.image.rowStep = c.rowStep;
    f.fill(120, 120, 120);
    sizeMaskFor(f.image);
    // Learning is on, but classification comes first, so every classified cell is foreground.
    segmentFrame(f.image, true, false);  // classified before learning
    // Only the last grid row, y = halfHeight - 1, stays 0.
    for (int y = 0; y < c.halfHeight; ++y)
        for (int x = 0; x < c.halfWidth; ++x)
            ASSERT_EQ(foregroundMask.get(x, y), y < c.halfHeight - 1 ? 1 : 0) << x << "," << y;
    // For vga this is 320 * 239 = 76480 marked cells.
    EXPECT_EQ(maskCount(), c.halfWidth * (c.halfHeight - 1));
    syncPixelModels();
    for (int x = 0; x < c.halfWidth; ++x) {
        // One active mode on the last classified row shows the learning pass reached it, and none
        // on the last row shows that row is never learned either.
        ASSERT_EQ(pixelModels[modelIndex(x, c.halfHeight - 2)].activeCount, 1) << x;
        ASSERT_EQ(pixelModels[modelIndex(x, c.halfHeight - 1)].activeCount, 0) << x;
    }
}

// Each case's name becomes the test name suffix. "largest" (801 x 701, grid 400 x 350) is the
// largest grid the size tests accept.
INSTANTIATE_TEST_SUITE_P(Sizes, SegmentFrameGrid,
                         ::testing::Values(GridCase{"vga", 640, 480, 1, 320, 240},
                                           GridCase{"oddSizes", 641, 479, 1, 320, 239},
                                           GridCase{"largest", 801, 701, 1, 400, 350},
                                           GridCase{"rowStepTwo", 640, 480, 2, 320, 120},
                                           GridCase{"tiny", 6, 6, 1, 3, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SegmentFrame, ALearnedBackgroundIsNoLongerForeground)
{
    FrameBuffer f(640, 480, 4);
    f.fill(90, 140, 60);
    sizeMaskFor(f.image);
    segmentFrame(f.image, true, false);  // classified before learning: all new
    // 320 x 239, because the last grid row is never classified.
    EXPECT_EQ(maskCount(), 320 * 239);
    // With the colour learned on the first call, a second identical frame leaves nothing in the
    // foreground.
    segmentFrame(f.image, false, false);
    EXPECT_EQ(maskCount(), 0);
    // The border cells learned black, the interior the colour.
    syncPixelModels();
    // A border cell (column 0) holds a mean of 0 although the frame is coloured everywhere.
    EXPECT_EQ(pixelModels[modelIndex(0, 5)].mean[0], 0.0f);
    // An interior mean equals the fill exactly, and mean[0] and mean[2] follow the first and third
    // fill components.
    EXPECT_EQ(pixelModels[modelIndex(5, 5)].mean[0], 90.0f);
    EXPECT_EQ(pixelModels[modelIndex(5, 5)].mean[2], 60.0f);
}

TEST_F(SegmentFrame, ThreeAndFourByteFramesGiveTheSameMask)
{
    FrameBuffer three(64, 48, 3), four(64, 48, 4);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Each pixel gets its own gradient value, so neighbouring cells learn different
            // colours and the comparison is not trivial.
            three.put(x, y, x * 4, y * 5, 100);
            four.put(x, y, x * 4, y * 5, 100);
        }
    // 64 x 48 gives a 32 x 24 mask, which fits both frames, so the mask is sized only once.
    sizeMaskFor(three.image);
    segmentFrame(three.image, true, false);
    for (int y = 0; y < 48; ++y)
        for (int x = 20; x < 40; ++x)
            three.put(x, y, 255, 0, 0);
    segmentFrame(three.image, false, false);
    // The first 32 * 24 bytes are copied before the four-byte run overwrites the mask.
    const std::vector<std::uint8_t> maskThree(foregroundMask.data, foregroundMask.data + 32 * 24);
    // The four-byte frame starts from unlearned models, as the three-byte one did.
    rebuildPixelModels();
    segmentFrame(four.image, true, false);
    for (int y = 0; y < 48; ++y)
        for (int x = 20; x < 40; ++x)
            four.put(x, y, 255, 0, 0);
    segmentFrame(four.image, false, false);
    const std::vector<std::uint8_t> maskFour(foregroundMask.data, foregroundMask.data + 32 * 24);
    EXPECT_EQ(maskThree, maskFour);
    // Cell (12, 5) lies inside the stripe's grid columns and cell (5, 5) lies outside them.
    EXPECT_EQ(foregroundMask.get(12, 5), 1);
    EXPECT_EQ(foregroundMask.get(5, 5), 0);
}

TEST_F(SegmentFrame, DrawBinaryPaintsTheClassificationMapAndTheMask)
{
    FrameBuffer f(64, 48, 4);
    f.fill(100, 100, 100);
    sizeMaskFor(f.image);
    segmentFrame(f.image, true, false);
    f.fill(100, 100, 100);
    for (int y = 10; y < 20; ++y)
        for (int x = 4; x < 10; ++x)
            f.put(x, y, 80, 80, 80);  // shadow: grid columns 2…4, rows 5…9
    for (int y = 30; y < 40; ++y)
        for (int x = 20; x < 30; ++x)
            f.put(x, y, 0, 200, 0);  // foreground: grid columns 10…14, rows 15…19
    // With drawing on, the map goes into the right half (x from 32) and the mask into the left
    // half.
    segmentFrame(f.image, false, true);
    int r, g, b;
    // Classification map at (32 + x, y) for rows 0…22.
    f.image.getPixel(32 + 3, 7, r, g, b);
    EXPECT_EQ(r, 128);
    f.image.getPixel(32 + 12, 17, r, g, b);
    EXPECT_EQ(r, 255);
    f.image.getPixel(32 + 20, 20, r, g, b);
    EXPECT_EQ(r, 0);
    // Row 23 of the right half is not part of the map: untouched.
    f.image.getPixel(32 + 20, 23, r, g, b);
    EXPECT_EQ(r, 100);
    // The mask over columns 0…31 of rows 0…23: white on the foreground only.
    f.image.getPixel(12, 17, r, g, b);
    EXPECT_EQ(r, 255);
    f.image.getPixel(3, 7, r, g, b);
    EXPECT_EQ(r, 0);
    // The mask is painted over row 23 as well, and there it is 0.
    f.image.getPixel(20, 23, r, g, b);
    EXPECT_EQ(r, 0);
    // Below the mask the frame is unchanged.
    f.image.getPixel(24, 35, r, g, b);
    EXPECT_EQ(g, 200);
}

// accepted says whether segmentFrame processes a frame of this size.
struct RefusedCase {
    const char* name;
    int width, height;
    bool accepted;
};

class SegmentFrameSize : public SegmentFrame, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SegmentFrameSize, FramesBeyondTheStaticBuffersAreRefusedUntouched)
{
    const RefusedCase c = GetParam();
    FrameBuffer f(c.width, c.height, 4);
    f.fill(50, 60, 70);
    const std::vector<std::uint8_t> before = f.bytes;
    // The mask takes the largest grid whatever the frame size, so only the frame's own size
    // decides refusal.
    foregroundMask.setGeometry(0, 0, 400, 350);
    // Learning and drawing are both on, so an accepted frame changes both the models and the
    // pixels.
    segmentFrame(f.image, true, true);
    syncPixelModels();
    EXPECT_EQ(pixelModels[modelIndex(10, 10)].activeCount, c.accepted ? 1 : 0);
    // The pixels are unchanged exactly when the frame is refused, because an accepted frame gets
    // the overlay painted in.
    EXPECT_EQ(f.bytes == before, !c.accepted);
    if (!c.accepted) {
        EXPECT_EQ(maskCount(), 0);
    }
}

// Width 801 halves to 400 and is accepted, while 802 halves to 401 and is refused. Height 702
// gives 351 rows and is refused, and 800 x 700 is the exact maximum.
INSTANTIATE_TEST_SUITE_P(Sizes, SegmentFrameSize,
                         ::testing::Values(RefusedCase{"wide802", 802, 600, false},
                                           RefusedCase{"wide801", 801, 600, true},
                                           RefusedCase{"tall702", 640, 702, false},
                                           RefusedCase{"largest", 800, 700, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SegmentFrame, AFrameWithARowStepBelowOneIsRefused)
{
    FrameBuffer f(64, 48, 4);
    f.image.rowStep = 0;
    segmentFrame(f.image, true, false);
    syncPixelModels();
    // No learning reaches the models, which shows the frame was refused.
    EXPECT_EQ(pixelModels[modelIndex(10, 10)].activeCount, 0);
}

TEST(SegmentFrameDeathTest, AnUndefinedPixelFormatEndsTheProgram)
{
    // The body runs in a child process because the undefined format ends the program. The test
    // then checks its exit status and both output streams.
    const ExitCapture r = runInChild([] {
        FrameBuffer f(64, 48, 4);
        // Two bytes per pixel is neither of the three- and four-byte formats the other tests use.
        f.image.bytesPerPixel = 2;
        foregroundMask.setGeometry(0, 0, 32, 24);
        segmentFrame(f.image, false, false);
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ZNTrgbImage: Undefined memory format\n");
}

TEST_F(SegmentFrame, AGridWithoutInteriorSamplesNeverChecksTheFormat)
{
    // A 2 x 4 frame: the grid is 1 x 2, one row classified, cell (0, 0) only.
    FrameBuffer f(2, 4, 4);
    // Nine bytes per pixel is an undefined format, yet the program must not exit here.
    f.image.bytesPerPixel = 9;
    foregroundMask.setGeometry(0, 0, 1, 2);
    segmentFrame(f.image, false, false);
    // The lone classified cell still comes out as foreground, with no interior sample read.
    EXPECT_EQ(foregroundMask.get(0, 0), 1);
}

TEST_F(SegmentFrame, StaticRegionsAndCandidatesFollowTheMask)
{
    FrameBuffer f(640, 480, 4);
    f.fill(100, 100, 100);
    sizeMaskFor(f.image);
    // The grey background is learned.
    segmentFrame(f.image, true, false);
    // A 60 x 40 frame-pixel block: 30 x 20 grid cells at columns 50…79, rows 40…59.
    for (int y = 80; y < 120; ++y)
        for (int x = 100; x < 160; ++x)
            f.put(x, y, 250, 10, 10);
    // Only the red block differs from the learned grey, so only its 30 x 20 cells are marked.
    segmentFrame(f.image, false, false);
    foregroundMask.findRegions(maxRegionPixels, regionList, regionSeedStep);
    // The block forms exactly one region.
    ASSERT_EQ(regionList.count, 1);
    // Extraction uses up the region list and clears the mask cells it took, as the two zero counts
    // after it show.
    extractCandidates();
    EXPECT_EQ(regionList.count, 0);
    // 600 = 30 x 20 grid cells.
    EXPECT_EQ(trackCandidates[0].size, 600.0f);
    // The centre is the mean grid column, (50 + 79) / 2 = 64.5, doubled back to frame pixels. The
    // y check does the same with (40 + 59) / 2 = 49.5.
    EXPECT_EQ(trackCandidates[0].x, 2.0f * 64.5f);
    EXPECT_EQ(trackCandidates[0].y, 2.0f * 49.5f);
    EXPECT_EQ(trackCandidates[0].spreadX, 45.0f);
    EXPECT_EQ(trackCandidates[0].spreadY, 30.0f);
    EXPECT_EQ(maskCount(), 0);
}

// The tracker's way: the mask's rows reach the region scan as bits while
// they are painted, and the last row, which is never classified, as the
// mask holds it. Mask, candidates and models must be those of the three
// calls, for any size of mask and thread count.
TEST_F(SegmentFrame, TheTrackersWayGivesWhatTheThreeCallsGive)
{
    // maskWidth 0 selects the tracker's own sizing, 80 x 60 for this frame, and the others give
    // the mask a width other than the grid's.
    struct Case {
        const char* name;
        int maskWidth, maskHeight;  // 0: as the tracker sizes it
    };
    // The thread count is global, so it is saved here and restored at the end of the test.
    const int threadsBefore = segmentationThreads();
    // The red block at x 20...59 and y 40...79 covers grid columns 10...29 and rows 20...39.
    FrameBuffer f(160, 120, 4);
    f.fill(100, 100, 100);
    for (int y = 40; y < 80; ++y)
        for (int x = 20; x < 60; ++x)
            f.put(x, y, 250, 10, 10);
    // Every mask size is run with one and with two threads.
    for (const int threads : {1, 2})
        for (const Case c : {Case{"tracker's size", 0, 0}, Case{"wider mask", 90, 60},
                             Case{"narrower mask", 70, 60}}) {
            setSegmentationThreads(threads);
            // Index 0 holds the results of the three separate calls and index 1 those of
            // segmentAndFindCandidates.
            std::vector<std::uint8_t> masks[2];
            TrackCandidate tables[2][candidateCount];
            for (int way = 0; way < 2; ++way) {
                // Both ways start from identical models, mask and candidates.
                rebuildPixelModels();
                foregroundMask.clear();
                if (c.maskWidth == 0)
                    sizeMaskFor(f.image);
                else
                    foregroundMask.setGeometry(0, 0, c.maskWidth, c.maskHeight);
                // Left over in the rows no frame classifies: every other pixel.
                for (int y = 59; y < foregroundMask.height; ++y)
                    for (int x = 0; x < foregroundMask.width; x += 2)
                        foregroundMask.set(x, y, 1);
                // Every slot is set to -1 first, so a slot one way leaves unwritten still compares
                // equal with the other way only if that way also leaves it alone.
                for (TrackCandidate& t : tables[way])
                    t = TrackCandidate{-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
                std::memcpy(trackCandidates, tables[way], sizeof tables[way]);
                // Three frames, with learning only on the second (frame 1).
                for (int frame = 0; frame < 3; ++frame) {
                    if (way == 0) {
                        segmentFrame(f.image, frame == 1, false);
                        foregroundMask.findRegions(maxRegionPixels, regionList, regionSeedStep);
                        extractCandidates();
                    } else {
                        segmentAndFindCandidates(f.image, frame == 1, false);
                    }
                }
                // The whole capacity is copied, so the leftover marks in unclassified rows and
                // beyond the grid are compared too.
                masks[way].assign(foregroundMask.data, foregroundMask.data + foregroundMask.capacity);
                std::memcpy(tables[way], trackCandidates, sizeof tables[way]);
            }
            const std::string where = std::string(c.name) + ", " + std::to_string(threads) + " threads";
            EXPECT_EQ(masks[0], masks[1]) << where;
            // The candidate tables are compared byte for byte.
            EXPECT_EQ(std::memcmp(tables[0], tables[1], sizeof tables[0]), 0) << where;
            // A positive size for slot 0 ensures the block produced a candidate, so the two ways
            // do not agree merely by being empty.
            EXPECT_GT(tables[1][0].size, 0.0f) << where;
        }
    setSegmentationThreads(threadsBefore);
}

}  // namespace

TEST(SegmentationLanes, RefusesWidthsThatAreNotBuiltAndKeepsTheCurrentOne)
{
    // The lane width is global. It is saved here and restored at the end.
    const int before = segmentationLanes();
    for (int lanes : {0, -4, 3, 5, 12, 32}) {
        // A refused width returns false and leaves the current width unchanged.
        EXPECT_FALSE(setSegmentationLanes(lanes)) << lanes;
        EXPECT_EQ(segmentationLanes(), before) << lanes;
    }
    // Four lanes run everywhere.
    EXPECT_TRUE(setSegmentationLanes(4));
    EXPECT_EQ(segmentationLanes(), 4);
    // Restores the saved width, which must itself be accepted.
    EXPECT_TRUE(setSegmentationLanes(before));
}
