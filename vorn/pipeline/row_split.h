// How the grid rows are split among the threads that segment a frame. Each
// thread keeps one band of neighbouring rows from frame to frame, so that
// the models it works on stay in its core's cache. The rows near each
// boundary are shared: once their own rows are done, the two threads beside
// a boundary take its shared rows one at a time, from either end, so they
// end together however the frame's cost falls (more foreground on one side,
// a thread that started late). The boundary then moves to where they met.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class RowSplit {
public:
    // Rows each side of a boundary that its two threads share.
    static constexpr int sharedRows = 8;

    // Keeps the bands unless rows or parts changed, then starts from equal
    // bands; either way sets up this frame's shared rows. Call before the
    // parts run.
    void prepare(int rows, int parts);
    // Rows [begin(k), begin(k + 1)) are band k (0 <= k <= parts).
    int begin(int part) const { return bounds[static_cast<std::size_t>(part)]; }

    // Part `part`'s share of the frame: work(begin, end) for its own rows,
    // then for each shared row it takes, one row per call. The parts of one
    // frame may run at once on different threads; each row goes to exactly
    // one call of one part.
    template <typename Work>
    void run(int part, Work work)
    {
        const Own& own = owned[static_cast<std::size_t>(part)];
        if (own.begin < own.end)
            work(own.begin, own.end);
        for (int row; (row = takeAbove(part)) >= 0;)
            work(row, row + 1);
        for (int row; (row = takeBelow(part)) >= 0;)
            work(row, row + 1);
    }

    // After every part has run: each boundary moves to where its two parts
    // met.
    void settle();

private:
    struct Own {
        int begin, end;
    };
    // The shared rows of one boundary not yet taken, [low, high), packed
    // low | high << 32 so both ends change in one atomic step. Each on its
    // own cache line: the threads beside one boundary should not slow those
    // beside another.
    struct alignas(64) Shared {
        std::atomic<std::uint64_t> rows{0};
    };

    // Takes the lowest (or the highest) untaken row of one boundary's
    // shared rows; -1 when none is left.
    static int take(std::atomic<std::uint64_t>& untaken, bool lowest);
    // The lowest untaken shared row above part's band, or -1.
    int takeAbove(int part)
    {
        return part + 1 < static_cast<int>(owned.size()) ? take(shared[part + 1].rows, true) : -1;
    }
    // The highest untaken shared row below part's band, or -1.
    int takeBelow(int part) { return part > 0 ? take(shared[part].rows, false) : -1; }

    std::vector<int> bounds;
    std::vector<Own> owned;
    std::unique_ptr<Shared[]> shared;  // shared[k]: around bounds[k], 0 < k < parts
    int rows = 0;
};
