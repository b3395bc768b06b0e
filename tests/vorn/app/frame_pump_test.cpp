#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "frame_pump.h"
#include "scripted_image_source.h"

namespace {

Image numberedFrame(int number)
{
    Image frame = Image::allocate(8, 6);
    frame.pixels()[0] = static_cast<std::uint8_t>(number);
    return frame;
}

// Waits (generously) until the capture thread has handed over `count` frames.
bool handedOver(const FramePump& pump, int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pump.framesHandedOver() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

struct Station {
    explicit Station(bool allFrames) : pump(sequence, allFrames)
    {
        sequence.connectToSource(&source);
        pump.setSwitchedSource(&source);
        pump.startThread();
        pump.run();
    }
    ~Station()
    {
        pump.killThread();
        sequence.connectToSource(nullptr);
    }
    ScriptedImageSource source{8, 6};
    ImageSequence sequence;
    FramePump pump;
};

constexpr int generousMs = 30000;

TEST(FramePump, TheNewestFrameWinsAndNothingQueues)
{
    Station s(false);
    for (int n = 1; n <= 3; ++n)
        s.source.feed(numberedFrame(n));
    ASSERT_TRUE(handedOver(s.pump, 3));
    Image frame;
    ASSERT_EQ(s.pump.takeLatestFrame(frame, generousMs), FramePump::Wait::frame);
    EXPECT_EQ(frame.pixels()[0], 3);
    s.pump.frameProcessed();
    // The two older frames are gone, not waiting behind it.
    EXPECT_EQ(s.pump.takeLatestFrame(frame, 50), FramePump::Wait::timedOut);

    s.source.finish();
    EXPECT_EQ(s.pump.takeLatestFrame(frame, generousMs), FramePump::Wait::ended);
}

TEST(FramePump, AllFramesModeHandsOverEveryFrameInOrder)
{
    Station s(true);
    for (int n = 1; n <= 5; ++n)
        s.source.feed(numberedFrame(n));
    s.source.finish();
    for (int n = 1; n <= 5; ++n) {
        Image frame;
        ASSERT_EQ(s.pump.takeLatestFrame(frame, generousMs), FramePump::Wait::frame) << n;
        EXPECT_EQ(frame.pixels()[0], n);
        // Until this frame is done the next one is held back.
        EXPECT_EQ(s.pump.framesHandedOver(), n);
        s.pump.frameProcessed();
    }
    Image frame;
    EXPECT_EQ(s.pump.takeLatestFrame(frame, generousMs), FramePump::Wait::ended);
}

TEST(FramePump, StopsWhileWaitingForAFrameOrForProcessing)
{
    {
        Station idle(false);  // the thread waits in pop; stopping releases it
    }
    Station busy(true);
    busy.source.feed(numberedFrame(1));
    busy.source.feed(numberedFrame(2));
    Image frame;
    ASSERT_EQ(busy.pump.takeLatestFrame(frame, generousMs), FramePump::Wait::frame);
    // Frame 2 waits for frameProcessed(), which never comes: the destructor
    // must still stop the thread.
}

}  // namespace
