// The 16-lane kernels, for processors with AVX512F. Only these functions
// use its instructions; the dispatch in lane_store.cpp calls them only when
// the processor has them. Everything they call from outside was defined
// before the target changed, so any shared inline copy of it made here is
// plain code.
#include <climits>
#include <cmath>
#include <cstring>

#include "lane_store.h"
#include "mask_bits.h"

#if LANE_STORE_WIDE
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f")

#define LANE_WIDTH 16
#define LANE_ISA LANE_ISA_AVX512

namespace lanestore {
namespace lanes16 {
#include "lanes.inl"
#include "model_blocks.inl"
#include "model_blocks_impl.inl"
#include "store_kernels.inl"
}  // namespace lanes16

extern const Kernels kernels16;
const Kernels kernels16 = lanes16::kernels;
}  // namespace lanestore

#pragma GCC pop_options
#endif
