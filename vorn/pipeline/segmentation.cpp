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
    bool staticModels;    // models is the static array: its cell records apply
};

// The colour under every grid cell, packed red | green << 8 | blue << 16, in
// the models' column-major order. For the static models it also holds the
// sample of every deferred classify (below), so it keeps its values between
// frames.
std::uint32_t gridSamples[pixelModelCount];

// What a classify of a plain background colour reads, one 32-byte record
// per cell of the static models, kept next to each other so that a frame
// without learning streams 32 bytes per cell instead of the model's first
// three cache lines: for the top two ranks, the component's mean and
// (λ·sigma)² when that rank is background, else -1, which no squared
// distance is below. Derived from the models; refreshed whenever a cell
// learns and rebuilt from the models after syncPixelModels.
struct alignas(32) TopComponents {
    float mean0[3];
    float limit0;
    float mean1[3];
    float limit1;
};
TopComponents topComponents[pixelModelCount];
bool topComponentsValid = false;

// Non-zero where the last classify of a static model matched one of its two
// top-ranked background components and was not written into the model: the
// model's recorded sample is then gridSamples[cell], its matched rank this
// value - 1 and its shadow flag 0 (what classify would have written).
// syncPixelModels writes them; the next classify of the cell replaces them.
std::uint8_t deferred[pixelModelCount];

void refreshTop(const pixelModelGS& m, TopComponents& top)
{
    top = TopComponents{{0.0f, 0.0f, 0.0f}, -1.0f, {0.0f, 0.0f, 0.0f}, -1.0f};
    if (m.D != 3)
        return;
    const int ranks = std::min(std::min(m.activeCount, m.backgroundCount), 2);
    for (int r = 0; r < ranks; ++r) {
        const int k = m.order[r];
        const float* mean = m.mean + 3 * k;
        const float limit = m.matchThreshold * m.sigma[k];
        float* to = r == 0 ? top.mean0 : top.mean1;
        to[0] = mean[0];
        to[1] = mean[1];
        to[2] = mean[2];
        (r == 0 ? top.limit0 : top.limit1) = limit * limit;
    }
}

// The squared distance as classify computes it (same order of operations).
inline float squaredDistance(const float* x, const float* m)
{
    const float d0 = x[0] - m[0], d1 = x[1] - m[1], d2 = x[2] - m[2];
    float distance = 0.0f;
    distance += d0 * d0;
    distance += d1 * d1;
    distance += d2 * d2;
    return distance;
}

void unpackSample(std::uint32_t packed, float* sample)
{
    sample[0] = static_cast<float>(packed & 0xff);
    sample[1] = static_cast<float>((packed >> 8) & 0xff);
    sample[2] = static_cast<float>(packed >> 16);
}

// Reads the samples of columns [begin, end) row by row: the frame is read in
// memory order (every line of a sampled row is used, so the hardware fetches
// ahead), and the column-major writes of one row land in one line per column,
// which the next rows fill while it is still cached.
void gatherColumns(const GridPass& pass, int begin, int end)
{
    const ZNTrgbImage& frame = *pass.frame;
    // Interior columns: 0 < 2x < width - 1.
    const int first = std::max(begin, 1);
    const int last = std::min(end, frame.width / 2);
    const int bytes = frame.bytesPerPixel;
    for (int y = 0; y < pass.rows; ++y) {
        std::uint32_t* out = gridSamples + y;
        const bool rowInterior = 2 * y > 0 && 2 * y < frame.height - 1;
        if (!rowInterior || first >= last) {
            for (int x = begin; x < end; ++x)
                out[modelIndex(x, 0)] = 0;
            continue;
        }
        for (int x = begin; x < first; ++x)
            out[modelIndex(x, 0)] = 0;
        const std::uint8_t* p = frame.pixelAddress(2 * first, 2 * y);
        const std::ptrdiff_t stride = 2 * bytes;
        for (int x = first; x < last; ++x, p += stride)
            out[modelIndex(x, 0)] = static_cast<std::uint32_t>(p[2]) |
                                    static_cast<std::uint32_t>(p[1]) << 8 |
                                    static_cast<std::uint32_t>(p[0]) << 16;
        for (int x = std::max(last, first); x < end; ++x)
            out[modelIndex(x, 0)] = 0;
    }
}

// The cache lines of a model fetched ahead of use: with the station's sizes
// the first three hold everything classify reads (counts, ranking, sample,
// means, sigmas), the fourth the rest of what learn reads; the pointer
// fields in the last line are not used for these sizes.
inline void prefetchModel(const pixelModelGS* model, std::size_t bytes)
{
    const char* p = reinterpret_cast<const char*>(model);
    for (std::size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(p + offset, 1);
}
constexpr std::size_t classifyBytes = 192;
constexpr std::size_t learnBytes = 256;
static_assert(sizeof(pixelModelGS) >= learnBytes, "the model spans the lines fetched");

// Columns [begin, end) of the grid. Each cell touches only its own model,
// its own records, its own mask byte and its own answer, so disjoint column
// ranges can run on different threads and the order of the columns does not
// matter. Without learning, a column is done in two passes: every cell whose
// colour matches one of its two top-ranked background components is answered
// from its 32-byte record, and the rest (foreground, shadow, lower-ranked matches) go
// to their models afterwards, each model fetched a few cells ahead.
void classifyColumns(const GridPass& pass, int begin, int end)
{
    gatherColumns(pass, begin, end);
    BinaryImage& mask = *pass.mask;
    const int rows = pass.rows;
    const int maskRows = std::min(rows, std::max(mask.height, 0));
    const int maskWidth = mask.width;
    const bool shortcut = pass.staticModels && !pass.learnNow;
    const bool keepAnswers = pass.keepAnswers;
    constexpr int ahead = 6;  // models fetched ahead of use
    std::int32_t pending[maxGridHeight];
    float v[maxGridHeight];
    for (int x = end - 1; x >= begin; --x) {
        const int base = modelIndex(x, 0);
        pixelModelGS* models = pass.models + base;
        const std::uint32_t* in = gridSamples + base;
        if (shortcut) {
            const TopComponents* top = topComponents + base;
            std::uint8_t* late = deferred + base;
            int slow = 0;
            for (int y = 0; y < rows; ++y) {
                float sample[3];
                unpackSample(in[y], sample);
                // The first step of classify over the top two ranks: the
                // first match wins, and a background rank answers 1.0.
                const bool first = squaredDistance(sample, top[y].mean0) < top[y].limit0;
                const bool second = squaredDistance(sample, top[y].mean1) < top[y].limit1;
                const bool background = first || second;
                late[y] = static_cast<std::uint8_t>(first ? 1 : (second ? 2 : 0));
                v[y] = 1.0f;
                pending[slow] = y;
                slow += background ? 0 : 1;
            }
            for (int i = 0; i < slow; ++i) {
                if (i + ahead < slow)
                    prefetchModel(models + pending[i + ahead], classifyBytes);
                const int y = pending[i];
                float sample[3];
                unpackSample(in[y], sample);
                v[y] = models[y].classify(sample);
            }
        } else {
            for (int y = 0; y < rows; ++y) {
                if (y + ahead < rows)
                    prefetchModel(models + y + ahead,
                                  pass.learnNow ? learnBytes : classifyBytes);
                float sample[3];
                unpackSample(in[y], sample);
                pixelModelGS& model = models[y];
                v[y] = model.classify(sample);
                if (pass.learnNow)
                    model.learn();
                if (pass.staticModels) {
                    deferred[base + y] = 0;
                    refreshTop(model, topComponents[base + y]);
                }
            }
        }
        if (pass.directMask) {
            if (x < maskWidth) {
                std::uint8_t* maskCell = mask.data + x;
                for (int y = 0; y < maskRows; ++y)
                    maskCell[maskWidth * y] = v[y] < foregroundBelow ? 1 : 0;
            }
        } else {
            for (int y = 0; y < rows; ++y)
                mask.set(x, y, v[y] < foregroundBelow ? 1 : 0);
        }
        if (keepAnswers) {
            std::uint8_t* answer = answers + base;
            for (int y = 0; y < rows; ++y)
                answer[y] = v[y] == 1.0f ? answeredBackground
                                         : (v[y] == 0.8f ? answeredShadow : answeredOther);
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

    const bool staticModels = models == pixelModels;
    if (!staticModels) {
        // The cell records belong to the static models; another array is
        // classified through its own models only, and the shared sample
        // buffer must not lose what a static model has deferred.
        syncPixelModels();
    } else if (!topComponentsValid) {
        for (int i = 0; i < pixelModelCount; ++i)
            refreshTop(pixelModels[i], topComponents[i]);
        topComponentsValid = true;
    }

    GridPass pass;
    pass.frame = &frame;
    pass.models = models;
    pass.mask = &mask;
    pass.halfWidth = halfWidth;
    pass.rows = rows;
    pass.learnNow = learnNow;
    pass.keepAnswers = drawBinary;
    pass.staticModels = staticModels;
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
    const bool staticModels = models == pixelModels;
    for (int i = 0; i < pixelModelCount; ++i) {
        const pixelModelGS fresh(3, static_cast<int>(p.componentCount), p.matchThreshold,
                                 p.learningRateFloor, p.backgroundPortion, p.initialSigma,
                                 p.shadowThreshold);
        models[i] = fresh;
        if (staticModels) {
            refreshTop(models[i], topComponents[i]);
            deferred[i] = 0;
        }
    }
    if (staticModels)
        topComponentsValid = true;
}

void syncPixelModels()
{
    for (int i = 0; i < pixelModelCount; ++i)
        if (deferred[i] != 0) {
            pixelModelGS& m = pixelModels[i];
            unpackSample(gridSamples[i], m.sample);
            m.matchedRank = deferred[i] - 1;
            m.lastWasShadow = 0;
            deferred[i] = 0;
        }
    // The caller may change the models next: their records are read afresh.
    topComponentsValid = false;
}

void rebuildPixelModels(const PixelModelParameters& parameters)
{
    rebuildPixelModels(pixelModels, parameters);
}
