/*
 * Tests ImageSequence as the queue between an image source and its consumer: pop waits up to a
 * timeout for a pushed image, and clear drops what is queued. A connected ScriptedImageSource
 * feeds frames that arrive only while capture is on and in the order fed; finish makes pop report
 * ended. Disconnecting, by connectToSource(nullptr) or by destroying the sequence, stops the
 * source from delivering, and frames fed then stay pending in the source.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "image_sequence.h"
#include "scripted_image_source.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first byte marks the frame, so a test can tell which frame it popped.
Image frameOf(std::uint8_t value, int width = 4, int height = 2)
{
    Image image = Image::allocate(width, height);
    image.pixels()[0] = value;
    return image;
}

TEST(ImageSequence, PopTimesOutWhenNothingArrives)
{
    ImageSequence sequence;
    Image image;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(sequence.pop(image, 150), PopResult::timedOut);
    // The pop waited at least the full timeout before giving up.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
    // A timed-out pop leaves the image without pixels.
    EXPECT_FALSE(image.hasPixels());
    // Pins the shared default timeout the other tests rely on.
    EXPECT_EQ(framePopTimeoutMs, 5000);
}

TEST(ImageSequence, PushedEmptyImageReleasesAWaitingPop)
{
    ImageSequence sequence;
    PopResult result = PopResult::timedOut;
    // The image starts with pixels, so afterwards the test can see that the pop replaced it.
    Image popped = frameOf(1);
    std::thread waiter([&] { result = sequence.pop(popped, framePopTimeoutMs); });
    // Whether push happens before or after the pop starts waiting, the pop returns frame.
    sequence.push(Image());
    waiter.join();
    EXPECT_EQ(result, PopResult::frame);
    // An empty image is delivered as a frame in its own right and overwrites the image given to
    // pop.
    EXPECT_FALSE(popped.hasPixels());
}

TEST(ImageSequence, ClearDropsPushedImages)
{
    ImageSequence sequence;
    sequence.push(frameOf(1));
    sequence.clear();
    Image image;
    // A timeout of 0 checks without waiting.
    EXPECT_EQ(sequence.pop(image, 0), PopResult::timedOut);
}

TEST(ImageSequence, DeliversScriptedFramesInOrderOnlyWhileCapturing)
{
    ScriptedImageSource source;
    ImageSequence sequence;
    sequence.connectToSource(&source);
    EXPECT_TRUE(sequence.hasSource());
    source.feed(frameOf(1));
    source.feed(frameOf(2));
    Image image;
    // Frames fed before capture is on are held back, not delivered.
    EXPECT_EQ(sequence.pop(image, 50), PopResult::timedOut);  // capture is off
    source.setCapture(true);
    ASSERT_EQ(sequence.pop(image, framePopTimeoutMs), PopResult::frame);
    // Once capture is on, the held frames arrive in the order they were fed.
    EXPECT_EQ(image.pixels()[0], 1);
    ASSERT_EQ(sequence.pop(image, framePopTimeoutMs), PopResult::frame);
    EXPECT_EQ(image.pixels()[0], 2);
    source.finish();
    // After finish, pop reports ended instead of timing out.
    EXPECT_EQ(sequence.pop(image, framePopTimeoutMs), PopResult::ended);
}

TEST(ImageSequence, AFrameFromAnotherThreadWakesAWaitingPop)
{
    ScriptedImageSource source;
    source.setCapture(true);
    ImageSequence sequence;
    sequence.connectToSource(&source);
    Image image;
    std::thread feeder([&] { source.feed(frameOf(7, 6, 3)); });
    // The pop wakes as soon as the frame is fed from the other thread.
    EXPECT_EQ(sequence.pop(image, framePopTimeoutMs), PopResult::frame);
    feeder.join();
    EXPECT_EQ(image.pixels()[0], 7);
    int width = 0, height = 0;
    EXPECT_EQ(source.queryValue(sourceWidth, width), 0);
    EXPECT_EQ(source.queryValue(sourceHeight, height), 0);
    // The source's width and height follow the frame last fed, 6 by 3.
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 3);
    // Property 99 gives a negative result.
    EXPECT_LT(source.queryValue(99, width), 0);
}

TEST(ImageSequence, DisconnectedSourceIsNoLongerAsked)
{
    ScriptedImageSource source;
    source.setCapture(true);
    {
        ImageSequence sequence;
        sequence.connectToSource(&source);
        sequence.connectToSource(nullptr);
        EXPECT_FALSE(sequence.hasSource());
        source.feed(frameOf(1));
        Image image;
        // The frame fed while disconnected does not reach the sequence.
        EXPECT_EQ(sequence.pop(image, 0), PopResult::timedOut);
        // Reconnected just before the sequence is destroyed, so destruction itself must
        // disconnect.
        sequence.connectToSource(&source);
    }
    // The sequence has gone; the source must not call it any more.
    source.feed(frameOf(2));
    // Both frames are still pending in the source, so neither was delivered after disconnecting.
    EXPECT_EQ(source.pending(), 2);
}

}  // namespace
