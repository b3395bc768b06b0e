#include "segmentation.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "grid_workers.h"

namespace {

int defaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min(cores, 8u));
}

int threadCount = defaultThreads();

// What each cell answered in the last frame, for the classification map.
enum : std::uint8_t { answeredBackground, answeredShadow, answeredOther };
std::uint8_t answers[pixelModelCount];

struct GridPass {
    const ZNTrgbImage* frame;
    pixelModelGS* models;
    BinaryImage* mask;
    int halfWidth;
    int rows;             // grid rows classified: halfHeight - 1
    bool learnNow;
    bool keepAnswers;
    bool directMask;      // the mask's size fits its buffers: write bytes directly
};

// The colour under every grid cell, packed red | green << 8 | blue << 16, in
// the models' column-major order.
std::uint32_t gridSamples[pixelModelCount];

// Reads the samples of columns [begin, end) in strips of 16 rows: the frame
// is read along its rows (a few lines in use at a time, each reused by eight
// cells) instead of down its columns, and each cell's sample lands next to
// its neighbour's in the same order the models are visited.
void gatherColumns(const GridPass& pass, int begin, int end)
{
    const ZNTrgbImage& frame = *pass.frame;
    constexpr int strip = 16;
    for (int y0 = 0; y0 < pass.rows; y0 += strip) {
        const int y1 = std::min(y0 + strip, pass.rows);
        for (int x = begin; x < end; ++x) {
            std::uint32_t* out = gridSamples + modelIndex(x, 0);
            const bool columnInterior = 2 * x > 0 && 2 * x < frame.width - 1;
            for (int y = y0; y < y1; ++y) {
                std::uint32_t packed = 0;
                if (columnInterior && 2 * y > 0 && 2 * y < frame.height - 1) {
                    const std::uint8_t* p = frame.pixelAddress(2 * x, 2 * y);
                    packed = static_cast<std::uint32_t>(p[2]) | static_cast<std::uint32_t>(p[1]) << 8 |
                             static_cast<std::uint32_t>(p[0]) << 16;
                }
                out[y] = packed;
            }
        }
    }
}

// Columns [begin, end) of the grid. Each cell touches only its own model,
// its own mask byte and its own answer, so disjoint column ranges can run on
// different threads and the order of the columns does not matter.
void classifyColumns(const GridPass& pass, int begin, int end)
{
    gatherColumns(pass, begin, end);
    BinaryImage& mask = *pass.mask;
    const int maskRows = std::min(pass.rows, std::max(mask.height, 0));
    constexpr int ahead = 8;  // models fetched ahead of use
    for (int x = end - 1; x >= begin; --x) {
        pixelModelGS* model = pass.models + modelIndex(x, 0);
        const std::uint32_t* in = gridSamples + modelIndex(x, 0);
        std::uint8_t* answer = answers + modelIndex(x, 0);
        const bool maskColumn = pass.directMask && x < mask.width;
        std::uint8_t* maskCell = mask.data + x;
        for (int y = 0; y < pass.rows; ++y, ++model) {
            if (y + ahead < pass.rows) {
                const char* next = reinterpret_cast<const char*>(model + ahead);
                __builtin_prefetch(next, 1);
                __builtin_prefetch(next + 64, 0);
            }
            const std::uint32_t packed = in[y];
            const float sample[3] = {static_cast<float>(packed & 0xff),
                                     static_cast<float>((packed >> 8) & 0xff),
                                     static_cast<float>(packed >> 16)};
            const float v = model->classify(sample);
            if (pass.learnNow)
                model->learn();
            const int foreground = v < foregroundBelow ? 1 : 0;
            if (maskColumn) {
                if (y < maskRows)
                    maskCell[mask.width * y] = static_cast<std::uint8_t>(foreground);
            } else if (!pass.directMask) {
                mask.set(x, y, foreground);
            }
            if (pass.keepAnswers)
                answer[y] = v == 1.0f ? answeredBackground
                                      : (v == 0.8f ? answeredShadow : answeredOther);
        }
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

    GridPass pass;
    pass.frame = &frame;
    pass.models = models;
    pass.mask = &mask;
    pass.halfWidth = halfWidth;
    pass.rows = rows;
    pass.learnNow = learnNow;
    pass.keepAnswers = drawBinary;
    pass.directMask = mask.width >= 0 && mask.height >= 0 &&
                      static_cast<std::int64_t>(mask.width) * mask.height <= mask.capacity;

    // Every cell is sampled before anything is painted. The map is painted
    // right of column halfWidth - 1 and the sequential right-to-left scan
    // never samples there after painting, so the results are the same.
    const int parts = std::min(threadCount, halfWidth);
    runInParts(parts, [&pass, halfWidth](int part, int count) {
        const int begin = static_cast<int>(static_cast<std::int64_t>(halfWidth) * part / count);
        const int end = static_cast<int>(static_cast<std::int64_t>(halfWidth) * (part + 1) / count);
        classifyColumns(pass, begin, end);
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
    for (int i = 0; i < pixelModelCount; ++i) {
        const pixelModelGS fresh(3, static_cast<int>(p.componentCount), p.matchThreshold,
                                 p.learningRateFloor, p.backgroundPortion, p.initialSigma,
                                 p.shadowThreshold);
        models[i] = fresh;
    }
}

void rebuildPixelModels(const PixelModelParameters& parameters)
{
    rebuildPixelModels(pixelModels, parameters);
}
