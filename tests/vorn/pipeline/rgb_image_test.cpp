/*
 * Tests a pixel view over a byte buffer that FrameBuffer owns and fills. Interior reads and writes
 * use blue, green, red byte order with 3 or 4 bytes per pixel. The outer frame edge and anything
 * outside read as black and ignore writes before the format is checked. rowStep and rowOffset map
 * logical rows to stored rows. Other formats end the process with a message. drawLine is compared
 * pixel for pixel against a reference stepper written here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "exit_capture.h"
#include "frame_buffer.h"
#include "rgb_image.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

TEST(ZNTrgbImage, InteriorPixelsReadRedFromByteTwoAndBlueFromByteZero)
{
    for (int bpp : {3, 4}) {
        FrameBuffer f(8, 6, bpp);
        // Byte 0 holds blue and byte 2 holds red, for both 3- and 4-byte layouts.
        std::uint8_t* p = f.image.pixelAddress(3, 2);
        p[0] = 10;  // blue
        p[1] = 20;  // green
        p[2] = 30;  // red
        int r, g, b;
        f.image.getPixel(3, 2, r, g, b);
        EXPECT_EQ(r, 30) << bpp;
        EXPECT_EQ(g, 20) << bpp;
        EXPECT_EQ(b, 10) << bpp;
    }
}

TEST(ZNTrgbImage, FourthByteIsNeitherReadNorWritten)
{
    FrameBuffer f(8, 6, 4);
    f.image.pixelAddress(3, 2)[3] = 77;
    f.image.setPixel(3, 2, 1, 2, 3);
    EXPECT_EQ(f.image.pixelAddress(3, 2)[3], 77);
}

TEST(ZNTrgbImage, ThreeAndFourByteFramesOfTheSameContentReadAlike)
{
    FrameBuffer three(9, 7, 3), four(9, 7, 4);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            three.put(x, y, x * 20, y * 30, x + y);
            four.put(x, y, x * 20, y * 30, x + y);
        }
    // The loops include -1 and the width and height, so edge and outside reads are compared as
    // well.
    for (int y = -1; y <= 7; ++y)
        for (int x = -1; x <= 9; ++x) {
            int r3, g3, b3, r4, g4, b4;
            three.image.getPixel(x, y, r3, g3, b3);
            four.image.getPixel(x, y, r4, g4, b4);
            EXPECT_EQ(r3, r4);
            EXPECT_EQ(g3, g4);
            EXPECT_EQ(b3, b4);
        }
}

struct BorderCase {
    int x, y;
};

class ZNTrgbImageBorder : public ::testing::TestWithParam<BorderCase> {};

// The edge means the first and last column and row. There, and outside the frame, reads give 0 and
// writes are dropped before the format is looked at.
TEST_P(ZNTrgbImageBorder, ReadsBlackIgnoresWritesAndNeverChecksTheFormat)
{
    const BorderCase c = GetParam();
    FrameBuffer f(10, 8, 4);
    f.fill(200, 150, 100);
    const std::vector<std::uint8_t> before = f.bytes;
    f.image.bytesPerPixel = 7;  // would be fatal at an interior pixel
    int r = -1, g = -1, b = -1;
    f.image.getPixel(c.x, c.y, r, g, b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    f.image.setPixel(c.x, c.y, 1, 2, 3);
    EXPECT_EQ(f.bytes, before);
}

// x of 0 and 9 and y of 0 and 7 are the edges of the 10 × 8 frame. -1, 8 and -100000 lie outside
// it.
INSTANTIATE_TEST_SUITE_P(Positions, ZNTrgbImageBorder,
                         ::testing::Values(BorderCase{0, 3}, BorderCase{9, 3}, BorderCase{4, 0},
                                           BorderCase{4, 7}, BorderCase{-1, 3},
                                           BorderCase{4, 8}, BorderCase{-100000, -100000}));

TEST(ZNTrgbImage, RowStepAndRowOffsetAddressOnlyOddStoredRows)
{
    // Six stored rows; rowStep 2 and rowOffset 1 make logical row y stored row 2y + 1.
    FrameBuffer f(6, 6, 4, 6);
    for (int row = 0; row < 6; ++row)
        for (int x = 0; x < 6; ++x)
            f.put(x, row, row * 10, 0, 0);
    f.image.rowStep = 2;
    f.image.rowOffset = 1;
    // The interior test uses the stored height: logical rows 1 and 2 are
    // addressed (stored rows 3 and 5).
    int r, g, b;
    f.image.getPixel(2, 1, r, g, b);
    EXPECT_EQ(r, 30);
    f.image.getPixel(2, 2, r, g, b);
    EXPECT_EQ(r, 50);
    f.image.setPixel(2, 1, 255, 255, 255);
    for (int row = 0; row < 6; ++row) {
        // Stored row r of a 6-wide, 4-byte frame starts at byte 24r, and +2 selects column 2. Only
        // stored row 3 (2 · 1 + 1) takes the write.
        const std::uint8_t* p = f.bytes.data() + 4 * (2 + 6 * row);
        EXPECT_EQ(p[2], row == 3 ? 255 : row * 10) << "stored row " << row;
    }
}

struct FormatCase {
    const char* name;
    int bytesPerPixel;
    bool write;
};

class ZNTrgbImageFormatDeathTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ZNTrgbImageFormatDeathTest, UndefinedFormatAtAnInteriorPixelEndsTheProgram)
{
    const FormatCase c = GetParam();
    // The child process captures the exit status and output, so the fatal format error does not
    // stop the test binary.
    const ExitCapture r = runInChild([&] {
        FrameBuffer f(10, 8, 4);
        f.image.bytesPerPixel = c.bytesPerPixel;
        int red, green, blue;
        if (c.write)
            f.image.setPixel(4, 4, 1, 2, 3);
        else
            f.image.getPixel(4, 4, red, green, blue);
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ZNTrgbImage: Undefined memory format\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, ZNTrgbImageFormatDeathTest,
                         ::testing::Values(FormatCase{"read2", 2, false},
                                           FormatCase{"read1", 1, false},
                                           FormatCase{"write0", 0, true},
                                           FormatCase{"write5", 5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pixels a line paints, found by drawing in a marker colour on a black frame.
Pixels drawnPixels(int width, int height, int x1, int y1, int x2, int y2)
{
    FrameBuffer f(width, height, 3);
    // Red lands in byte 2 on an all-black 3-byte frame, so a 255 there marks a painted pixel.
    f.image.drawLine(x1, y1, x2, y2, 255, 0, 0);
    Pixels p;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (f.image.pixelAddress(x, y)[2] == 255)
                p.insert({x, y});
    return p;
}

// The line as defined, step by step, with no early stop.
Pixels definedLine(int width, int height, int x1, int y1, int x2, int y2)
{
    // Differences are taken in long long because endpoints at the int limits would overflow an int
    // subtraction.
    const long long dx = static_cast<long long>(x2) - x1, dy = static_cast<long long>(y2) - y1;
    // n is the truncated length. Exactly n unit-length steps from the start are taken, so the end
    // point itself is never visited.
    const long long n = static_cast<long long>(std::sqrt(double(dx * dx) + double(dy * dy)));
    Pixels p;
    if (n == 0)
        return p;
    const float sx = float(dx) / float(n), sy = float(dy) / float(n);
    float cx = float(x1), cy = float(y1);
    for (long long i = 0; i < n; ++i) {
        const int u = static_cast<int>(cx), v = static_cast<int>(cy);
        // Only interior pixels are kept, matching the rule that edge writes are dropped.
        if (u > 0 && u < width - 1 && v > 0 && v < height - 1)
            p.insert({u, v});
        cx += sx;
        cy += sy;
    }
    return p;
}

TEST(ZNTrgbImageDrawLine, PointLineDrawsNothingAndTheEndPointIsExcluded)
{
    EXPECT_TRUE(drawnPixels(20, 20, 10, 10, 10, 10).empty());
    // For (0,5) to (3,5), n is 3 and x visits 0, 1, 2, with 0 on the edge. For (2,2) to (5,5), √18
    // ≈ 4.24 gives n 4 and step 0.75: 2, 2.75, 3.5, 4.25 truncate to 2, 2, 3, 4.
    EXPECT_EQ(drawnPixels(20, 20, 0, 5, 3, 5), (Pixels{{1, 5}, {2, 5}}));
    EXPECT_EQ(drawnPixels(20, 20, 3, 5, 0, 5), (Pixels{{3, 5}, {2, 5}, {1, 5}}));
    EXPECT_EQ(drawnPixels(20, 20, 2, 2, 5, 5), (Pixels{{2, 2}, {3, 3}, {4, 4}}));
}

struct LineCase {
    int x1, y1, x2, y2;
};

class ZNTrgbImageDrawLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(ZNTrgbImageDrawLineCases, PaintsExactlyTheDefinedPixels)
{
    const LineCase c = GetParam();
    EXPECT_EQ(drawnPixels(64, 48, c.x1, c.y1, c.x2, c.y2),
              definedLine(64, 48, c.x1, c.y1, c.x2, c.y2));
}

// Slopes in every octant, lines crossing the frame from far outside, lines
// that stay outside, and lines leaving the frame.
INSTANTIATE_TEST_SUITE_P(
    Lines, ZNTrgbImageDrawLineCases,
    ::testing::Values(LineCase{5, 5, 60, 17}, LineCase{60, 17, 5, 5}, LineCase{7, 40, 13, 2},
                      LineCase{13, 2, 7, 40}, LineCase{-30, -20, 100, 70},
                      LineCase{100, 70, -30, -20}, LineCase{-5000, 24, 5000, 25},
                      LineCase{32, -100000, 33, 100000}, LineCase{-50, -50, -10, 100},
                      LineCase{70, 10, 200, 40}, LineCase{30, 20, 300, 20},
                      LineCase{30, 20, 30, -300}, LineCase{-1000, 47, 1000, 47},
                      LineCase{0, 0, 63, 47}));

TEST(ZNTrgbImageDrawLine, EndPointsAtTheLimitsOfTheIntegerRangeFinishQuickly)
{
    // Far outside on both sides: the float position cannot change there, so
    // the line ends at once instead of running billions of steps.
    EXPECT_TRUE(drawnPixels(64, 48, -2147483647 - 1, 10, 2147483647, 11).empty());
    EXPECT_TRUE(drawnPixels(64, 48, 10, 2147483647, 11, -2147483647 - 1).empty());
    EXPECT_TRUE(drawnPixels(64, 48, 2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1).empty());
}

}  // namespace
