// The working copy of the static pixel models while frames are segmented,
// and the kernels that classify and learn on it several cells at a time.
//
// The copy holds each cell's state in blocks of neighbouring cells of one
// grid row, one cell per vector lane (model_blocks.inl). The kernels are
// compiled once per lane width: 4 lanes for any machine, and on x86-64 with
// GCC also 8 lanes for AVX2 and 16 for AVX-512, chosen at start-up by what
// the processor runs. Every width does the same IEEE operations in the same
// order on each cell, so all give the same results; a width's blocks take
// the same bytes per cell, so the storage below serves them all.
#pragma once

#include <cstdint>

#include "binary_image.h"
#include "pixel_model.h"
#include "rgb_image.h"
#include "segmentation.h"

// The instruction sets a kernel width is built for (preprocessor values, for
// lanes.inl).
#define LANE_ISA_PLAIN 0
#define LANE_ISA_AVX2 2
#define LANE_ISA_AVX512 3

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LANE_STORE_WIDE 1  // the 8- and 16-lane kernels are built
#else
#define LANE_STORE_WIDE 0
#endif

namespace lanestore {

// Cell (x, y) at y * maxGridWidth + x: a block holds neighbours of one grid
// row, and a row of blocks samples one frame row in memory order.
constexpr int cells = maxGridWidth * maxGridHeight;
inline int cellIndex(int x, int y) { return y * maxGridWidth + x; }

// The state bytes of one cell in each of the block arrays.
constexpr int topBytesPerCell = 36;    // counts and the two top ranks
constexpr int lowerBytesPerCell = 48;  // the three lower ranks
constexpr int learnBytesPerCell = 84;  // weights, keys, counts, ranking
extern unsigned char topBytes[];
extern unsigned char lowerBytes[];
extern unsigned char learnBytes[];

// What the last classify of each cell recorded for its next learn: the
// sample packed red | green << 8 | blue << 16, and in cellRecord the matched
// rank in the low byte (signed), the shadow flag at bit 8, and bit 16 set
// when these and the sample are newer than the model's.
// While the cell's state has not changed since that classify, bit 31 is set
// and the record's answers are still those of the stored sample, with bit 24
// telling whether it matched a background rank: a static camera sees the
// same colour in most cells from one frame to the next, and classify is a
// function of the sample and the state, so those answers are exact.
extern std::uint32_t cellSamples[cells];
extern std::int32_t cellRecord[cells];
constexpr std::int32_t recordShadow = 1 << 8, recordClassified = 1 << 16;
constexpr std::int32_t recordBackground = 1 << 24;
constexpr std::int32_t recordCurrent = static_cast<std::int32_t>(1u << 31);
// 1 where the cell's model holds its state instead (model_blocks.inl).
extern std::uint8_t modelOwned[cells];

// What each cell answered in the last frame, for the classification map (by
// model index).
enum : std::uint8_t { answeredBackground, answeredShadow, answeredOther };
extern std::uint8_t answers[pixelModelCount];
inline std::uint8_t answerOf(float v)
{
    return v == 1.0f ? answeredBackground : (v == 0.8f ? answeredShadow : answeredOther);
}

// One frame's pass over the grid.
struct GridPass {
    const ZNTrgbImage* frame;
    BinaryImage* mask;
    int rows;          // grid rows classified: halfHeight - 1
    bool learnNow;
    bool keepAnswers;
    bool directMask;  // the mask's size fits its buffers: write bytes directly
    // When not null, each mask row written goes here as bits too, while it
    // is at hand, for the region scan: mask row y as the bitRowWords words
    // from bitRows + (y + 1) * bitRowWords (mask_bits.h).
    std::uint64_t* bitRows = nullptr;
    int bitRowWords = 0;
};

inline void unpackSample(std::uint32_t packed, float* sample)
{
    sample[0] = static_cast<float>(packed & 0xff);
    sample[1] = static_cast<float>((packed >> 8) & 0xff);
    sample[2] = static_cast<float>((packed >> 16) & 0xff);
}

inline std::uint32_t packedSample(const std::uint8_t* pixel)
{
    return static_cast<std::uint32_t>(pixel[2]) | static_cast<std::uint32_t>(pixel[1]) << 8 |
           static_cast<std::uint32_t>(pixel[0]) << 16;
}

// The operations of one lane width on the copy.
struct Kernels {
    int lanes;
    // Rows [begin, end) of the grid on the static models; disjoint row
    // ranges may run on different threads.
    void (*classifyRows)(const GridPass& pass, int begin, int end);
    // The copy from the static models.
    void (*load)();
    // Every cell the given fresh model (the static models were just set to it).
    void (*loadFresh)(const pixelModelGS& fresh);
    // The static models from the copy.
    void (*sync)();
};

// The widest kernels this machine runs.
const Kernels& widestKernels();
// The kernels of the given width, or null when they are not built or this
// machine cannot run them.
const Kernels* kernelsOfWidth(int lanes);

}  // namespace lanestore
