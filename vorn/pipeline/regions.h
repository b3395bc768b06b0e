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

// The candidates of regions offered one by one in the order a scan finds
// them, without keeping the regions: the table extractCandidates makes of a
// list they were each put at the front of, in that order.
class CandidatePicker {
public:
    // A region's pixels in fill order (count >= 1).
    void offer(const float* x, const float* y, int count);
    // Offers, in order, the candidates of later, whose regions were all
    // found after those offered here.
    void offerLater(const CandidatePicker& later);
    // The picked candidates to table's first slots; the others keep theirs.
    void writeInto(TrackCandidate* table) const;

private:
    struct Pick {
        int size;
        long order;  // its place among the offers to this picker
        TrackCandidate candidate;
    };
    // Where a region of size pixels found after every pick goes, or
    // candidateCount when it is not among the largest.
    int placeFor(int size) const;
    void place(int at, const Pick& pick);

    Pick picks[candidateCount] = {};  // largest first; ties: found last first
    int count = 0;
    long offers = 0;
};
