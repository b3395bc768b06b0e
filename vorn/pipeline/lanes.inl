// Small fixed-width vectors of floats and integers for the per-cell model
// arithmetic, several grid cells side by side. Only IEEE-exact operations are
// offered (add, subtract, multiply, divide, square root, compare, select), so
// a lane computes bit for bit what the same steps compute one cell at a time.
//
// Included inside a namespace of its own for each lane width, with
// LANE_WIDTH (4, 8 or 16) and LANE_ISA (LANE_ISA_PLAIN, LANE_ISA_AVX2 or
// LANE_ISA_AVX512, lane_store.h) defined; the including file provides the
// standard and intrinsic headers.

constexpr int laneCount = LANE_WIDTH;

typedef float LaneFloat __attribute__((vector_size(4 * laneCount)));
typedef std::int32_t LaneInt __attribute__((vector_size(4 * laneCount)));
typedef std::uint8_t LaneByte __attribute__((vector_size(laneCount)));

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
#if LANE_ISA == LANE_ISA_AVX512
    // The zero-masked form with every lane kept: the plain one starts from
    // an undefined vector, which GCC 12 warns about.
    return (LaneFloat)_mm512_maskz_sqrt_ps(0xffff, (__m512)v);
#elif LANE_ISA == LANE_ISA_AVX2
    return (LaneFloat)_mm256_sqrt_ps((__m256)v);
#elif defined(__SSE2__)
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
#if LANE_ISA == LANE_ISA_AVX512
    return static_cast<unsigned>(_mm512_cmpneq_epi32_mask((__m512i)mask, _mm512_setzero_si512()));
#elif LANE_ISA == LANE_ISA_AVX2
    return static_cast<unsigned>(_mm256_movemask_ps((__m256)mask));
#elif defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_ps((__m128)mask));
#else
    unsigned bits = 0;
    for (int i = 0; i < laneCount; ++i)
        bits |= (mask[i] != 0 ? 1u : 0u) << i;
    return bits;
#endif
}
inline bool anyLane(LaneInt mask) { return laneBits(mask) != 0; }
static_assert(laneCount <= 16, "lane bits fit an unsigned");
constexpr unsigned allLanes = (1u << laneCount) - 1;
