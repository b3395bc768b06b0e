// The 8-lane kernels, for processors with AVX2. Only these functions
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
#pragma GCC target("avx2")

#define LANE_WIDTH 8
#define LANE_ISA LANE_ISA_AVX2

namespace lanestore {
namespace lanes8 {
#include "lanes.inl"
#include "model_blocks.inl"
#include "model_blocks_impl.inl"
#include "store_kernels.inl"
}  // namespace lanes8

extern const Kernels kernels8;
const Kernels kernels8 = lanes8::kernels;
}  // namespace lanestore

#pragma GCC pop_options
#endif
