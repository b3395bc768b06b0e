// The document's capture thread: one notification per frame handed over,
// the newest frame replacing one not yet taken, and no notification after
// it is removed.
#include <gtest/gtest.h>

#include <atomic>

#include "child_process.h"
#include "document_pump.h"
#include "image_sequence.h"
#include "scripted_image_source.h"

namespace {

// The first byte marks each frame, so the frame handed over can be told apart.
Image frameOfShade(int shade)
{
    Image frame = Image::allocate(8, 4);
    frame.pixels()[0] = static_cast<std::uint8_t>(shade);
    return frame;
}

TEST(DocumentPump, NotifiesOncePerFrameAndHandsOverTheNewest)
{
    ScriptedImageSource source(8, 4);
    ImageSequence sequence;
    sequence.connectToSource(&source);
    std::atomic<int> notified{0};
    {
        DocumentPump pump(sequence);
        pump.setSwitchedSource(&source);
        pump.setNotify([&] { ++notified; });
        ASSERT_TRUE(pump.startThread());
        pump.run();
        for (int i = 1; i <= 3; ++i)
            source.feed(frameOfShade(i));
        // Three frames give three notifications, yet only the newest, shade 3, waits to be taken.
        ASSERT_TRUE(waitFor([&] { return notified == 3; }, 60.0));
        Image taken;
        ASSERT_EQ(pump.takeLatestFrame(taken, 0), FramePump::Wait::frame);
        EXPECT_EQ(taken.pixels()[0], 3);
        pump.frameProcessed();
        // After frameProcessed nothing is left, because the older frames were replaced rather than
        // queued.
        EXPECT_EQ(pump.takeLatestFrame(taken, 0), FramePump::Wait::timedOut);

        // With no callback the fourth frame is still handed over, but the count stays at 3.
        pump.setNotify(nullptr);
        source.feed(frameOfShade(4));
        ASSERT_TRUE(waitFor([&] { return pump.framesHandedOver() == 4; }, 60.0));
        EXPECT_EQ(notified, 3);
        pump.pause();
        // Pausing the pump also stops capture in the source.
        EXPECT_FALSE(source.isCapturing());
    }
    // The source is disconnected only after the pump is destroyed at the end of the block.
    sequence.connectToSource(nullptr);
}

}  // namespace
