#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "row_split.h"

namespace {

std::vector<int> bandsOf(const RowSplit& split, int parts)
{
    std::vector<int> bounds;
    for (int k = 0; k <= parts; ++k)
        bounds.push_back(split.begin(k));
    return bounds;
}

// The calls one part makes, as (begin, end) pairs.
using Calls = std::vector<std::pair<int, int>>;

Calls runPart(RowSplit& split, int part)
{
    Calls calls;
    split.run(part, [&](int begin, int end) { calls.emplace_back(begin, end); });
    return calls;
}

TEST(RowSplit, StartsEvenAndStartsOverWhenRowsOrPartsChange)
{
    RowSplit split;
    split.prepare(239, 2);
    EXPECT_EQ(bandsOf(split, 2), (std::vector<int>{0, 119, 239}));
    runPart(split, 0);  // part 0 alone takes every shared row
    runPart(split, 1);
    split.settle();
    split.prepare(239, 2);  // unchanged: the settled bands stay
    EXPECT_EQ(bandsOf(split, 2), (std::vector<int>{0, 119 + RowSplit::sharedRows, 239}));
    split.prepare(100, 2);
    EXPECT_EQ(bandsOf(split, 2), (std::vector<int>{0, 50, 100}));
    split.prepare(100, 3);
    EXPECT_EQ(bandsOf(split, 3), (std::vector<int>{0, 33, 66, 100}));
}

// Single-row calls for rows from, from + step, ... up to (not including) to.
Calls singleRows(int from, int to, int step)
{
    Calls calls;
    for (int row = from; row != to; row += step)
        calls.emplace_back(row, row + 1);
    return calls;
}

Calls join(Calls a, const Calls& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Parts run one after another in the given order: each finds the shared rows
// its earlier neighbours left, so the calls and the settled bands are exact.
TEST(RowSplit, PartsTakeTheSharedRowsLeftAndTheBoundaryMovesWhereTheyMet)
{
    constexpr int s = RowSplit::sharedRows;
    struct Case {
        const char* name;
        int rows;
        std::vector<int> order;
        std::vector<Calls> calls;  // by part
        std::vector<int> settled;
    };
    const Case cases[] = {
        // Bands [0, 50) and [50, 100); rows [50 - s, 50 + s) are shared.
        {"lower part first", 100, {0, 1},
         {join({{0, 50 - s}}, singleRows(50 - s, 50 + s, 1)), {{50 + s, 100}}},
         {0, 50 + s, 100}},
        {"upper part first", 100, {1, 0},
         {{{0, 50 - s}}, join({{50 + s, 100}}, singleRows(50 + s - 1, 50 - s - 1, -1))},
         {0, 50 - s, 100}},
        {"one part", 10, {0}, {{{0, 10}}}, {0, 10}},
        // Bands [0, 2), [2, 4) and [4, 6): part 0 and 1 keep no rows, part 2
        // its upper half; part 1 takes every shared row above, then below it.
        {"bands narrower than the shared rows", 6, {1, 0, 2},
         {{}, join(singleRows(3, 5, 1), singleRows(2, -1, -1)), {{5, 6}}},
         {0, 0, 5, 6}},
    };
    for (const Case& c : cases) {
        RowSplit split;
        const int parts = static_cast<int>(c.calls.size());
        split.prepare(c.rows, parts);
        std::vector<Calls> calls(static_cast<std::size_t>(parts));
        for (int part : c.order)
            calls[static_cast<std::size_t>(part)] = runPart(split, part);
        split.settle();
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(bandsOf(split, parts), c.settled) << c.name;
    }
}

// Parts on their own threads, frame after frame, with rows of uneven cost:
// every row is worked on exactly once per frame, and the bands stay in order.
TEST(RowSplit, ThreadsWorkEachRowOnce)
{
    constexpr int rows = 120, parts = 3, frames = 200;
    RowSplit split;
    for (int frame = 0; frame < frames; ++frame) {
        split.prepare(rows, parts);
        std::vector<std::atomic<int>> worked(rows);
        std::vector<std::thread> threads;
        for (int part = 0; part < parts; ++part)
            threads.emplace_back([&, part] {
                split.run(part, [&](int begin, int end) {
                    for (int row = begin; row < end; ++row) {
                        worked[static_cast<std::size_t>(row)].fetch_add(1);
                        // The lower rows cost more.
                        volatile int spin = 0;
                        for (int i = 0; i < (row < rows / 2 ? 4000 : 1000); ++i)
                            spin = spin + 1;
                    }
                });
            });
        for (std::thread& t : threads)
            t.join();
        split.settle();
        for (int row = 0; row < rows; ++row)
            ASSERT_EQ(worked[static_cast<std::size_t>(row)].load(), 1)
                << "row " << row << ", frame " << frame;
        for (int k = 0; k < parts; ++k)
            ASSERT_LE(split.begin(k), split.begin(k + 1)) << "frame " << frame;
        ASSERT_EQ(split.begin(0), 0);
        ASSERT_EQ(split.begin(parts), rows);
    }
}

}  // namespace
