#include <cmath>

#include "regions.h"

namespace {
// Mean and mean absolute deviation, summed in double precision.
void spread(const hyperVector& v, double& mean, double& deviation)
{
    const int n = v.size;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += v.data[i];
    mean = sum / n;
    double absolute = 0.0;
    for (int i = 0; i < n; ++i)
        absolute += std::fabs(v.data[i] - mean);
    deviation = absolute / n;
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
            double meanX, meanY, deviationX, deviationY;
            spread(region.x, meanX, deviationX);
            spread(region.y, meanY, deviationY);
            TrackCandidate& c = table[slot];
            c.x = static_cast<float>(2.0 * meanX);
            c.y = static_cast<float>(2.0 * meanY);
            c.spreadX = static_cast<float>(6.0 * deviationX);
            c.spreadY = static_cast<float>(6.0 * deviationY);
            c.size = static_cast<float>(region.pixelCount());
        }
    }
    // Every region goes, picked or not.
    while (list.count != 0) {
        list.gotoFirst();
        list.remove();
    }
}
