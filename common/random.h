// The minimal-standard generator (multiplier 16807, modulus 2^31 - 1) with an
// exclusive-or mask on the stored state. The caller owns the seed, so every
// user has its own reproducible sequence.
#pragma once

#include <cstdint>

// Both programs start their one global seed here.
constexpr std::int32_t initialRandomSeed = 173542;

// Returns a value in [0, 1) and advances seed. The seed 123459876 masks to a
// zero state and yields 0.0 for ever; never use it.
double uniformRandom(std::int32_t& seed);
