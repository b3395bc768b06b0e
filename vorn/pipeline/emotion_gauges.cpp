/*
 * Draws five vertical gauges, 10 pixels apart leftward from the right edge, one per emotion level
 * and one for saturation.
 */
#include "emotion.h"
#include "rgb_image.h"

namespace {

void drawGauge(ZNTrgbImage& frame, float level, int column)
{
    // Level 0.3 gives split 40: red over rows 10–40, blue 40–110.
    const int split = static_cast<int>(level * 100.0f + 10.0f);
    frame.drawLine(column, 10, column, split, 255, 0, 0);
    frame.drawLine(column, split, column, 110, 0, 0, 255);
}

}  // namespace

void drawEmotionGauges(ZNTrgbImage& frame)
{
    const int w = frame.width;
    drawGauge(frame, emotionLevel[0], w - 10);
    drawGauge(frame, emotionLevel[2], w - 20);
    drawGauge(frame, emotionLevel[1], w - 30);
    drawGauge(frame, emotionLevel[3], w - 40);
    drawGauge(frame, saturationLevel, w - 50);
}
