/*
 * Tests a per-pixel colour model that keeps up to K components, each with a mean colour, one
 * sigma, a weight and a ranking key, plus a rank order over them. classify() scores one sample and
 * stores the matched rank and the shadow flag. learn() then updates the model from that stored
 * result, so the two are always called in that order. Several tests write public fields directly
 * to build a state, then call addComponent, updateBackgroundCount or renormalise on their own.
 * Size errors on assignment are checked in a child process.
 */
#include <gtest/gtest.h>

#include <vector>

#include "exit_capture.h"
#include "pixel_model.h"

namespace {

// Three channels and five components. With these arguments a first learn gives sigma 2.0, the grey
// cases show a match needs a squared distance below 36 from such a mean, and the background-count
// cases show 0.8 is the background portion.
pixelModelGS stationModel() { return pixelModelGS(3, 5, 3.0f, 0.001f, 0.8f, 2.0f, 0.7f); }

float classifyColour(pixelModelGS& m, float r, float g, float b)
{
    const float x[3] = {r, g, b};
    return m.classify(x);
}

// learn() works on the result of the preceding classify, so every teaching step classifies first.
void teach(pixelModelGS& m, float r, float g, float b)
{
    classifyColour(m, r, g, b);
    m.learn();
}

TEST(PixelModel, FreshModelCallsEveryColourNew)
{
    pixelModelGS m = stationModel();
    // With no components nothing can match: the answer is 0 and the matched rank is -1.
    EXPECT_EQ(classifyColour(m, 0, 0, 0), 0.0f);
    EXPECT_EQ(classifyColour(m, 100, 100, 100), 0.0f);
    EXPECT_EQ(m.matchedRank, -1);
    EXPECT_EQ(m.lastWasShadow, 0);
}

TEST(PixelModel, OneLearnMakesTheColourBackground)
{
    pixelModelGS m = stationModel();
    teach(m, 100, 100, 100);
    EXPECT_EQ(m.activeCount, 1);
    EXPECT_EQ(m.backgroundCount, 1);
    EXPECT_EQ(m.order[0], 0);
    EXPECT_EQ(m.mean[0], 100.0f);
    EXPECT_EQ(m.mean[1], 100.0f);
    EXPECT_EQ(m.mean[2], 100.0f);
    EXPECT_EQ(m.sigma[0], 2.0f);
    EXPECT_EQ(m.weight[0], 1.0f);
    // The key is weight over sigma, 1.0 / 2.0 = 0.5.
    EXPECT_EQ(m.key[0], 0.5f);
    EXPECT_EQ(m.learnCount, 1);
    // During learning the rate is 1 / learnCount, so the first learn has rate 1 and copies the
    // sample into the mean.
    EXPECT_EQ(m.learningRate, 1.0f);
    EXPECT_EQ(classifyColour(m, 100, 100, 100), 1.0f);
    EXPECT_EQ(m.matchedRank, 0);
}

struct SampleCase {
    const char* name;
    float r, g, b;
    float expected;
};

class PixelModelAgainstGrey : public ::testing::TestWithParam<SampleCase> {};

// One background component: mean (100, 100, 100), sigma 2.0.
TEST_P(PixelModelAgainstGrey, Classifies)
{
    const SampleCase c = GetParam();
    pixelModelGS m = stationModel();
    teach(m, 100, 100, 100);
    EXPECT_EQ(classifyColour(m, c.r, c.g, c.b), c.expected);
    // The shadow flag is set exactly when classify answers 0.8.
    EXPECT_EQ(m.lastWasShadow, c.expected == 0.8f ? 1 : 0);
}

// Squared distances are from (100, 100, 100), e.g. 5² = 25. The ratio is the sample's projection
// onto the mean over the mean's length: (79·100 + 81·100 + 80·100) / 30000 = 0.8. e² is the
// squared distance from the mean scaled by that ratio, (80, 80, 80), giving 1 + 1 + 0 = 2.
INSTANTIATE_TEST_SUITE_P(
    Samples, PixelModelAgainstGrey,
    ::testing::Values(
        SampleCase{"same", 100, 100, 100, 1.0f},
        SampleCase{"insideSphere", 105, 100, 100, 1.0f},       // 25 < 36
        SampleCase{"onSphere", 106, 100, 100, 0.0f},           // 36 is not below 36
        SampleCase{"brighterRed", 110, 100, 100, 0.0f},        // ratio above 1
        SampleCase{"shadow", 80, 80, 80, 0.8f},                // ratio 0.8
        SampleCase{"shadowSlightlyOffAxis", 79, 81, 80, 0.8f}, // e² = 2
        SampleCase{"darkButTinted", 70, 90, 80, 0.0f},         // e² = 200
        SampleCase{"tooDark", 60, 60, 60, 0.0f},               // ratio 0.6
        SampleCase{"ratioBelowThreshold", 69, 69, 69, 0.0f},   // ratio 0.69
        SampleCase{"black", 0, 0, 0, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelModel, ABlackBackgroundNeverMarksAShadow)
{
    pixelModelGS m = stationModel();
    teach(m, 0, 0, 0);
    // With a zero mean the darker sample (10, 10, 10) is simply new: squared distance 300 is above
    // 36 and no shadow is flagged.
    EXPECT_EQ(classifyColour(m, 0, 0, 0), 1.0f);
    EXPECT_EQ(classifyColour(m, 10, 10, 10), 0.0f);
    EXPECT_EQ(m.isShadow(), 0);
}

TEST(PixelModel, AKnownNonBackgroundColourIsHalfAndCanBeAShadow)
{
    pixelModelGS m = stationModel();
    // Grey is background (weight 1 - 1/2 … after two learns); red enters as a
    // second component of weight 1/2 … below the background portion.
    teach(m, 100, 100, 100);
    // Four grey learns are needed: after red arrives the rate is 1/5, so grey keeps 1 × (1 − 0.2)
    // = 0.8 and reaches the portion alone. With three, grey would hold 0.75 and both components
    // would be background.
    teach(m, 100, 100, 100);
    teach(m, 100, 100, 100);
    teach(m, 100, 100, 100);
    teach(m, 200, 20, 20);
    ASSERT_EQ(m.activeCount, 2);
    ASSERT_EQ(m.backgroundCount, 1);
    EXPECT_EQ(classifyColour(m, 200, 20, 20), 0.5f);
    EXPECT_EQ(m.matchedRank, 1);
    // A non-background component matched and the sample is a darker grey.
    m.sigma[m.order[1]] = 200.0f;
    EXPECT_EQ(classifyColour(m, 80, 80, 80), 0.8f);
    EXPECT_EQ(m.matchedRank, 1);
}

TEST(PixelModel, TiesInTheMatchTestGoToTheBetterRank)
{
    pixelModelGS m = stationModel();
    teach(m, 100, 100, 100);
    // 150 against 100 gives squared distance 2500, above 36, so this makes a second component.
    teach(m, 150, 100, 100);
    ASSERT_EQ(m.activeCount, 2);
    // Widen both so that a sample half way is inside both spheres, at the
    // same distance from each.
    m.sigma[0] = m.sigma[1] = 100.0f;
    // (125, 100, 100) is at squared distance 625 from both means; the tie goes to rank 0.
    classifyColour(m, 125, 100, 100);
    EXPECT_EQ(m.matchedRank, 0);
}

struct RankCase {
    const char* name;
    float newRate;
    float maxSigma;
    int expectedFirst;
};

class PixelModelRanking : public ::testing::TestWithParam<RankCase> {};

// One component of key 1.0 (decayed to 0.5 by a rate of 0.5); the new
// component's key is rate / maxSigma. It moves up only on a strictly larger key.
TEST_P(PixelModelRanking, NewComponentMovesUpOnlyOnAStrictlyLargerKey)
{
    const RankCase c = GetParam();
    pixelModelGS m = stationModel();
    teach(m, 100, 100, 100);
    m.learningPhase = 0;
    m.weight[0] = 2.0f;
    m.key[0] = 1.0f;
    m.learningRate = c.newRate;
    m.maxSigma = c.maxSigma;
    classifyColour(m, 10, 200, 10);
    // The existing key decays from 1.0 to 0.5. New keys are 0.5 / 1.0 = 0.5 (equal, no move), 0.5
    // / 0.9 ≈ 0.556 (moves up) and 0.5 / 1.1 ≈ 0.455 (stays).
    m.addComponent();
    ASSERT_EQ(m.activeCount, 2);
    EXPECT_EQ(m.order[0], c.expectedFirst);
}

INSTANTIATE_TEST_SUITE_P(Keys, PixelModelRanking,
                         ::testing::Values(RankCase{"equalKeysKeepOrder", 0.5f, 1.0f, 0},
                                           RankCase{"largerKeyMovesUp", 0.5f, 0.9f, 1},
                                           RankCase{"smallerKeyStays", 0.5f, 1.1f, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PixelModel, TheSixthColourReplacesTheLowestRankedComponent)
{
    pixelModelGS m = stationModel();
    const float colours[6][3] = {{10, 10, 10},   {60, 60, 60},   {110, 110, 110},
                                 {160, 160, 160}, {210, 210, 210}, {250, 20, 20}};
    // Neighbouring colours differ by 50 in every channel, squared distance 7500. Each makes its
    // own component, filling all five.
    for (int i = 0; i < 5; ++i)
        teach(m, colours[i][0], colours[i][1], colours[i][2]);
    ASSERT_EQ(m.activeCount, 5);
    ASSERT_EQ(m.learnCount, 5);
    const int lowest = m.order[4];
    const float oldWeight = m.weight[lowest];
    std::vector<float> weights(m.weight, m.weight + 5), keys(m.key, m.key + 5);
    float largestOther = 0.0f;
    for (int r = 0; r < 4; ++r)
        largestOther = std::max(largestOther, m.sigma[m.order[r]]);
    // Read before the sixth colour, because the replacement resets this count to 1.
    const unsigned lowestMatches = m.matchCount[lowest];

    teach(m, colours[5][0], colours[5][1], colours[5][2]);

    EXPECT_EQ(m.activeCount, 5);
    // The learn count gives back the replaced component's matches.
    EXPECT_EQ(m.learnCount, 6 - static_cast<int>(lowestMatches));
    const float rate = 1.0f / static_cast<float>(m.learnCount);
    EXPECT_EQ(m.learningRate, rate);
    EXPECT_EQ(m.matchCount[lowest], 1u);
    EXPECT_EQ(m.mean[lowest * 3 + 0], 250.0f);
    EXPECT_EQ(m.mean[lowest * 3 + 1], 20.0f);
    EXPECT_EQ(m.weight[lowest], rate);
    // The replacing component takes the largest sigma of the four other ranks.
    EXPECT_EQ(m.sigma[lowest], largestOther);
    // The other weights held 1 − oldWeight and must now share 1 − rate so the total stays 1. Their
    // keys scale by the same factor.
    const float rescale = (1.0f - rate) / (1.0f - oldWeight);
    float sum = 0.0f;
    for (int k = 0; k < 5; ++k) {
        sum += m.weight[k];
        if (k == lowest)
            continue;
        EXPECT_EQ(m.weight[k], weights[k] * rescale) << k;
        EXPECT_EQ(m.key[k], keys[k] * rescale) << k;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
}

TEST(PixelModel, TheThousandthLearnEndsTheLearningPhase)
{
    pixelModelGS m = stationModel();
    for (int i = 0; i < 999; ++i)
        teach(m, 100, 100, 100 + (i % 3));  // mean and sigma follow the samples
    EXPECT_EQ(m.learningPhase, 1);
    EXPECT_EQ(m.learnCount, 999);
    teach(m, 100, 100, 101);
    EXPECT_EQ(m.learningPhase, 0);
    EXPECT_EQ(m.learnCount, 1000);
    // At 1000 learns the rate 1/1000 meets the 0.001 floor and the learning phase ends.
    EXPECT_EQ(m.learningRate, 0.001f);
    const float meanBlue = m.mean[2], sigma = m.sigma[0];
    const float weight = m.weight[0];
    teach(m, 100, 100, 102);
    ASSERT_EQ(m.matchedRank, 0);
    EXPECT_EQ(m.learnCount, 1000);
    // After the learning phase a match moves only the weight: the mean, the sigma and learnCount
    // stay as they were.
    EXPECT_EQ(m.mean[2], meanBlue);
    EXPECT_EQ(m.sigma[0], sigma);
    EXPECT_EQ(m.weight[0], (1.0f - 0.001f) * weight + 0.001f);
}

TEST(PixelModel, MeanAndSigmaFollowARunningAverageDuringLearning)
{
    pixelModelGS m = stationModel();
    teach(m, 100, 100, 100);
    teach(m, 104, 100, 100);  // inside 3 sigma: matches, count 2, rho 1/2
    // With rho 1/2 the mean is (100 + 104) / 2.
    EXPECT_EQ(m.mean[0], 102.0f);
    // s = 2² = 4; sigma = sqrt(0.5 · 4 + 0.5 · 4) = 2.
    EXPECT_EQ(m.sigma[0], 2.0f);
    EXPECT_EQ(m.matchCount[0], 2u);
}

struct BackgroundCase {
    const char* name;
    float portion;
    std::vector<float> weights;  // in rank order
    int expected;
};

class PixelModelBackgroundCount : public ::testing::TestWithParam<BackgroundCase> {};

// Ranks are counted from the top, adding weights until the sum reaches the portion, or up to
// activeCount. {0.5, 0.3, 0.2} reaches 0.8 at rank 2. {0.5, 0.2, 0.3} has 0.7 after two ranks, so
// it needs three. Portion 0 is met before any rank is counted.
TEST_P(PixelModelBackgroundCount, CountsTopRanksUntilTheirWeightReachesThePortion)
{
    const BackgroundCase c = GetParam();
    pixelModelGS m(3, 5, 3.0f, 0.001f, c.portion, 2.0f, 0.7f);
    m.activeCount = static_cast<int>(c.weights.size());
    for (int r = 0; r < m.activeCount; ++r)
        m.weight[m.order[r]] = c.weights[r];
    m.updateBackgroundCount();
    EXPECT_EQ(m.backgroundCount, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Weights, PixelModelBackgroundCount,
    ::testing::Values(BackgroundCase{"oneFull", 0.8f, {1.0f}, 1},
                      BackgroundCase{"twoNeeded", 0.8f, {0.5f, 0.3f, 0.2f}, 2},
                      BackgroundCase{"threeNeeded", 0.8f, {0.5f, 0.2f, 0.3f}, 3},
                      BackgroundCase{"neverReachedStopsAtCount", 0.8f, {0.1f, 0.1f}, 2},
                      BackgroundCase{"zeroPortion", 0.0f, {1.0f}, 0},
                      BackgroundCase{"empty", 0.8f, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelModel, RenormaliseDropsEmptyComponentsAndResorts)
{
    pixelModelGS m = stationModel();
    m.activeCount = 3;
    // Ranks hold components 0, 1, 2; component 2 has no weight left.
    const float w[3] = {0.2f, 0.6f, 0.0f}, s[3] = {2.0f, 2.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        m.weight[k] = w[k];
        m.sigma[k] = s[k];
    }
    m.sigma[2] = 3.0f;
    m.sigma[0] = 0.0f;  // raised to the smallest sigma
    // The weights sum to 0.8, giving 0.2 / 0.8 = 0.25 and 0.6 / 0.8 = 0.75. The empty component is
    // dropped and its key cleared. maxSigma 2 ignores its 3.0. Both remaining ranks are
    // background, since 0.25 alone is below 0.8.
    m.renormalise();
    EXPECT_EQ(m.activeCount, 2);
    EXPECT_EQ(m.weight[2], 0.0f);
    EXPECT_EQ(m.key[2], 0.0f);
    const float sum = 0.2f + 0.6f + 0.0f;
    EXPECT_EQ(m.weight[0], 0.2f / sum);
    EXPECT_EQ(m.weight[1], 0.6f / sum);
    EXPECT_EQ(m.maxSigma, 2.0f);
    EXPECT_EQ(m.sigma[0], 1e-15f);
    // Component 0's key (0.25 / 0) is infinite: it ranks first.
    EXPECT_EQ(m.order[0], 0);
    EXPECT_EQ(m.order[1], 1);
    EXPECT_EQ(m.backgroundCount, 2);
}

TEST(PixelModel, LearningAfterARenormalisationUpdatesTheComponentThatMatched)
{
    pixelModelGS m = stationModel();
    teach(m, 100, 100, 100);
    teach(m, 200, 200, 200);
    ASSERT_EQ(m.activeCount, 2);
    m.learningPhase = 0;
    m.learningRate = 0.001f;
    // Stale keys rank grey first although white has the larger weight / sigma;
    // the renormalisation on this learn call re-sorts them.
    m.weight[0] = 0.3f;
    m.weight[1] = 0.7f;
    m.key[0] = 0.9f;
    m.key[1] = 0.1f;
    m.order[0] = 0;
    m.order[1] = 1;
    // A high counter makes this learn renormalise, which the reset to 0 confirms.
    m.maintenanceCounter = 99999;
    classifyColour(m, 100, 100, 100);
    ASSERT_EQ(m.matchedRank, 0);
    m.learn();
    EXPECT_EQ(m.maintenanceCounter, 0);
    EXPECT_EQ(m.order[0], 1);
    // The update lands on component 0, the one matched at rank 0 before the re-sort moved white to
    // rank 0. The weights already sum to 1, so renormalising leaves them unchanged.
    EXPECT_EQ(m.weight[0], (1.0f - 0.001f) * 0.3f + 0.001f);  // grey was matched
    EXPECT_EQ(m.weight[1], 0.7f * (1.0f - 0.001f));
}

TEST(PixelModel, AssignmentCopiesEveryCounterAndArray)
{
    pixelModelGS learned = stationModel();
    for (int i = 0; i < 12; ++i)
        teach(learned, 30.0f * (i % 4), 100, 100);
    pixelModelGS copy = stationModel();
    copy = learned;
    EXPECT_EQ(copy.activeCount, learned.activeCount);
    EXPECT_EQ(copy.backgroundCount, learned.backgroundCount);
    EXPECT_EQ(copy.learnCount, learned.learnCount);
    EXPECT_EQ(copy.learningRate, learned.learningRate);
    EXPECT_EQ(copy.maxSigma, learned.maxSigma);
    EXPECT_NE(copy.weight, learned.weight);  // own storage
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(copy.order[k], learned.order[k]);
        EXPECT_EQ(copy.weight[k], learned.weight[k]);
        EXPECT_EQ(copy.sigma[k], learned.sigma[k]);
        EXPECT_EQ(copy.key[k], learned.key[k]);
        EXPECT_EQ(copy.matchCount[k], learned.matchCount[k]);
    }
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(copy.mean[i], learned.mean[i]);
    // A model without storage takes the source's sizes.
    pixelModelGS empty(0, 0, 3.0f, 0.001f, 0.8f, 2.0f, 0.7f);
    empty = learned;
    EXPECT_EQ(empty.D, 3);
    EXPECT_EQ(empty.K, 5);
    EXPECT_EQ(empty.weight[learned.order[0]], learned.weight[learned.order[0]]);
    copy = copy;  // self-assignment changes nothing
    EXPECT_EQ(copy.activeCount, learned.activeCount);
}

TEST(PixelModelDeathTest, AssigningAModelOfAnotherSizeEndsTheProgram)
{
    for (int k : {4, 6}) {
        // Runs in a child process so that the exit with status 1 is captured without ending the
        // test binary.
        const ExitCapture r = runInChild([k] {
            pixelModelGS target = stationModel();
            const pixelModelGS source(3, k, 3.0f, 0.001f, 0.8f, 2.0f, 0.7f);
            target = source;
        });
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "pixelModelGS::operator= Size mismatch!\n");
    }
}

}  // namespace

namespace {

// Models larger than the station's keep their arrays on the heap and take the
// general path through classify; until the sixth colour both must agree bit
// for bit with the station-sized model.
TEST(PixelModel, LargerModelsLearnLikeStationSizedOnes)
{
    pixelModelGS station = stationModel();
    pixelModelGS larger(3, 7, 3.0f, 0.001f, 0.8f, 2.0f, 0.7f);
    // With K 7 the arrays lie outside inlineStore; with K 5 they start at it.
    EXPECT_NE(static_cast<void*>(larger.order), static_cast<void*>(larger.inlineStore));
    EXPECT_EQ(static_cast<void*>(station.order), static_cast<void*>(station.inlineStore));
    const float colours[8][3] = {{10, 10, 10}, {12, 11, 10}, {60, 60, 60},  {100, 30, 30},
                                 {11, 10, 10}, {58, 61, 60}, {160, 160, 160}, {200, 10, 90}};
    for (int round = 0; round < 30; ++round) {
        // (round × 3) % 5 cycles through 0, 3, 1, 4, 2, so only the first five colours occur.
        // (10,10,10), (12,11,10) and (11,10,10) are within squared distance 5 of each other and
        // can share a component.
        const float* c = colours[(round * 3) % 5];
        const float a = classifyColour(station, c[0], c[1], c[2]);
        const float b = classifyColour(larger, c[0], c[1], c[2]);
        ASSERT_EQ(a, b) << round;
        ASSERT_EQ(station.matchedRank, larger.matchedRank) << round;
        station.learn();
        larger.learn();
        ASSERT_EQ(station.activeCount, larger.activeCount) << round;
        for (int r = 0; r < station.activeCount; ++r) {
            const int k = station.order[r];
            ASSERT_EQ(k, larger.order[r]) << round;
            ASSERT_EQ(station.weight[k], larger.weight[k]) << round;
            ASSERT_EQ(station.sigma[k], larger.sigma[k]) << round;
            for (int j = 0; j < 3; ++j)
                ASSERT_EQ(station.mean[k * 3 + j], larger.mean[k * 3 + j]) << round;
        }
    }
    // Seven distinct colours fit the larger model.
    pixelModelGS seven(3, 7, 3.0f, 0.001f, 0.8f, 2.0f, 0.7f);
    for (int i = 0; i < 7; ++i)
        teach(seven, 30.0f * i, 200.0f - 25.0f * i, 100.0f);
    EXPECT_EQ(seven.activeCount, 7);
}

}  // namespace
