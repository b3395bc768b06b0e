// Segmentation of one frame: every cell of the half-resolution grid asks its
// pixel model about the colour under it, and the answers fill the foreground
// mask. The program's static storage (mask, models, region list, candidate
// table) lives here too.
#pragma once

#include "binary_image.h"
#include "pixel_model.h"
#include "regions.h"
#include "rgb_image.h"

// The static buffers fix the largest processing grid, 400 x 350 cells, so the
// largest frame processed is 800 x 700.
constexpr int maxGridWidth = 400;
constexpr int maxGridHeight = 350;
constexpr int pixelModelCount = maxGridWidth * maxGridHeight;
constexpr int maxRegionPixels = 20000;
constexpr int regionSeedStep = 2;
// Classifications below this are foreground (0.5 known non-background colour,
// 0.0 new colour); background (1.0) and shadow (0.8) are not.
constexpr float foregroundBelow = 0.6f;

// Cell (x, y) owns model x * maxGridHeight + y (column-major).
inline int modelIndex(int x, int y) { return x * maxGridHeight + y; }

extern BinaryImage foregroundMask;            // 400 x 350, offsets (0, 0)
extern pixelModelGS pixelModels[pixelModelCount];
extern List<PixelRegion> regionList;          // empty between frames
extern TrackCandidate trackCandidates[candidateCount];

// The model parameters every rebuild uses.
struct PixelModelParameters {
    float componentCount = 5.0f;  // truncated to an integer when used
    float matchThreshold = 3.0f;
    float learningRateFloor = 0.001f;
    float backgroundPortion = 0.8f;
    float initialSigma = 2.0f;
    float shadowThreshold = 0.7f;
};

// Gives every static model a fresh state.
void rebuildPixelModels(const PixelModelParameters& parameters = PixelModelParameters());

// Classifies grid cell (x, y) = frame pixel (2x, 2y) for x < width / 2 and
// y < (height / rowStep) / 2 - 1, learning too when learnNow, into the mask
// (1 where the answer is below 0.6). With drawBinary the classification map
// goes to the frame right of the grid and the mask over its left part.
// Frames whose grid exceeds 400 x 350 are refused: nothing is touched.
void segmentFrame(ZNTrgbImage& frame, bool learnNow, bool drawBinary);

// Brings the static models up to date. While frames are segmented the
// static models' state lives in a working copy laid out for classifying and
// learning several cells side by side; the models themselves are written
// only here. Call this before reading the static models, and before changing
// them other than through rebuildPixelModels and segmentFrame (the next
// segmentFrame then reads them afresh).
void syncPixelModels();

// Empties the static region list into the static candidate table.
void extractCandidates();

// One frame as the tracker processes it, with the same results as
// segmentFrame, then foregroundMask.findRegions(maxRegionPixels, regionList,
// regionSeedStep) and extractCandidates(), but without building the regions
// when the list is empty.
void segmentAndFindCandidates(ZNTrgbImage& frame, bool learnNow, bool drawBinary);

// Threads that share the grid (1 = the calling thread only). The default is
// the machine's core count.
void setSegmentationThreads(int threads);
int segmentationThreads();

// How many cells the static models are worked on at a time: the widest this
// machine runs (16 with AVX-512, 8 with AVX2, else 4), or a narrower width
// for tests and comparisons. Every width gives the same results. Returns
// false, changing nothing, for a width this machine or build does not run.
bool setSegmentationLanes(int lanes);
int segmentationLanes();
