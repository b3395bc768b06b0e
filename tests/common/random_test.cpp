#include <gtest/gtest.h>

#include <cstdint>

#include "random.h"

namespace {

// The same generator written independently: plain 64-bit modular
// multiplication instead of Schrage's split.
double referenceRandom(std::int64_t& state)
{
    const std::int64_t mask = 0x75BD924;
    std::int64_t s = state ^ mask;
    s = (16807 * s) % 2147483647;
    const double r = static_cast<double>(s) * (1.0 / 2147483647.0);
    state = s ^ mask;
    return r;
}

TEST(UniformRandom, FirstValuesFromTheProgramSeedMatchTheFormula)
{
    std::int32_t seed = initialRandomSeed;
    std::int64_t state = 173542;
    for (int i = 0; i < 10000; ++i) {
        const double expected = referenceRandom(state);
        ASSERT_EQ(uniformRandom(seed), expected) << "draw " << i;
        ASSERT_EQ(seed, state) << "draw " << i;
    }
}

TEST(UniformRandom, KnownOpeningValues)
{
    // 173542 ^ 123459876 = 123305154; 16807 * 123305154 mod (2^31 - 1) = 68003923.
    std::int32_t seed = 173542;
    EXPECT_EQ(uniformRandom(seed), 68003923.0 * (1.0 / 2147483647.0));
    EXPECT_EQ(seed, 68003923 ^ 123459876);
}

TEST(UniformRandom, ZeroSeedIsUsableAndTheMaskValueSticks)
{
    std::int32_t zero = 0;
    const double first = uniformRandom(zero);
    EXPECT_GT(first, 0.0);
    EXPECT_NE(zero, 0);

    std::int32_t stuck = 123459876;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(uniformRandom(stuck), 0.0);
        EXPECT_EQ(stuck, 123459876);
    }
}

TEST(UniformRandom, SeparateSeedsAreIndependentAndReproducible)
{
    std::int32_t a = 42, b = 42, c = 7;
    const double a1 = uniformRandom(a);
    uniformRandom(c);  // drawing from another seed does not disturb a or b
    EXPECT_EQ(uniformRandom(b), a1);
    EXPECT_EQ(uniformRandom(a), uniformRandom(b));
}

TEST(UniformRandom, ResultsStayStrictlyInsideTheUnitInterval)
{
    // Seeds of both signs, including the extremes of the 32-bit range.
    for (std::int32_t start : {1, -1, 2147483647, -2147483647 - 1, 987654321, -55555}) {
        std::int32_t seed = start;
        for (int i = 0; i < 1000; ++i) {
            const double r = uniformRandom(seed);
            ASSERT_GT(r, 0.0) << "start " << start;
            ASSERT_LT(r, 1.0) << "start " << start;
        }
    }
    // The largest possible value: the masked state that maps to modulus - 1.
    // 16807 * s = -1 mod (2^31 - 1) for s = (2^31 - 1) - 1/16807 mod ..., found
    // via the inverse of 16807, which is 1407677000.
    const std::int64_t s = (2147483646LL * 1407677000LL) % 2147483647LL;
    std::int32_t seed = static_cast<std::int32_t>(s ^ 123459876);
    EXPECT_EQ(uniformRandom(seed), 2147483646.0 * (1.0 / 2147483647.0));
    EXPECT_LT(2147483646.0 * (1.0 / 2147483647.0), 1.0);
}

}  // namespace
