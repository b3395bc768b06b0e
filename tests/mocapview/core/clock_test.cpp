#include <gtest/gtest.h>

#include "clock.h"

namespace {

double fakeSeconds = 0.0;
double fakeNow() { return fakeSeconds; }

// Drives the clock with a fake time and puts the playback speed back.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeSeconds = 10.0;
        setTimeSource(fakeNow);
        timeScale = 1.0;
    }
    void TearDown() override
    {
        setTimeSource(nullptr);
        timeScale = 1.0;
    }
};

TEST_F(ClockTest, ElapsedCountsFromConstructionScaledBySpeed)
{
    Clock clock;
    EXPECT_EQ(clock.start, 10.0);
    fakeSeconds = 12.5;
    EXPECT_EQ(clock.elapsed(), 2.5);
    EXPECT_EQ(clock.last, 12.5);
    timeScale = 2.0;
    EXPECT_EQ(clock.elapsed(), 5.0);  // the whole span is scaled, not just new time
    EXPECT_EQ(clock.start, 10.0);     // elapsed does not reset
}

TEST_F(ClockTest, RestartReturnsTheStepAndResets)
{
    Clock clock;
    fakeSeconds = 10.25;
    EXPECT_EQ(clock.restart(), 0.25);
    EXPECT_EQ(clock.start, 10.25);
    fakeSeconds = 10.75;
    EXPECT_EQ(clock.restart(), 0.5);
}

TEST_F(ClockTest, ZeroSpeedFreezesButStillRestarts)
{
    Clock clock;
    timeScale = 0.0;
    fakeSeconds = 11.0;
    EXPECT_EQ(clock.restart(), 0.0);
    EXPECT_EQ(clock.start, 11.0);
    timeScale = 1.0;
    fakeSeconds = 11.5;
    EXPECT_EQ(clock.restart(), 0.5);
}

TEST(ClockDefault, TimeScaleStartsAtOne) { EXPECT_EQ(timeScale, 1.0); }

}  // namespace
