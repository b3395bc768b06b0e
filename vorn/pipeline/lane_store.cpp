/*
 * Defines the lane copy's storage and picks a kernel set at run time by the processor's features,
 * with the 4-lane set as the fallback.
 */
#include "lane_store.h"

namespace lanestore {

alignas(64) unsigned char topBytes[cells * topBytesPerCell];
alignas(64) unsigned char lowerBytes[cells * lowerBytesPerCell];
alignas(64) unsigned char learnBytes[cells * learnBytesPerCell];
std::uint32_t cellSamples[cells];
std::int32_t cellRecord[cells];
std::uint8_t modelOwned[cells];
std::uint8_t answers[pixelModelCount];

extern const Kernels kernels4;
#if LANE_STORE_WIDE
extern const Kernels kernels8;
extern const Kernels kernels16;
#endif

const Kernels* kernelsOfWidth(int lanes)
{
    if (lanes == 4)
        return &kernels4;
#if LANE_STORE_WIDE
    // Makes the processor feature checks below ready before they are asked.
    __builtin_cpu_init();
    if (lanes == 8 && __builtin_cpu_supports("avx2"))
        return &kernels8;
    if (lanes == 16 && __builtin_cpu_supports("avx512f"))
        return &kernels16;
#endif
    return nullptr;
}

const Kernels& widestKernels()
{
    // Chosen once on first call, trying 16 lanes, then 8, then falling back to 4.
    static const Kernels* const widest = [] {
        for (int lanes : {16, 8})
            if (const Kernels* k = kernelsOfWidth(lanes))
                return k;
        return &kernels4;
    }();
    return *widest;
}

}  // namespace lanestore
