#include "segmentation.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "grid_workers.h"
#include "lane_store.h"
#include "mask_bit_rows.h"
#include "row_split.h"

namespace {

using namespace lanestore;

int defaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min(cores, 8u));
}

int threadCount = defaultThreads();

// The kernels the static models are worked on with, and whether their copy
// holds the models' current state.
const Kernels* kernels = &widestKernels();
bool storeValid = false;

// Frames that learn read and write far more of each cell's state, so their
// bands are balanced apart; a learning frame's state does not stay cached
// anyway.
RowSplit plainSplit, learningSplit;

bool anyInteriorSample(const ZNTrgbImage& frame, int halfWidth, int rows)
{
    // Grid cell (x, y) samples frame pixel (2x, 2y); cell 1 is the first that
    // can be interior.
    return halfWidth > 1 && rows > 1 && 2 < frame.width - 1 && 2 < frame.height - 1;
}

}  // namespace

void setSegmentationThreads(int threads) { threadCount = std::max(1, threads); }
int segmentationThreads() { return threadCount; }

namespace {

// segmentFrame, also writing the mask's rows to bitRows when given. Returns
// how many rows of the mask, from the first, it wrote there.
int segment(ZNTrgbImage& frame, bool learnNow, bool drawBinary, const MaskBitRows* bitRows)
{
    BinaryImage& mask = foregroundMask;
    if (frame.rowStep < 1 || frame.width < 0 || frame.height < 0)
        return 0;
    const int halfWidth = frame.width / 2;
    const int halfHeight = (frame.height / frame.rowStep) / 2;
    if (halfWidth > maxGridWidth || halfHeight > maxGridHeight)
        return 0;
    const int rows = halfHeight - 1;  // the last grid row is never classified
    if (halfWidth <= 0 || rows <= 0)
        return 0;
    // The first interior sample would end the program on an undefined format;
    // ending before any work changes nothing that outlives the process.
    if (frame.bytesPerPixel != 3 && frame.bytesPerPixel != 4 &&
        anyInteriorSample(frame, halfWidth, rows))
        undefinedMemoryFormat();

    if (!storeValid) {
        kernels->load();
        storeValid = true;
    }

    GridPass pass;
    pass.frame = &frame;
    pass.mask = &mask;
    pass.rows = rows;
    pass.learnNow = learnNow;
    pass.keepAnswers = drawBinary;
    pass.directMask = mask.width >= 0 && mask.height >= 0 &&
                      static_cast<std::int64_t>(mask.width) * mask.height <= mask.capacity;
    // Bit rows are whole mask rows: the mask must be the grid's width.
    const bool bits = bitRows != nullptr && pass.directMask && mask.width == halfWidth;
    if (bits) {
        pass.bitRows = bitRows->words;
        pass.bitRowWords = bitRows->rowWords;
    }

    // Every cell is sampled before anything is painted. The map is painted
    // right of column halfWidth - 1 and the sequential right-to-left scan
    // never samples there after painting, so the results are the same.
    // Each cell is worked on by one thread only, so how the rows are split
    // does not change any result.
    const int parts = std::min(threadCount, rows);
    RowSplit& rowSplit = learnNow ? learningSplit : plainSplit;
    rowSplit.prepare(rows, parts);
    runInParts(parts, [&](int part, int) {
        rowSplit.run(part, [&](int begin, int end) { kernels->classifyRows(pass, begin, end); });
    });
    rowSplit.settle();

    if (drawBinary) {
        for (int x = halfWidth - 1; x >= 0; --x)
            for (int y = 0; y < rows; ++y) {
                const std::uint8_t a = answers[modelIndex(x, y)];
                const int c = a == answeredBackground ? 0 : (a == answeredShadow ? 128 : 255);
                frame.setPixel(halfWidth + x, y, c, c, c);
            }
        mask.drawInto(frame);
    }
    return bits ? std::min(rows, mask.height) : 0;
}

}  // namespace

void segmentFrame(ZNTrgbImage& frame, bool learnNow, bool drawBinary)
{
    segment(frame, learnNow, drawBinary, nullptr);
}

void segmentAndFindCandidates(ZNTrgbImage& frame, bool learnNow, bool drawBinary)
{
    // Each mask row goes to the region scan as bits while the segmentation
    // has it at hand, so the scan does not read the mask back.
    const MaskBitRows bitRows = maskBitRows(foregroundMask);
    const int painted = segment(frame, learnNow, drawBinary, &bitRows);
    findCandidatesFromBitRows(foregroundMask, painted, maxRegionPixels, regionList, regionSeedStep,
                              trackCandidates);
}

void extractCandidates() { extractCandidates(regionList, trackCandidates); }

void rebuildPixelModels(const PixelModelParameters& p)
{
    const pixelModelGS fresh(3, static_cast<int>(p.componentCount), p.matchThreshold,
                             p.learningRateFloor, p.backgroundPortion, p.initialSigma,
                             p.shadowThreshold);
    for (int i = 0; i < pixelModelCount; ++i)
        pixelModels[i] = fresh;
    // The working copy: every cell the fresh model.
    kernels->loadFresh(fresh);
    storeValid = true;
}

void syncPixelModels()
{
    if (!storeValid)
        return;
    kernels->sync();
    // The caller may change the models next: the working copy is read afresh.
    storeValid = false;
}

bool setSegmentationLanes(int lanes)
{
    const Kernels* chosen = kernelsOfWidth(lanes);
    if (chosen == nullptr)
        return false;
    // The copy's layout is the kernels' own: the state goes back to the
    // models and is read afresh by the new ones.
    syncPixelModels();
    kernels = chosen;
    return true;
}

int segmentationLanes() { return kernels->lanes; }
