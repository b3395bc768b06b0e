#include <cmath>

#include "regions.h"

namespace {
// Mean and mean absolute deviation of a region's x and of its y, summed in
// double precision. Each sum adds in pixel order; x and y share the loops,
// so their two chains of additions run side by side.
struct Spread {
    double meanX, meanY, deviationX, deviationY;
};
Spread spread(const float* x, int nx, const float* y, int ny)
{
    const int both = nx < ny ? nx : ny;  // the same for every region the fill makes
    double sumX = 0.0, sumY = 0.0;
    for (int i = 0; i < both; ++i) {
        sumX += x[i];
        sumY += y[i];
    }
    for (int i = both; i < nx; ++i)
        sumX += x[i];
    for (int i = both; i < ny; ++i)
        sumY += y[i];
    Spread s;
    s.meanX = sumX / nx;
    s.meanY = sumY / ny;
    double absoluteX = 0.0, absoluteY = 0.0;
    for (int i = 0; i < both; ++i) {
        absoluteX += std::fabs(x[i] - s.meanX);
        absoluteY += std::fabs(y[i] - s.meanY);
    }
    for (int i = both; i < nx; ++i)
        absoluteX += std::fabs(x[i] - s.meanX);
    for (int i = both; i < ny; ++i)
        absoluteY += std::fabs(y[i] - s.meanY);
    s.deviationX = absoluteX / nx;
    s.deviationY = absoluteY / ny;
    return s;
}

// A region's entry in the table: centre and half box in frame pixels (twice
// the grid's), size in grid pixels.
TrackCandidate candidateOf(const float* x, int nx, const float* y, int ny)
{
    const Spread s = spread(x, nx, y, ny);
    TrackCandidate c;
    c.x = static_cast<float>(2.0 * s.meanX);
    c.y = static_cast<float>(2.0 * s.meanY);
    c.spreadX = static_cast<float>(6.0 * s.deviationX);
    c.spreadY = static_cast<float>(6.0 * s.deviationY);
    c.size = static_cast<float>(nx);
    return c;
}
}  // namespace

void extractCandidates(List<PixelRegion>& list, TrackCandidate* table)
{
    // Taking the largest region again and again, the nearest the front among
    // equals, picks the regions in order of size, then of place in the list:
    // one walk keeps the first candidateCount of that order.
    using Node = List<PixelRegion>::Node;
    Node* picked[candidateCount];
    int count = 0;
    list.gotoFirst();
    for (int i = 0; i < list.count; ++i, list.advance()) {
        Node* node = list.cursor;
        const int pixels = node->value.pixelCount();
        int at = count;
        while (at > 0 && picked[at - 1]->value.pixelCount() < pixels)
            --at;
        if (at == candidateCount)
            continue;
        if (count < candidateCount)
            ++count;
        for (int j = count - 1; j > at; --j)
            picked[j] = picked[j - 1];
        picked[at] = node;
    }
    for (int slot = 0; slot < count; ++slot) {
        const PixelRegion& region = picked[slot]->value;
        if (region.pixelCount() > 0)
            table[slot] = candidateOf(region.x.data, region.x.size, region.y.data, region.y.size);
    }
    // Every region goes, picked or not.
    while (list.count != 0) {
        list.gotoFirst();
        list.remove();
    }
}

// A region found after every one offered so far is nearer the front of the
// list than all of them, so among equal sizes it goes first.
int CandidatePicker::placeFor(int size) const
{
    int at = count;
    while (at > 0 && picks[at - 1].size <= size)
        --at;
    return at;
}

void CandidatePicker::place(int at, const Pick& pick)
{
    if (count < candidateCount)
        ++count;
    for (int j = count - 1; j > at; --j)
        picks[j] = picks[j - 1];
    picks[at] = pick;
}

void CandidatePicker::offer(const float* x, const float* y, int count)
{
    const long order = offers++;
    const int at = placeFor(count);
    if (at < candidateCount)  // only then is its centre and spread worked out
        place(at, Pick{count, order, candidateOf(x, count, y, count)});
}

void CandidatePicker::offerLater(const CandidatePicker& later)
{
    // Any region later did not keep had candidateCount larger or equal ones
    // found after it, so it could not be picked here either; those it kept
    // go in the order they were found.
    const Pick* inOrder[candidateCount];
    for (int i = 0; i < later.count; ++i) {
        int at = i;
        for (; at > 0 && inOrder[at - 1]->order > later.picks[i].order; --at)
            inOrder[at] = inOrder[at - 1];
        inOrder[at] = &later.picks[i];
    }
    for (int i = 0; i < later.count; ++i) {
        const long order = offers++;
        const int at = placeFor(inOrder[i]->size);
        if (at < candidateCount)
            place(at, Pick{inOrder[i]->size, order, inOrder[i]->candidate});
    }
}

void CandidatePicker::writeInto(TrackCandidate* table) const
{
    for (int slot = 0; slot < count; ++slot)
        table[slot] = picks[slot].candidate;
}
