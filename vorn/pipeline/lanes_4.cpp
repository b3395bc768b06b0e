// The 4-lane kernels, for every machine (SSE2 vectors on x86-64).
#include <climits>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lane_store.h"
#include "mask_bits.h"

#define LANE_WIDTH 4
#define LANE_ISA LANE_ISA_PLAIN

namespace lanestore {
namespace lanes4 {
#include "lanes.inl"
#include "model_blocks.inl"
#include "model_blocks_impl.inl"
#include "store_kernels.inl"
}  // namespace lanes4

extern const Kernels kernels4;
const Kernels kernels4 = lanes4::kernels;
}  // namespace lanestore
