/*
 * Runs the station's emotion model once per frame on shared global state that persists between
 * calls until resetEmotionModel restores the start values. Each update decays the levels, clamps
 * them at zero, teaches the motion and growth statistics, applies boosts from motion, growth and
 * the sizes of the two largest slots, and moves a random small amount from level 3 to level 0. It
 * then picks the strongest level above 0.5 as the broadcast emotion and caps levels, with caps and
 * the saturation cap feeding back.
 */
#include "emotion.h"

#include <cmath>

#include "random.h"

float emotionLevel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
float saturationLevel = 0.0f;
// 9 stands for no level above 0.5.
std::int32_t emotionIndex = 9;
float emotionIntensity = 0.0f;
float previousSizeChange = 0.0f;
RunningStat motionStat;
RunningStat growthStat;

void resetEmotionModel()
{
    for (float& level : emotionLevel)
        level = 0.0f;
    saturationLevel = 0.0f;
    emotionIndex = 9;
    emotionIntensity = 0.0f;
    previousSizeChange = 0.0f;
    motionStat = RunningStat();
    growthStat = RunningStat();
}

namespace {

// "Large" is a plain numeric comparison with the tracker's size bound.
bool isLarge(float size, std::uint32_t minRegionSize)
{
    return static_cast<double>(size) > static_cast<double>(minRegionSize);
}

void raiseToZero(float& level)
{
    if (level < 0.0f)
        level = 0.0f;
}

// Cuts a level at its cap; reaching the cap feeds the saturation.
void capLevel(float& level, float cap)
{
    if (level > cap) {
        level = cap;
        saturationLevel += 0.1;
    }
}

}  // namespace

void updateEmotionLevels(const EmotionInputs& in, std::int32_t& seed)
{
    const float dy = in.trackY - in.chosenY;
    const float dx = in.trackX - in.chosenX;
    const float motion = std::sqrt(dy * dy + dx * dx);

    const float sizeChange = static_cast<float>(in.trackSize) - in.chosenSize;
    // Averages this and the previous size change: previous 4 and now -2 give growth 1, too small
    // to teach growthStat.
    const float growth = std::fabs((previousSizeChange + sizeChange) * 0.5);
    previousSizeChange = sizeChange;

    // Decay comes before the clamp, so levels are never negative after it.
    emotionLevel[0] -= 0.02;
    emotionLevel[1] -= 0.02;
    emotionLevel[2] -= 0.02;
    emotionLevel[3] -= 0.01;
    for (float& level : emotionLevel)
        raiseToZero(level);
    raiseToZero(saturationLevel);

    // Only real movement and real size changes teach the statistics.
    if (motion > 1.0f)
        motionStat.update(motion);
    if (growth > 1.0f)
        growthStat.update(growth);

    if (static_cast<double>(in.trackSize) > static_cast<double>(in.minRegionSize)) {
        // With mean 10 and variance 25 the threshold is 9, so motion just under the mean still
        // counts as lively.
        if (motion > motionStat.mean - 0.2 * std::sqrt(motionStat.variance)) {
            emotionLevel[0] += 0.1;
            emotionLevel[2] -= 0.1;
        }
        if (motion < motionStat.mean && growth > 5.0 * growthStat.mean)
            emotionLevel[3] += 0.3;
    }

    // At most 0.01 moves per frame, and only if level 3 holds more than the drawn amount.
    const double transfer = uniformRandom(seed) * 0.01;
    if (emotionLevel[3] > transfer) {
        emotionLevel[3] -= transfer;
        emotionLevel[0] += transfer;
        saturationLevel -= 0.05;
    }

    if (isLarge(in.slot0Size, in.minRegionSize) && isLarge(in.slot1Size, in.minRegionSize) &&
        motion < motionStat.mean && growth < growthStat.mean) {
        emotionLevel[1] += 0.03;
        saturationLevel -= 0.05;
    }

    if (static_cast<double>(in.slot0Size) < static_cast<double>(in.minRegionSize)) {
        emotionLevel[2] += 0.1;
        saturationLevel -= 0.05;
    }

    // A level must exceed 0.5 to be chosen; a best of 0.8 gives intensity 0.6.
    float best = 0.5f;
    emotionIndex = 9;
    for (int i = 0; i < 4; ++i) {
        if (emotionLevel[i] > best) {
            best = emotionLevel[i];
            emotionIndex = i;
        }
    }
    emotionIntensity = static_cast<float>((best - 0.5) * 2.0);
    if (emotionIntensity < 0.0f)
        emotionIntensity = 0.0f;

    // The choice above has already seen any level over its cap, so the
    // broadcast intensity can exceed 1 for one frame.
    capLevel(emotionLevel[0], 1.0f);
    capLevel(emotionLevel[1], 0.9f);
    capLevel(emotionLevel[2], 1.0f);
    capLevel(emotionLevel[3], 1.0f);
    // Capped saturation lowers every level by 0.05, which may leave them negative until the next
    // frame's clamp.
    if (saturationLevel > 1.0f) {
        saturationLevel = 1.0f;
        for (float& level : emotionLevel)
            level -= 0.05;
    }
}
