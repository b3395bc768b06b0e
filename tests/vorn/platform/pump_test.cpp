/*
 * Drives Pump through a CountingPump, whose `step` pops frames from an ImageSequence fed by a
 * ScriptedImageSource and counts those with pixels. Its `wakeStep` pushes an empty Image to
 * release a `step` blocked in `pop`. The tests check several things: that a started thread stays
 * paused until `run`, and that `run` and `pause` switch the source's capturing on and off. They
 * also check that `killThread` ends a waiting `step` well before the pop time-out, that priorities
 * map to nice values, and that stopping works without a thread.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "image_sequence.h"
#include "pump.h"
#include "scripted_image_source.h"

namespace {

using Clock = std::chrono::steady_clock;
// A long limit, so a slow machine still passes; a timely pass returns as soon as the predicate
// holds.
constexpr auto generous = std::chrono::seconds(20);

// Takes frames off a sequence, like the station's capture thread, and
// counts the ones with pixels.
class CountingPump : public Pump {
public:
    explicit CountingPump(ImageSequence& sequence) : sequence_(sequence) {}
    // This stops the thread while the members that `step` touches still exist.
    ~CountingPump() override { killThread(); }

    bool waitForFrames(int n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Returns false if fewer than n frames were counted within the limit.
        return changed_.wait_for(lock, generous, [&] { return frames_ >= n; });
    }
    int frames()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }

protected:
    void step() override
    {
        Image frame;
        // A time-out, or the empty frame pushed by `wakeStep`, is not counted.
        if (sequence_.pop(frame, framePopTimeoutMs) != PopResult::frame || !frame.hasPixels())
            return;
        // A frame popped after stopping began is dropped uncounted.
        if (isStopping())
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        ++frames_;
        changed_.notify_all();
    }
    // Without this push, a `step` blocked in `pop` would wait out its full time-out before the
    // thread could stop.
    void wakeStep() override { sequence_.push(Image()); }

private:
    ImageSequence& sequence_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int frames_ = 0;
};

struct PumpFixture : ::testing::Test {
    // The sequence now receives whatever the source feeds.
    PumpFixture() { sequence.connectToSource(&source); }
    void feed(int n)
    {
        for (int i = 0; i < n; ++i)
            source.feed(Image::allocate(4, 4));
    }
    ScriptedImageSource source;
    ImageSequence sequence;
};

TEST_F(PumpFixture, StartsPausedAndRunsOnlyWhenAsked)
{
    CountingPump pump(sequence);
    pump.setSwitchedSource(&source);
    ASSERT_TRUE(pump.startThread());
    EXPECT_FALSE(pump.isRunning());
    feed(3);
    // While paused the thread takes no frames, so all 3 stay with the source.
    EXPECT_TRUE(pump.waitUntilIdle(20000));
    EXPECT_EQ(pump.frames(), 0);
    EXPECT_FALSE(source.isCapturing());

    pump.run();
    EXPECT_TRUE(source.isCapturing());
    ASSERT_TRUE(pump.waitForFrames(3));
}

TEST_F(PumpFixture, PauseSwitchesTheSourceOffAndStopsTakingFrames)
{
    CountingPump pump(sequence);
    pump.setSwitchedSource(&source);
    ASSERT_TRUE(pump.startThread());
    pump.run();
    feed(2);
    ASSERT_TRUE(pump.waitForFrames(2));

    pump.pause();
    EXPECT_FALSE(pump.isRunning());
    EXPECT_FALSE(source.isCapturing());
    ASSERT_TRUE(pump.waitUntilIdle(20000));
    feed(2);
    EXPECT_EQ(pump.frames(), 2);
    // With capturing off, both new frames wait in the source.
    EXPECT_EQ(source.pending(), 2);

    pump.run();  // running again picks up where it stopped
    ASSERT_TRUE(pump.waitForFrames(4));
}

TEST_F(PumpFixture, StoppingReleasesAStepWaitingForAFrame)
{
    CountingPump pump(sequence);
    pump.setSwitchedSource(&source);
    ASSERT_TRUE(pump.startThread());
    pump.run();
    feed(1);
    ASSERT_TRUE(pump.waitForFrames(1));
    // The thread now waits in pop with the 5000 ms time-out.
    const Clock::time_point start = Clock::now();
    pump.killThread();
    // It must finish at least 500 ms before the pop time-out would, which shows that `wakeStep`
    // released the waiting `pop`.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(framePopTimeoutMs - 500));
    EXPECT_TRUE(pump.isStopping());
    EXPECT_FALSE(pump.isRunning());
    // Stopping is final: neither `run` nor `startThread` brings the pump back.
    pump.run();  // a stopped pump stays stopped
    EXPECT_FALSE(pump.isRunning());
    EXPECT_FALSE(pump.startThread());
}

TEST_F(PumpFixture, BelowNormalPriorityLowersTheThread)
{
    CountingPump pump(sequence);
    pump.setSwitchedSource(&source);
    // A priority set before `startThread` is applied once the thread starts.
    ASSERT_TRUE(pump.setThreadPriority(pumpPriorityBelowNormal));  // before the thread exists
    ASSERT_TRUE(pump.startThread());
    pump.run();
    feed(1);
    ASSERT_TRUE(pump.waitForFrames(1));
    ASSERT_NE(pump.threadId(), 0);
    // `getpriority` can return -1 as a valid nice value, so errno is the only sign of failure.
    errno = 0;
    const int processNice = getpriority(PRIO_PROCESS, 0);
    const int threadNice = getpriority(PRIO_PROCESS, static_cast<id_t>(pump.threadId()));
    ASSERT_EQ(errno, 0);
    // Below normal is the process nice value plus 5, capped at 19: nice 0 gives 5, and nice 16
    // gives 19.
    EXPECT_EQ(threadNice, std::min(processNice + 5, 19));
    ASSERT_TRUE(pump.setThreadPriority(pumpPriorityLowest));  // while it runs
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(pump.threadId())),
              std::min(processNice + 10, 19));
}

TEST_F(PumpFixture, AThreadThatNeverStartedStopsCleanly)
{
    CountingPump pump(sequence);
    // `killThread` with no thread started still leaves the pump stopping.
    pump.killThread();
    EXPECT_TRUE(pump.isStopping());
}

}  // namespace
