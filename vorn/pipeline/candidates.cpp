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
    int slot = 0;
    while (list.count != 0) {
        list.gotoFirst();
        List<PixelRegion>::Node* best = list.cursor;
        for (int i = 0; i < list.count; ++i) {
            if (list.current().pixelCount() > best->value.pixelCount())
                best = list.cursor;
            list.advance();
        }
        const PixelRegion& region = best->value;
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
        list.cursor = best;
        list.remove();
        if (++slot == candidateCount) {
            while (list.count != 0) {
                list.gotoFirst();
                list.remove();
            }
            return;
        }
    }
}
