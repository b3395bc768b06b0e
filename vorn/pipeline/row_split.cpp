/*
 * Keeps the split of rows into bands between frames. prepare recomputes equal bands only when the
 * row or part count changes, then each frame gives every band its own rows and puts each
 * boundary's shared rows in a packed [low, high) pair. take claims rows from either end of a pair
 * by compare-exchange, and settle moves every inner boundary to where its two parts met. The calls
 * go prepare, then run for each part, then settle once every part has finished.
 */
#include "row_split.h"

#include <algorithm>

namespace {

// Low goes in bits 0 to 31 and high in bits 32 to 63, e.g. pack(92, 108) = 92 | 108 << 32; going
// through uint32 keeps a negative low from spreading its sign into the high half.
std::uint64_t pack(int low, int high)
{
    return static_cast<std::uint32_t>(low) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32;
}
int lowOf(std::uint64_t rows) { return static_cast<int>(rows & 0xffffffffu); }
int highOf(std::uint64_t rows) { return static_cast<int>(rows >> 32); }

}  // namespace

void RowSplit::prepare(int rowCount, int parts)
{
    if (rowCount != rows || static_cast<int>(bounds.size()) != parts + 1) {
        rows = rowCount;
        bounds.resize(static_cast<std::size_t>(parts) + 1);
        for (int k = 0; k <= parts; ++k)
            bounds[static_cast<std::size_t>(k)] =
                static_cast<int>(static_cast<std::int64_t>(rows) * k / parts);
        owned.resize(static_cast<std::size_t>(parts));
        shared.reset(new Shared[static_cast<std::size_t>(parts)]);
    }
    // A band keeps the rows more than sharedRows from its boundaries (none
    // when it is narrower than that); the rest of it is shared with its
    // neighbours.
    for (int k = 0; k < parts; ++k) {
        const int first = begin(k), last = begin(k + 1), middle = first + (last - first) / 2;
        Own& own = owned[static_cast<std::size_t>(k)];
        // Band [100, 200) that is neither first nor last owns [108, 192); band [3, 6) gets begin
        // min(11, 4) = 4 and end max(-2, 4) = 4, so it owns nothing and all its rows are shared.
        own.begin = k == 0 ? first : std::min(first + sharedRows, middle);
        own.end = k == parts - 1 ? last : std::max(last - sharedRows, own.begin);
    }
    // Boundary k's shared rows are the gap between band k-1's owned end and band k's owned begin,
    // e.g. [192, 208).
    for (int k = 1; k < parts; ++k)
        shared[k].rows.store(pack(owned[static_cast<std::size_t>(k) - 1].end,
                                  owned[static_cast<std::size_t>(k)].begin),
                             std::memory_order_relaxed);
}

// A failed compare_exchange_weak reloads now with the current pair, so the loop retries on fresh
// ends. From [92, 108), lowest returns 92 and leaves [93, 108); highest returns 107 and leaves
// [92, 107); once low meets high both sides get -1.
int RowSplit::take(std::atomic<std::uint64_t>& untaken, bool lowest)
{
    std::uint64_t now = untaken.load(std::memory_order_relaxed);
    for (;;) {
        const int low = lowOf(now), high = highOf(now);
        if (low >= high)
            return -1;
        const std::uint64_t left = lowest ? pack(low + 1, high) : pack(low, high - 1);
        if (untaken.compare_exchange_weak(now, left, std::memory_order_relaxed))
            return lowest ? low : high - 1;
    }
}

// run keeps taking until -1, so each pair ends with low == high and low is the meeting row. The
// next prepare keeps these bounds when rows and parts are unchanged; bounds[0] and the last bound
// never move.
void RowSplit::settle()
{
    // The threads' joining orders their last takes before this.
    for (std::size_t k = 1; k < owned.size(); ++k)
        bounds[k] = lowOf(shared[k].rows.load(std::memory_order_relaxed));
}
