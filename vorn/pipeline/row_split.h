// How the grid rows are split among the threads that segment a frame. Each
// thread keeps one band of neighbouring rows from frame to frame, so that
// the models it works on stay in its core's cache. The bands follow the
// measured times, one row per frame at a boundary, so that the threads end
// together when one band costs more than another (more foreground, or a
// thread that also does other work).
#pragma once

#include <vector>

class RowSplit {
public:
    // Keeps the bands unless rows or parts changed; then starts from equal
    // bands.
    void prepare(int rows, int parts);
    // Rows [begin(k), begin(k + 1)) belong to part k (0 <= k <= parts).
    int begin(int part) const { return bounds[static_cast<std::size_t>(part)]; }
    // The last frame's time of each part: each boundary moves one row away
    // from the clearly slower side, never emptying a band.
    void balance(const std::vector<double>& seconds);

private:
    std::vector<int> bounds;
    int rows = 0;
};
