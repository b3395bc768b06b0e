// Regions cut from the foreground mask and the track candidates made from the
// largest of them.
#pragma once

#include "hypervector.h"
#include "list.h"

// The pixels of one region in grid units, in the order the fill visited them.
struct PixelRegion {
    hyperVector x;
    hyperVector y;

    explicit PixelRegion(int count = 0) : x(count), y(count) {}
    PixelRegion(int count, const float* xs, const float* ys) : x(count, xs), y(count, ys) {}
    int pixelCount() const { return x.size; }
};

// Centre and half box sizes in frame pixels, size in grid pixels.
struct TrackCandidate {
    float x, y;
    float spreadX, spreadY;
    float size;
};

constexpr int candidateCount = 5;

// Empties list into table, largest region first (ties: nearest the front),
// at most candidateCount; slots not written keep their values.
void extractCandidates(List<PixelRegion>& list, TrackCandidate* table);
