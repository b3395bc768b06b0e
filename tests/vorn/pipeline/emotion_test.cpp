/*
 * Tests the emotion model, whose state is global: four levels, a saturation level, the chosen
 * emotion index and intensity, running statistics of motion and growth, and the previous size
 * change. updateEmotionLevels advances all of it by one frame from EmotionInputs and a seed. The
 * expected values fit a frame that decays each level by 0.02 and applies rules that raise or lower
 * levels. It then chooses the highest level above 0.5, with ties to the lower index, giving
 * intensity twice its excess (1.10 gives 1.2) and index 9 when none qualifies. Last, it caps
 * levels and lets saturation damp them all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "emotion.h"
#include "random.h"

namespace {

class EmotionModelTest : public ::testing::Test {
protected:
    // The model's state is global, so each test starts from reset; the fixture itself is built
    // anew for every test, which also restores the seed.
    void SetUp() override { resetEmotionModel(); }

    // Nothing tracked before, the chosen candidate at the origin, two large
    // slots (so the small-region rule stays quiet) and the station's bound.
    static EmotionInputs quietInputs()
    {
        return EmotionInputs{0.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f, 500.0f, 300.0f, 100};
    }

    std::int32_t seed = initialRandomSeed;
};

TEST(RunningStatTest, UpdateUsesTheNewMeanAndTheFloatRate)
{
    RunningStat stat;
    // The rate is the float 0.001 widened to double, not the exact double 0.001.
    EXPECT_EQ(stat.rate, static_cast<double>(0.001f));
    stat.update(10.0);
    const double rate = static_cast<double>(0.001f);
    const double mean = rate * 10.0;
    // The deviation uses the mean already moved by this sample and is rounded to float before it
    // is squared into the variance.
    const float deviation = static_cast<float>(10.0 - mean);
    EXPECT_DOUBLE_EQ(stat.mean, mean);
    EXPECT_DOUBLE_EQ(stat.variance, rate * static_cast<double>(deviation) * deviation);
    stat.update(10.0);
    EXPECT_GT(stat.mean, mean);
}

TEST_F(EmotionModelTest, NothingInViewRaisesLevelTwoUntilItSaturates)
{
    EmotionInputs in = quietInputs();
    in.slot0Size = 0.0f;
    in.slot1Size = 0.0f;
    // With both slots at size 0, level 2 gains 0.1 and loses the 0.02 decay each frame: 0.1, 0.18,
    // ..., 0.42 by frame 5.
    for (int frame = 1; frame <= 5; ++frame) {
        updateEmotionLevels(in, seed);
        EXPECT_NEAR(emotionLevel[2], 0.1 + 0.08 * (frame - 1), 1e-5) << "frame " << frame;
        EXPECT_EQ(emotionIndex, 9) << "frame " << frame;
        EXPECT_EQ(emotionIntensity, 0.0f);
    }
    updateEmotionLevels(in, seed);  // level 2 at 0.5: on the threshold
    updateEmotionLevels(in, seed);
    // Frame 7 takes level 2 from 0.5 to 0.58, past the threshold, so index 2 is chosen with
    // intensity 2 x 0.08 = 0.16.
    EXPECT_NEAR(emotionLevel[2], 0.58, 1e-5);
    EXPECT_EQ(emotionIndex, 2);
    EXPECT_NEAR(emotionIntensity, 0.16, 1e-5);

    for (int frame = 8; frame <= 12; ++frame)
        updateEmotionLevels(in, seed);
    EXPECT_NEAR(emotionLevel[2], 0.98, 1e-5);
    EXPECT_NEAR(saturationLevel, -0.05, 1e-6);  // raised to 0 only by the next decay
    updateEmotionLevels(in, seed);     // 1.06 at the choice, then cut to 1
    EXPECT_EQ(emotionIndex, 2);
    EXPECT_NEAR(emotionIntensity, 1.12, 1e-5);
    EXPECT_EQ(emotionLevel[2], 1.0f);
    EXPECT_NEAR(saturationLevel, 0.05, 1e-6);

    // From now on each frame tops out again and feeds the saturation, which
    // finally damps every level.
    bool damped = false;
    // The loop runs long enough for saturation to climb to its cap of 1 and pull level 2 below 1.
    for (int frame = 14; frame <= 60; ++frame) {
        updateEmotionLevels(in, seed);
        ASSERT_LE(emotionLevel[2], 1.0f);
        ASSERT_LE(saturationLevel, 1.0f);
        if (saturationLevel == 1.0f && emotionLevel[2] < 1.0f)
            damped = true;
    }
    EXPECT_TRUE(damped);
    EXPECT_EQ(emotionIndex, 2);
}

TEST_F(EmotionModelTest, ChoiceAndCaps)
{
    struct Case {
        const char* what;
        float levels[4];  // before the frame's decay
        float saturation;
        std::int32_t index;
        float intensity;
        float after[4];
        float saturationAfter;
    };
    // Cases fit the decay of 0.02: 0.51 ends at 0.49 and is not chosen. 0.93 gives intensity 0.86
    // and is then cut to level 1's cap of 0.9. Three equal levels of 0.70 give index 0 with
    // intensity 0.4.
    const Case cases[] = {
        {"all at or below one half", {0.51f, 0.3f, 0.2f, 0.0f}, 0.0f, 9, 0.0f,
         {0.49f, 0.28f, 0.18f, 0.0f}, 0.0f},
        {"level 0 at 1.1 gives 1.2, then is cut", {1.12f, 0.0f, 0.0f, 0.0f}, 0.0f, 0, 1.2f,
         {1.0f, 0.0f, 0.0f, 0.0f}, 0.1f},
        {"level 1 never stays above 0.9", {0.0f, 0.95f, 0.0f, 0.0f}, 0.0f, 1, 0.86f,
         {0.0f, 0.9f, 0.0f, 0.0f}, 0.1f},
        {"ties go to the lower index", {0.72f, 0.72f, 0.72f, 0.0f}, 0.0f, 0, 0.4f,
         {0.7f, 0.7f, 0.7f, 0.0f}, 0.0f},
        {"saturation over 1 damps all four", {1.12f, 0.5f, 0.5f, 0.0f}, 1.0f, 0, 1.2f,
         {0.95f, 0.43f, 0.43f, -0.05f}, 1.0f},
    };
    for (const Case& c : cases) {
        resetEmotionModel();
        for (int i = 0; i < 4; ++i)
            emotionLevel[i] = c.levels[i];
        saturationLevel = c.saturation;
        updateEmotionLevels(quietInputs(), seed);
        EXPECT_EQ(emotionIndex, c.index) << c.what;
        EXPECT_NEAR(emotionIntensity, c.intensity, 1e-5) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(emotionLevel[i], c.after[i], 1e-5) << c.what << ", level " << i;
        EXPECT_NEAR(saturationLevel, c.saturationAfter, 1e-5) << c.what;
    }
}

TEST_F(EmotionModelTest, MotionOfALargeTrackedCandidateRaisesLevelZero)
{
    EmotionInputs in = quietInputs();
    // A tracked size of 200 is above the bound of 100, and the chosen candidate moved 3 pixels.
    // Level 0 rises by 0.1, and level 2 drops by 0.1 in the same frame.
    in.trackSize = 200;
    in.chosenX = 3.0f;
    in.chosenSize = 200.0f;
    updateEmotionLevels(in, seed);
    EXPECT_NEAR(emotionLevel[0], 0.1, 1e-6);
    EXPECT_NEAR(emotionLevel[2], -0.1, 1e-6);  // raised to 0 only by the next decay

    // A tracked candidate of exactly the bound is not large.
    resetEmotionModel();
    in.trackSize = 100;
    in.chosenSize = 100.0f;
    updateEmotionLevels(in, seed);
    EXPECT_EQ(emotionLevel[0], 0.0f);
}

TEST_F(EmotionModelTest, SuddenGrowthWhileStillRaisesLevelThreeAndLeaksIntoLevelZero)
{
    // A motion mean of 5 makes this frame's zero motion count as still.
    motionStat.mean = 5.0;
    EmotionInputs in = quietInputs();
    in.trackSize = 200;
    // A tracked size of 200 against a chosen size of 100 is a size change of 100; averaged with
    // the previous change of 0, that is a growth of 50.
    in.chosenSize = 100.0f;  // growth (0 + 100) / 2 = 50 against a mean of 0.05
    std::int32_t expectedSeed = seed;
    // Level 3 rises by 0.3, and a random share of up to 0.01 moves into level 0; the same draw is
    // replayed here to know that share.
    const double transfer = uniformRandom(expectedSeed) * 0.01;
    updateEmotionLevels(in, seed);
    EXPECT_EQ(seed, expectedSeed);  // exactly one draw per update
    EXPECT_NEAR(emotionLevel[3], 0.3 - transfer, 1e-6);
    EXPECT_NEAR(emotionLevel[0], transfer, 1e-6);
    EXPECT_NEAR(saturationLevel, -0.05, 1e-6);
    EXPECT_NEAR(growthStat.mean, static_cast<double>(0.001f) * 50.0, 1e-12);
}

TEST_F(EmotionModelTest, TwoLargeRegionsAtRestRaiseLevelOne)
{
    struct Case {
        float slot1;
        float expected;
    };
    // With both statistics at mean 5 nothing moves or grows. Slot sizes of 500 and 300 then add
    // 0.03 to level 1, and a slot 1 of exactly the bound adds nothing.
    for (const Case c : {Case{300.0f, 0.03f}, Case{100.0f, 0.0f}}) {
        resetEmotionModel();
        motionStat.mean = 5.0;
        growthStat.mean = 5.0;
        EmotionInputs in = quietInputs();
        in.slot1Size = c.slot1;
        updateEmotionLevels(in, seed);
        EXPECT_NEAR(emotionLevel[1], c.expected, 1e-6) << "slot 1 size " << c.slot1;
    }
}

TEST_F(EmotionModelTest, SmallRegionRuleUsesAStrictBound)
{
    for (const float size : {99.0f, 100.0f}) {
        resetEmotionModel();
        EmotionInputs in = quietInputs();
        in.slot0Size = size;
        updateEmotionLevels(in, seed);
        // Only slot 0 below the bound raises level 2 by 0.1; size 100 leaves it at 0.
        EXPECT_NEAR(emotionLevel[2], size < 100.0f ? 0.1 : 0.0, 1e-6) << "slot 0 size " << size;
    }
}

TEST_F(EmotionModelTest, MotionAndGrowthOfExactlyOneAreNotSampled)
{
    EmotionInputs in = quietInputs();
    in.chosenX = 1.0f;       // motion 1
    in.trackSize = 101;
    in.chosenSize = 100.0f;  // size change 1
    previousSizeChange = 1.0f;  // growth (1 + 1) / 2 = 1
    // Motion of exactly 1 and growth of exactly 1 leave both statistics and the stored size change
    // untouched.
    updateEmotionLevels(in, seed);
    EXPECT_EQ(motionStat.mean, 0.0);
    EXPECT_EQ(growthStat.mean, 0.0);
    EXPECT_EQ(previousSizeChange, 1.0f);

    in.chosenX = 1.5f;
    // Motion 1.5, size change 101 - 98 = 3 and growth (1 + 3) / 2 = 2 all pass, so both means move
    // above 0.
    in.chosenSize = 98.0f;  // size change 3, growth 2
    updateEmotionLevels(in, seed);
    EXPECT_GT(motionStat.mean, 0.0);
    EXPECT_GT(growthStat.mean, 0.0);
}

}  // namespace
