#include "random.h"

namespace {
constexpr std::int32_t multiplier = 16807;
constexpr std::int32_t modulus = 2147483647;
constexpr std::int32_t quotient = 127773;   // modulus / multiplier
constexpr std::int32_t remainder = 2836;    // modulus % multiplier
constexpr std::int32_t mask = 123459876;
constexpr double scale = 1.0 / 2147483647.0;
}  // namespace

double uniformRandom(std::int32_t& seed)
{
    seed ^= mask;
    // Schrage's split keeps 16807 * seed within 32 bits for every seed.
    const std::int32_t k = seed / quotient;
    seed = multiplier * (seed - k * quotient) - remainder * k;
    if (seed < 0)
        seed += modulus;
    const double result = seed * scale;
    seed ^= mask;
    return result;
}
