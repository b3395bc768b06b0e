#include <cmath>

#include "regions.h"

namespace {
// Mean and mean absolute deviation of a region's x and of its y, summed in
// double precision. Each sum adds in pixel order; x and y share the loops,
// so their two chains of additions run side by side.
struct Spread {
    double meanX, meanY, deviationX, deviationY;
};
Spread spread(const PixelRegion& region)
{
    const int nx = region.x.size, ny = region.y.size;
    const int both = nx < ny ? nx : ny;  // the same for every region the fill makes
    const float* x = region.x.data;
    const float* y = region.y.data;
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
        if (region.pixelCount() > 0) {
            const Spread s = spread(region);
            TrackCandidate& c = table[slot];
            c.x = static_cast<float>(2.0 * s.meanX);
            c.y = static_cast<float>(2.0 * s.meanY);
            c.spreadX = static_cast<float>(6.0 * s.deviationX);
            c.spreadY = static_cast<float>(6.0 * s.deviationY);
            c.size = static_cast<float>(region.pixelCount());
        }
    }
    // Every region goes, picked or not.
    while (list.count != 0) {
        list.gotoFirst();
        list.remove();
    }
}
