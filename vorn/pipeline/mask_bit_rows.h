// The region scan's bit copy of a mask, made by whoever paints the mask
// while each row is still at hand, so that the scan need not read the mask
// back.
#pragma once

#include <cstdint>

#include "binary_image.h"
#include "regions.h"

// Mask row y goes to the rowWords words from words + (y + 1) * rowWords, as
// bitRowOf (mask_bits.h) lays it out. Different rows are different words,
// so threads may write different rows at once.
struct MaskBitRows {
    std::uint64_t* words;
    int rowWords;
};

// The rows for mask, valid until the next call or scan.
MaskBitRows maskBitRows(const BinaryImage& mask);

// mask.findCandidates(maxPixels, list, step, table) for a mask whose rows
// [0, paintedRows) were written to maskBitRows(mask) as they now stand; the
// other rows are read from the mask.
void findCandidatesFromBitRows(BinaryImage& mask, int paintedRows, int maxPixels,
                               List<PixelRegion>& list, int step, TrackCandidate* table);
