// The station's small emotion model: four levels driven by the tracked
// person's motion and size changes and by how many large regions are in
// view, a saturation level that damps them, and the broadcast emotion with
// its intensity. One instance of this state lives for the whole run.
#pragma once

#include <cstdint>

#include "running_stat.h"

// Start values of the model; "Reinitialise" does not touch them.
extern float emotionLevel[4];
extern float saturationLevel;
extern std::int32_t emotionIndex;      // 0 ... 3, or 9 for none
extern float emotionIntensity;
extern float previousSizeChange;
extern RunningStat motionStat;
extern RunningStat growthStat;

// Puts every value above back to its start value.
void resetEmotionModel();

// What one update reads from the tracker: the tracked state left by the
// previous frame, this frame's chosen candidate and the sizes of the two
// largest slots.
struct EmotionInputs {
    float trackX;
    float trackY;
    std::int32_t trackSize;
    float chosenX;
    float chosenY;
    float chosenSize;
    float slot0Size;
    float slot1Size;
    std::uint32_t minRegionSize;
};

// Levels, statistics, choice and saturation of one frame (everything but the
// gauges). Draws one number from seed.
void updateEmotionLevels(const EmotionInputs& in, std::int32_t& seed);

struct ZNTrgbImage;

// The five gauges near the frame's right edge, rows 10 to 110: red up to
// 100 × the level, blue below, showing the levels before this frame's update.
void drawEmotionGauges(ZNTrgbImage& frame);
