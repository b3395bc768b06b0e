#include "segmentation.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "grid_workers.h"
#include "lane_store.h"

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

// Reads the samples of columns [begin, end) row by row into out (column
// begin first, columnStride apart): the frame is read in memory order, and the writes of
// one row land in one line per column, which the next rows fill while it is
// still cached. Border samples read as black.
void gatherColumns(const GridPass& pass, int begin, int end, std::uint32_t* out, int columnStride)
{
    const ZNTrgbImage& frame = *pass.frame;
    // Interior columns: 0 < 2x < width - 1.
    const int first = std::max(begin, 1);
    const int last = std::min(end, frame.width / 2);
    const int bytes = frame.bytesPerPixel;
    for (int y = 0; y < pass.rows; ++y) {
        std::uint32_t* row = out + y - static_cast<std::ptrdiff_t>(begin) * columnStride;
        const bool rowInterior = 2 * y > 0 && 2 * y < frame.height - 1;
        if (!rowInterior || first >= last) {
            for (int x = begin; x < end; ++x)
                row[x * columnStride] = 0;
            continue;
        }
        for (int x = begin; x < first; ++x)
            row[x * columnStride] = 0;
        const std::uint8_t* p = frame.pixelAddress(2 * first, 2 * y);
        const std::ptrdiff_t stride = 2 * bytes;
        for (int x = first; x < last; ++x, p += stride)
            row[x * columnStride] = packedSample(p);
        for (int x = std::max(last, first); x < end; ++x)
            row[x * columnStride] = 0;
    }
}

void writeColumn(const GridPass& pass, int x, const float* v)
{
    BinaryImage& mask = *pass.mask;
    const int rows = pass.rows;
    if (pass.directMask) {
        const int maskRows = std::min(rows, std::max(mask.height, 0));
        if (x < mask.width) {
            std::uint8_t* maskCell = mask.data + x;
            for (int y = 0; y < maskRows; ++y)
                maskCell[mask.width * y] = v[y] < foregroundBelow ? 1 : 0;
        }
    } else {
        for (int y = 0; y < rows; ++y)
            mask.set(x, y, v[y] < foregroundBelow ? 1 : 0);
    }
    if (pass.keepAnswers) {
        std::uint8_t* answer = answers + modelIndex(x, 0);
        for (int y = 0; y < rows; ++y)
            answer[y] = answerOf(v[y]);
    }
}

// Columns [begin, end) of the grid on caller-owned models, cell by cell.
void classifyModelColumns(const GridPass& pass, int begin, int end)
{
    const int rows = pass.rows;
    std::uint32_t samples[maxGridHeight];
    float v[maxGridHeight];
    for (int x = end - 1; x >= begin; --x) {
        gatherColumns(pass, x, x + 1, samples, maxGridHeight);
        pixelModelGS* models = pass.models + modelIndex(x, 0);
        for (int y = 0; y < rows; ++y) {
            float sample[3];
            unpackSample(samples[y], sample);
            v[y] = models[y].classify(sample);
            if (pass.learnNow)
                models[y].learn();
        }
        writeColumn(pass, x, v);
    }
}

bool anyInteriorSample(const ZNTrgbImage& frame, int halfWidth, int rows)
{
    // Grid cell (x, y) samples frame pixel (2x, 2y); cell 1 is the first that
    // can be interior.
    return halfWidth > 1 && rows > 1 && 2 < frame.width - 1 && 2 < frame.height - 1;
}

}  // namespace

void setSegmentationThreads(int threads) { threadCount = std::max(1, threads); }
int segmentationThreads() { return threadCount; }

void segmentFrame(ZNTrgbImage& frame, bool learnNow, bool drawBinary, pixelModelGS* models,
                  BinaryImage& mask)
{
    if (frame.rowStep < 1 || frame.width < 0 || frame.height < 0)
        return;
    const int halfWidth = frame.width / 2;
    const int halfHeight = (frame.height / frame.rowStep) / 2;
    if (halfWidth > maxGridWidth || halfHeight > maxGridHeight)
        return;
    const int rows = halfHeight - 1;  // the last grid row is never classified
    if (halfWidth <= 0 || rows <= 0)
        return;
    // The first interior sample would end the program on an undefined format;
    // ending before any work changes nothing that outlives the process.
    if (frame.bytesPerPixel != 3 && frame.bytesPerPixel != 4 &&
        anyInteriorSample(frame, halfWidth, rows))
        undefinedMemoryFormat();

    const bool staticModels = models == pixelModels;
    if (staticModels && !storeValid) {
        kernels->load();
        storeValid = true;
    }

    GridPass pass;
    pass.frame = &frame;
    pass.models = models;
    pass.mask = &mask;
    pass.rows = rows;
    pass.learnNow = learnNow;
    pass.keepAnswers = drawBinary;
    pass.directMask = mask.width >= 0 && mask.height >= 0 &&
                      static_cast<std::int64_t>(mask.width) * mask.height <= mask.capacity;

    // Every cell is sampled before anything is painted. The map is painted
    // right of column halfWidth - 1 and the sequential right-to-left scan
    // never samples there after painting, so the results are the same.
    // Each thread takes the same rows (columns for caller-owned models) every
    // frame, so their state stays in that core's cache.
    const int parts = std::min(threadCount, staticModels ? rows : halfWidth);
    runInParts(parts, [&](int part, int) {
        const auto share = [&](int n, int k) {
            return static_cast<int>(static_cast<std::int64_t>(n) * k / parts);
        };
        if (staticModels)
            kernels->classifyRows(pass, share(rows, part), share(rows, part + 1));
        else
            classifyModelColumns(pass, share(halfWidth, part), share(halfWidth, part + 1));
    });

    if (drawBinary) {
        for (int x = halfWidth - 1; x >= 0; --x)
            for (int y = 0; y < rows; ++y) {
                const std::uint8_t a = answers[modelIndex(x, y)];
                const int c = a == answeredBackground ? 0 : (a == answeredShadow ? 128 : 255);
                frame.setPixel(halfWidth + x, y, c, c, c);
            }
        mask.drawInto(frame);
    }
}

void segmentFrame(ZNTrgbImage& frame, bool learnNow, bool drawBinary)
{
    segmentFrame(frame, learnNow, drawBinary, pixelModels, foregroundMask);
}

void extractCandidates() { extractCandidates(regionList, trackCandidates); }

void rebuildPixelModels(pixelModelGS* models, const PixelModelParameters& p)
{
    const pixelModelGS fresh(3, static_cast<int>(p.componentCount), p.matchThreshold,
                             p.learningRateFloor, p.backgroundPortion, p.initialSigma,
                             p.shadowThreshold);
    for (int i = 0; i < pixelModelCount; ++i)
        models[i] = fresh;
    if (models != pixelModels)
        return;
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

void rebuildPixelModels(const PixelModelParameters& parameters)
{
    rebuildPixelModels(pixelModels, parameters);
}
