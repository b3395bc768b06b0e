// Small fixed-width vectors of floats and integers for the per-cell model
// arithmetic, several grid cells side by side. Only IEEE-exact operations are
// offered (add, subtract, multiply, divide, square root, compare, select), so
// a lane computes bit for bit what the same steps compute one cell at a time.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr int laneCount = 4;

typedef float LaneFloat __attribute__((vector_size(4 * laneCount)));
typedef std::int32_t LaneInt __attribute__((vector_size(4 * laneCount)));

// Masks are LaneInt with every bit of a lane set (true) or clear (false), as
// comparisons give them.
inline LaneFloat splat(float v) { return LaneFloat{} + v; }
inline LaneInt splatInt(std::int32_t v) { return LaneInt{} + v; }

inline LaneFloat select(LaneInt mask, LaneFloat yes, LaneFloat no)
{
    // Vector casts reinterpret the bits.
    const LaneInt a = (LaneInt)yes, b = (LaneInt)no;
    return (LaneFloat)((mask & a) | (~mask & b));
}
inline LaneInt select(LaneInt mask, LaneInt yes, LaneInt no) { return (mask & yes) | (~mask & no); }

inline LaneFloat toFloat(LaneInt v) { return __builtin_convertvector(v, LaneFloat); }

inline LaneFloat squareRoot(LaneFloat v)
{
#if defined(__SSE2__)
    return (LaneFloat)_mm_sqrt_ps((__m128)v);
#else
    LaneFloat r;
    for (int i = 0; i < laneCount; ++i)
        r[i] = std::sqrt(v[i]);
    return r;
#endif
}

// One bit per lane, lane 0 lowest.
inline unsigned laneBits(LaneInt mask)
{
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_ps((__m128)mask));
#else
    unsigned bits = 0;
    for (int i = 0; i < laneCount; ++i)
        bits |= (mask[i] != 0 ? 1u : 0u) << i;
    return bits;
#endif
}
inline bool anyLane(LaneInt mask) { return laneBits(mask) != 0; }
