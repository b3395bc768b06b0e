// Which candidate the tracker follows this frame, and how each candidate is
// marked in the video.
#pragma once

#include <cstdint>

#include "regions.h"
#include "rgb_image.h"

// The slot nearest (trackX, trackY) among all five (stale and empty slots
// included; the lowest slot wins ties, and nothing farther than 9999.9 can
// win, in which case `previous` stays chosen). One time in ten, attention
// jumps instead to a slot picked at random with weight size², skipping
// slots of minRegionSize pixels or fewer. Draws one or two numbers from seed.
int chooseCandidate(const TrackCandidate* slots, float trackX, float trackY,
                    std::uint32_t minRegionSize, int previous, std::int32_t& seed);

// The marks of one candidate: a red cross (drawCross), a box in grey level
// `grey` (drawBoxes), and for the chosen one two blue diagonals whatever
// the flags say.
void drawCandidateMarks(ZNTrgbImage& frame, const TrackCandidate& c, int grey, bool chosen,
                        bool cross, bool boxes);
