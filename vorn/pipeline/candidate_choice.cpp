/*
 * Chooses the candidate slot the tracker follows each frame and draws every candidate's marks on
 * the video frame. chooseCandidate first takes the slot nearest the tracked point, then with a
 * random draw may replace it by a size²-weighted pick. drawCandidateMarks paints only through
 * frame.drawLine, offsetting in float before truncating, so marks stay centred on the candidate's
 * float position.
 */
#include "candidate_choice.h"

#include <cmath>

#include "random.h"

namespace {

bool aboveBound(float size, std::uint32_t minRegionSize)
{
    // Both sides go to double, where every uint32 value is exact; as float, bounds above 2^24
    // could round.
    return static_cast<double>(size) > static_cast<double>(minRegionSize);
}

// Coordinates are truncated only after the offset is applied.
int at(float value) { return static_cast<int>(value); }

}  // namespace

int chooseCandidate(const TrackCandidate* slots, float trackX, float trackY,
                    std::uint32_t minRegionSize, int previous, std::int32_t& seed)
{
    int chosen = previous;
    // Slots farther than this can never win, and then the previous choice is returned unchanged.
    float nearest = 9999.9f;
    float sumOfSquares = 0.0f;
    for (int i = 0; i < candidateCount; ++i) {
        const float dy = slots[i].y - trackY;
        const float dx = slots[i].x - trackX;
        const float distance = std::sqrt(dy * dy + dx * dx);
        // Strict comparison keeps the lowest slot on ties.
        if (distance < nearest) {
            nearest = distance;
            chosen = i;
        }
        // The sum covers every slot, including small ones the wander below skips, so their share
        // of weight keeps the threshold from reaching later slots.
        sumOfSquares += slots[i].size * slots[i].size;
    }

    // Now and then attention wanders, most likely to the largest region.
    if (uniformRandom(seed) < 0.1) {
        // Example: sizes 3 and 4, others 0, sum 25; a draw of 0.5 gives threshold 12.5, running is
        // 9 then 25, so slot 1 is chosen if its size exceeds the bound.
        const double threshold = uniformRandom(seed) * sumOfSquares;
        float running = 0.0f;
        for (int i = 0; i < candidateCount; ++i) {
            running += slots[i].size * slots[i].size;
            // A slot reached but too small passes the jump to the next large slot; if none
            // remains, the nearest slot stays chosen.
            if (threshold < running && aboveBound(slots[i].size, minRegionSize)) {
                chosen = i;
                break;
            }
        }
    }
    return chosen;
}

void drawCandidateMarks(ZNTrgbImage& frame, const TrackCandidate& c, int grey, bool chosen,
                        bool cross, bool boxes)
{
    const float x = c.x, y = c.y, sx = c.spreadX, sy = c.spreadY;
    if (cross) {
        // With x = 10.5 the cross spans columns 2 to 18.
        frame.drawLine(at(x - 8), at(y), at(x + 8), at(y), 255, 0, 0);
        frame.drawLine(at(x), at(y - 8), at(x), at(y + 8), 255, 0, 0);
    }
    if (boxes) {
        frame.drawLine(at(x - sx), at(y - sy), at(x + sx), at(y - sy), grey, grey, grey);
        frame.drawLine(at(x - sx), at(y + sy), at(x + sx), at(y + sy), grey, grey, grey);
        frame.drawLine(at(x - sx), at(y - sy), at(x - sx), at(y + sy), grey, grey, grey);
        frame.drawLine(at(x + sx), at(y - sy), at(x + sx), at(y + sy), grey, grey, grey);
    }
    if (chosen) {
        frame.drawLine(at(x - sx), at(y - sy), at(x + sx), at(y + sy), 0, 0, 255);
        frame.drawLine(at(x - sx), at(y + sy), at(x + sx), at(y - sy), 0, 0, 255);
    }
}
