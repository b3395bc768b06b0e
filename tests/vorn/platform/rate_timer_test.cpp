#include <gtest/gtest.h>

#include "rate_timer.h"

namespace {

TEST(RateTimer, NegativeUntilTwoUpdates)
{
    RateTimer timer(10);
    EXPECT_LT(timer.rateUpdateAt(5.0), 0.0);
    EXPECT_DOUBLE_EQ(timer.rateUpdateAt(5.5), 2.0);
}

TEST(RateTimer, AveragesOverTheLastWindowOfUpdates)
{
    RateTimer timer(10);
    double t = 0.0;
    // Ten slow frames, then ten at 25 per second: the slow ones leave the window.
    for (int i = 0; i < 10; ++i, t += 1.0)
        timer.rateUpdateAt(t);
    double rate = 0.0;
    for (int i = 0; i < 10; ++i, t += 0.04)
        rate = timer.rateUpdateAt(t);
    EXPECT_NEAR(rate, 25.0, 1e-9);
}

TEST(RateTimer, SameInstantGivesNoRate)
{
    RateTimer timer(10);
    timer.rateUpdateAt(1.0);
    EXPECT_LT(timer.rateUpdateAt(1.0), 0.0);
}

TEST(RateTimer, ReadsTheSteadyClock)
{
    RateTimer timer(10);
    timer.rateUpdate();
    double rate = -1.0;
    while (rate < 0.0)  // until the clock has moved on
        rate = timer.rateUpdate();
    EXPECT_GT(rate, 0.0);
}

}  // namespace
