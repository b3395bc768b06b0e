/*
 * Tests chooseCandidate, which picks the candidate slot to follow from the table, the tracked
 * point, a size bound and the previous choice, advancing a random seed in place. When the first
 * draw is not below 0.1, the slot nearest the tracked point wins, the lower slot wins ties, and
 * the previous slot is kept if none lies within 9999.9. When it is below 0.1, a second draw picks
 * among slots larger than the bound, weighted by squared size; if none qualifies, the nearest
 * stays. The tests also check how many draws each path consumes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "candidate_choice.h"
#include "random.h"

namespace {

// A seed whose next draw fires the random switch (below 0.1) or not.
std::int32_t seedWhoseSwitch(bool fires)
{
    // Scans seeds upward from 1, probing a copy because uniformRandom advances its argument, and
    // returns the first seed whose first draw falls on the requested side of 0.1. The loop has no
    // bound of its own.
    for (std::int32_t s = 1;; ++s) {
        std::int32_t probe = s;
        if ((uniformRandom(probe) < 0.1) == fires)
            return s;
    }
}

// Wraps the slot array so that it can be returned by value and stored in a case struct.
struct Slots {
    TrackCandidate c[candidateCount];
};

Slots slotsAt(std::initializer_list<TrackCandidate> list)
{
    // Zero-initialised, so unlisted slots are candidates of size 0 at the origin. Fields run x, y,
    // spreadX, spreadY, size.
    Slots s = {};
    int i = 0;
    for (const TrackCandidate& c : list)
        s.c[i++] = c;
    return s;
}

TEST(ChooseCandidate, NearestWinsAndTheLowerSlotWinsTies)
{
    struct Case {
        const char* what;
        Slots slots;
        float trackX, trackY;
        int previous;
        int expected;
    };
    // Track (290, 190) is nearest slot 2 at (300, 200). In the tie, slots 1 and 3 are both 10 away
    // from (100, 100). With only slot 0 at (400, 300), the zeroed slot 1 at the origin is nearest
    // to (5, 5). With every slot at x = 20000, the previous slot 3 comes back.
    const Case cases[] = {
        {"nearest", slotsAt({{0, 0, 0, 0, 500}, {100, 100, 0, 0, 50}, {300, 200, 0, 0, 900}}), 290,
         190, 0, 2},
        {"tie between slots 1 and 3",
         slotsAt({{0, 0, 0, 0, 500}, {110, 100, 0, 0, 500}, {500, 400, 0, 0, 500},
                  {90, 100, 0, 0, 500}}),
         100, 100, 4, 1},
        {"stale and empty slots take part", slotsAt({{400, 300, 0, 0, 500}}), 5, 5, 0, 1},
        {"a slot of the bound's size can be nearest", slotsAt({{400, 300, 0, 0, 500},
                                                               {20, 20, 0, 0, 100}}),
         20, 20, 0, 1},
        {"nothing within 9999.9 keeps the previous slot",
         slotsAt({{20000, 0, 0, 0, 0}, {20000, 0, 0, 0, 0}, {20000, 0, 0, 0, 0},
                  {20000, 0, 0, 0, 0}, {20000, 0, 0, 0, 0}}),
         0, 0, 3, 3},
    };
    for (const Case& c : cases) {
        std::int32_t seed = seedWhoseSwitch(false);
        std::int32_t afterOneDraw = seed;
        uniformRandom(afterOneDraw);
        // The 100 is the size bound the case labels refer to.
        EXPECT_EQ(chooseCandidate(c.slots.c, c.trackX, c.trackY, 100, c.previous, seed), c.expected)
            << c.what;
        EXPECT_EQ(seed, afterOneDraw) << c.what << ": one draw when attention stays";
    }
}

TEST(ChooseCandidate, RandomSwitchIsWeightedBySizeAndSkipsSmallSlots)
{
    struct Case {
        const char* what;
        Slots slots;
        int expected;
    };
    // The track sits on slot 0, so every other outcome is the switch.
    const Case cases[] = {
        {"only one slot has any weight", slotsAt({{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
                                                  {300, 200, 0, 0, 200}}),
         2},
        {"a slot of exactly the bound passes the sum but is skipped",
         slotsAt({{0, 0, 0, 0, 100}, {300, 200, 0, 0, 101}}), 1},
        {"nothing large: the nearest stays", slotsAt({{0, 0, 0, 0, 100}, {300, 200, 0, 0, 100}}),
         0},
        {"all empty: the nearest stays", slotsAt({}), 0},
    };
    for (const Case& c : cases) {
        std::int32_t seed = seedWhoseSwitch(true);
        std::int32_t afterTwoDraws = seed;
        uniformRandom(afterTwoDraws);
        uniformRandom(afterTwoDraws);
        EXPECT_EQ(chooseCandidate(c.slots.c, 0, 0, 100, 0, seed), c.expected) << c.what;
        EXPECT_EQ(seed, afterTwoDraws) << c.what << ": two draws when attention wanders";
    }
}

TEST(ChooseCandidate, SwitchPicksInProportionToSquaredSize)
{
    // Sizes 100.5 and 201 (weights 1 : 4) over many independent frames.
    Slots s = slotsAt({{0, 0, 0, 0, 0}, {10, 0, 0, 0, 100.5f}, {20, 0, 0, 0, 201}});
    // One seed carries across all frames, so each frame draws fresh numbers.
    std::int32_t seed = initialRandomSeed;
    int switched = 0, picked1 = 0, picked2 = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        const int chosen = chooseCandidate(s.c, 0, 0, 100, 0, seed);
        if (chosen != 0)
            ++switched;
        picked1 += chosen == 1;
        picked2 += chosen == 2;
    }
    EXPECT_NEAR(switched / 20000.0, 0.1, 0.01);
    EXPECT_NEAR(static_cast<double>(picked2) / switched, 0.8, 0.04);
    // Every non-zero choice is slot 1 or 2: the zero-size slot 0 is reached only by staying.
    EXPECT_EQ(picked1 + picked2, switched);
}

}  // namespace
