/*
 * Tests the Image pixel buffer: `allocate` gives zeroed, packed 4-byte-per-pixel rows, or an empty
 * image for unusable sizes. Assigning one Image to another shares the pixel memory, while `clone`
 * copies it. The memory lives on while any Image still refers to it, and assigning on one thread
 * while copying on another always yields one whole frame.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "image.h"

namespace {

TEST(Image, AllocatesZeroedPackedBgrxRows)
{
    const Image image = Image::allocate(3, 2);
    ASSERT_TRUE(image.hasPixels());
    EXPECT_EQ(image.width(), 3);
    EXPECT_EQ(image.height(), 2);
    // 3 pixels of 4 bytes give 12 bytes per row, and 2 rows give 24 bytes, so rows carry no
    // padding.
    EXPECT_EQ(image.rowBytes(), 12);
    ASSERT_EQ(image.byteCount(), 24u);
    for (std::size_t i = 0; i < image.byteCount(); ++i)
        EXPECT_EQ(image.pixels()[i], 0) << i;
}

TEST(Image, UnusableSizesGiveNoPixels)
{
    // Each pair has a zero, a negative or, at 2^30 by 2^30, a far too large dimension.
    const int sizes[][2] = {{0, 10}, {10, 0}, {-1, 5}, {5, -1}, {1 << 30, 1 << 30}};
    for (const auto& s : sizes) {
        const Image image = Image::allocate(s[0], s[1]);
        EXPECT_FALSE(image.hasPixels()) << s[0] << " x " << s[1];
        EXPECT_EQ(image.width(), 0);
        EXPECT_EQ(image.pixels(), nullptr);
    }
}

TEST(Image, AssignmentSharesPixelMemoryAndCloneDoesNot)
{
    Image a = Image::allocate(4, 4);
    Image b;
    b = a;
    const Image c = a.clone();
    // The write comes after both b and c exist, so only an Image sharing a's memory can see it.
    a.pixels()[5] = 77;
    EXPECT_EQ(b.pixels(), a.pixels());
    EXPECT_EQ(b.pixels()[5], 77);
    EXPECT_NE(c.pixels(), a.pixels());
    EXPECT_EQ(c.pixels()[5], 0);
}

TEST(Image, PixelsLiveWhileAnyImageRefersToThem)
{
    Image kept;
    {
        Image first = Image::allocate(2, 2);
        first.pixels()[0] = 9;
        kept = first;
        // This drops only first's hold; kept still refers to the same pixels.
        first.deallocate();
        EXPECT_FALSE(first.hasPixels());
    }
    ASSERT_TRUE(kept.hasPixels());
    EXPECT_EQ(kept.pixels()[0], 9);  // read under ASan: no use after free
}

// The capture thread replaces the newest frame while the processing thread
// copies it: every copy must be one whole frame whose memory stays valid.
TEST(Image, AssignmentIsSafeAgainstACopyOnAnotherThread)
{
    Image latest = Image::allocate(8, 8);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= 2000; ++i) {
            Image next = Image::allocate(8 + i % 3, 8);
            // Each frame is filled with one byte value, so a copy mixing two frames would fail the
            // equality check below.
            std::memset(next.pixels(), i & 0xff, next.byteCount());
            latest = next;
        }
        done = true;
    });
    int copies = 0;
    // The loop ends only once the writer has finished and at least one copy was checked.
    while (!done || copies == 0) {
        const Image local = latest;
        ASSERT_TRUE(local.hasPixels());
        const std::uint8_t first = local.pixels()[0];
        for (std::size_t i = 0; i < local.byteCount(); ++i)
            ASSERT_EQ(local.pixels()[i], first);
        ++copies;
    }
    writer.join();
}

}  // namespace
