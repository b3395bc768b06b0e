#include "segmentation.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "grid_workers.h"
#include "model_blocks.h"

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
    int rows;             // grid rows classified: halfHeight - 1
    bool learnNow;
    bool keepAnswers;
    bool directMask;      // the mask's size fits its buffers: write bytes directly
};

// The working copy of the static models (see model_blocks.h), cell (x, y) at
// y * maxGridWidth + x, so that a block holds four neighbours of one grid row
// and a row of blocks samples one frame row in memory order. Beside it, what
// the last classify of each cell recorded for its next learn: the sample
// packed red | green << 8 | blue << 16, the matched rank and the shadow flag.
// A cell's model is written from here by syncPixelModels; a model-owned cell
// keeps everything in its model.
constexpr int storeCells = maxGridWidth * maxGridHeight;
static_assert(maxGridWidth % laneCount == 0, "a grid row is whole blocks");
constexpr int storeBlocks = storeCells / laneCount;
modelblocks::TopBlock topBlocks[storeBlocks];
modelblocks::LowerBlock lowerBlocks[storeBlocks];
modelblocks::LearnBlock learnBlocks[storeBlocks];
std::uint32_t cellSamples[storeCells];
// Per cell: matched rank in the low byte (signed), the shadow flag at bit 8,
// and bit 16 set when these and the sample are newer than the model's.
// The top byte remembers what classify answered for the stored sample while
// the cell's state has not changed since (bit 31 set): a static camera sees
// the same colour in most cells from one frame to the next, and classify is
// a function of the sample and the state, so that answer is exact.
std::int32_t cellRecord[storeCells];
constexpr std::int32_t recordShadow = 1 << 8, recordClassified = 1 << 16;
constexpr int memoShift = 24;  // matched rank + 1 in bits 24-26
constexpr std::int32_t memoShadow = 1 << 27, memoBackground = 1 << 28;
constexpr std::int32_t memoCurrent = static_cast<std::int32_t>(1u << 31);
std::uint8_t modelOwned[storeCells];
modelblocks::SharedParameters storeParameters;
bool storeValid = false;

inline int storeIndex(int x, int y) { return y * maxGridWidth + x; }

inline modelblocks::StoredBlock storedBlock(int cell)
{
    const int b = cell / laneCount;
    return modelblocks::StoredBlock{topBlocks[b], lowerBlocks[b], learnBlocks[b]};
}

void unpackSample(std::uint32_t packed, float* sample)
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

inline std::uint8_t answerOf(float v)
{
    return v == 1.0f ? answeredBackground : (v == 0.8f ? answeredShadow : answeredOther);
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

// A learn step too rare for the lanes, through a model of the cell's state.
// The cell goes back to its lane when it fits, else its model owns it.
void learnThroughModel(int cell, int model, const float* sample)
{
    const modelblocks::SharedParameters& p = storeParameters;
    const int lane = cell % laneCount;
    pixelModelGS m(modelblocks::dimensions, modelblocks::components, p.matchThreshold,
                   p.learningRateFloor, p.backgroundPortion, p.initialSigma, p.shadowThreshold);
    const modelblocks::StoredBlock stored = storedBlock(cell);
    modelblocks::CellBlock block = modelblocks::loadBlock(stored);
    modelblocks::unpackLane(block, lane, m);
    for (int j = 0; j < modelblocks::dimensions; ++j)
        m.sample[j] = sample[j];
    m.matchedRank = static_cast<std::int8_t>(cellRecord[cell] & 0xff);
    m.lastWasShadow = (cellRecord[cell] & recordShadow) != 0 ? 1 : 0;
    m.learn();
    if (modelblocks::representable(m, p)) {
        modelblocks::packLane(m, block, lane);
        modelblocks::storeBlock(block, stored);
        // Renormalising may have moved the matched component.
        cellRecord[cell] = (cellRecord[cell] & ~(0xff | memoCurrent)) | (m.matchedRank & 0xff);
    } else {
        pixelModels[model] = m;
        modelOwned[cell] = 1;
        cellRecord[cell] = 0;
    }
}

constexpr bool littleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The samples of grid cells x0 .. x0 + laneCount - 1 of row y, packed; cells
// on the frame's border read as black, cells right of the grid as anything.
inline LaneInt rowSamples(const ZNTrgbImage& frame, const std::uint8_t* frameRow, int x0,
                          int interiorEnd)
{
    LaneInt packed = splatInt(0);
    if (frameRow == nullptr)
        return packed;
    const std::ptrdiff_t stride = 2 * frame.bytesPerPixel;
    if (littleEndian && x0 >= 1 && x0 + laneCount <= interiorEnd) {
        // Four bytes from each pixel: the fourth is its own or the next
        // pixel's (2x + 1 < width for an interior x), never past the row.
        const std::uint8_t* p = frameRow + x0 * stride;
        LaneInt word;
        for (int i = 0; i < laneCount; ++i, p += stride) {
            std::int32_t w;
            std::memcpy(&w, p, sizeof w);
            word[i] = w;
        }
        // Memory order blue, green, red: red to the low byte.
        const LaneInt byte = splatInt(0xff);
        return ((word >> 16) & byte) | (word & (byte << 8)) | ((word & byte) << 16);
    }
    for (int i = 0; i < laneCount; ++i) {
        const int x = x0 + i;
        if (x >= 1 && x < interiorEnd)
            packed[i] = static_cast<std::int32_t>(packedSample(frameRow + x * stride));
    }
    return packed;
}

// One byte per lane, 1 where the lane's bit is set: the mask bytes of a block.
constexpr std::uint32_t maskBytes(unsigned bits)
{
    return (bits & 1u) | (bits & 2u) << 7 | (bits & 4u) << 14 | (bits & 8u) << 21;
}
static_assert(laneCount == 4, "four mask bytes per block");

// Rows [begin, end) of the grid on the static models, laneCount cells of a
// row at a time. Each cell touches only its own state, mask byte and answer,
// so disjoint row ranges can run on different threads.
void classifyStoreRows(const GridPass& pass, int begin, int end)
{
    using namespace modelblocks;
    const ZNTrgbImage& frame = *pass.frame;
    BinaryImage& mask = *pass.mask;
    const int halfWidth = frame.width / 2;
    const int interiorEnd = halfWidth;  // interior columns: 0 < 2x < width - 1
    const SharedParameters& p = storeParameters;
    const LaneInt all = splatInt(-1);
    const int maskColumns = std::min(halfWidth, mask.width);
    for (int y = begin; y < end; ++y) {
        const bool rowInterior = 2 * y > 0 && 2 * y < frame.height - 1;
        const std::uint8_t* frameRow = rowInterior ? frame.pixelAddress(0, 2 * y) : nullptr;
        std::uint8_t* maskRow = pass.directMask && y < mask.height
                                    ? mask.data + static_cast<std::ptrdiff_t>(mask.width) * y
                                    : nullptr;
        for (int x0 = 0; x0 < halfWidth; x0 += laneCount) {
            const int cell0 = storeIndex(x0, y);
            const StoredBlock block = storedBlock(cell0);
            // The top block a few blocks ahead, fetched while this one works.
            constexpr int ahead = 4;
            if (x0 + ahead * laneCount < halfWidth) {
                const char* next = reinterpret_cast<const char*>(&block.top + ahead);
                for (std::size_t offset = 0; offset < sizeof(TopBlock); offset += 64)
                    __builtin_prefetch(next + offset);
            }
            // Usually every lane is a grid cell held in the block.
            std::uint32_t ownedBytes;
            static_assert(laneCount == sizeof ownedBytes, "one owned byte per lane");
            std::memcpy(&ownedBytes, modelOwned + cell0, sizeof ownedBytes);
            LaneInt live = all;
            unsigned owned = 0;
            if (ownedBytes != 0 || x0 + laneCount > halfWidth) {
                for (int i = 0; i < laneCount; ++i) {
                    const bool inGrid = x0 + i < halfWidth;
                    const bool byModel = inGrid && modelOwned[cell0 + i] != 0;
                    owned |= (byModel ? 1u : 0u) << i;
                    live[i] = inGrid && !byModel ? -1 : 0;
                }
            }
            const LaneInt packed = rowSamples(frame, frameRow, x0, interiorEnd);
            LaneInt previous;
            std::memcpy(&previous, cellSamples + cell0, sizeof previous);
            std::memcpy(cellSamples + cell0, &packed, sizeof packed);
            LaneFloat sample[dimensions];
            sample[0] = toFloat(packed & splatInt(0xff));
            sample[1] = toFloat((packed >> 8) & splatInt(0xff));
            sample[2] = toFloat(packed >> 16);
            LaneFloat value = splat(0.0f);
            if (anyLane(live)) {
                LaneInt record;
                std::memcpy(&record, cellRecord + cell0, sizeof record);
                const LaneInt repeated = (previous == packed) & ((record & splatInt(memoCurrent)) != 0);
                LaneAnswers a;
                if (laneBits(live & ~repeated) == 0) {
                    a.matchedRank = ((record >> memoShift) & splatInt(7)) - splatInt(1);
                    a.shadow = (record & splatInt(memoShadow)) != 0;
                    a.background = (record & splatInt(memoBackground)) != 0;
                } else {
                    a = classifyBlock(block.top, block.lower, sample, live, p);
                }
                value = answerValue(a);
                LaneInt next = (a.matchedRank & splatInt(0xff)) | (a.shadow & splatInt(recordShadow)) |
                               splatInt(recordClassified);
                // Learning changes the state the answers came from.
                if (!pass.learnNow)
                    next |= ((a.matchedRank + splatInt(1)) << memoShift) |
                            (a.shadow & splatInt(memoShadow)) |
                            (a.background & splatInt(memoBackground)) | splatInt(memoCurrent);
                // Lanes that are not live keep their records.
                record = select(live, next, record);
                std::memcpy(cellRecord + cell0, &record, sizeof record);
                if (pass.learnNow) {
                    const unsigned rare = laneBits(learnBlock(block, sample, a, live, p));
                    for (int i = 0; i < laneCount; ++i)
                        if ((rare >> i) & 1u) {
                            const float s[dimensions] = {sample[0][i], sample[1][i], sample[2][i]};
                            learnThroughModel(cell0 + i, modelIndex(x0 + i, y), s);
                        }
                }
            }
            for (int i = 0; owned != 0 && i < laneCount; ++i)
                if ((owned >> i) & 1u) {
                    pixelModelGS& m = pixelModels[modelIndex(x0 + i, y)];
                    float s[dimensions];
                    unpackSample(cellSamples[cell0 + i], s);
                    value[i] = m.classify(s);
                    cellRecord[cell0 + i] = 0;
                    if (pass.learnNow)
                        m.learn();
                }
            // Lanes right of the grid (or model-owned ones) are set apart
            // above; the mask and answers take the grid's lanes.
            const unsigned foreground = laneBits(value < splat(foregroundBelow));
            if (maskRow != nullptr && x0 + laneCount <= maskColumns) {
                const std::uint32_t bytes = maskBytes(foreground);
                std::memcpy(maskRow + x0, &bytes, sizeof bytes);
            } else {
                for (int i = 0; i < laneCount && x0 + i < halfWidth; ++i) {
                    const int x = x0 + i;
                    if (maskRow != nullptr) {
                        if (x < maskColumns)
                            maskRow[x] = (foreground >> i) & 1u;
                    } else if (!pass.directMask) {
                        mask.set(x, y, (foreground >> i) & 1u);
                    }
                }
            }
            if (pass.keepAnswers)
                for (int i = 0; i < laneCount && x0 + i < halfWidth; ++i)
                    answers[modelIndex(x0 + i, y)] = answerOf(value[i]);
        }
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

// Brings the working copy up to date with the static models.
void loadStore()
{
    using namespace modelblocks;
    storeParameters = parametersOf(pixelModels[0]);
    for (int y = 0; y < maxGridHeight; ++y)
        for (int x = 0; x < maxGridWidth; ++x) {
            const int cell = storeIndex(x, y);
            const bool fits = representable(pixelModels[modelIndex(x, y)], storeParameters);
            if (fits) {
                const StoredBlock stored = storedBlock(cell);
                CellBlock block = loadBlock(stored);
                packLane(pixelModels[modelIndex(x, y)], block, cell % laneCount);
                storeBlock(block, stored);
            }
            modelOwned[cell] = fits ? 0 : 1;
            cellRecord[cell] = 0;
        }
    storeValid = true;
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
    if (staticModels && !storeValid)
        loadStore();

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
            classifyStoreRows(pass, share(rows, part), share(rows, part + 1));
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
    using namespace modelblocks;
    const pixelModelGS fresh(3, static_cast<int>(p.componentCount), p.matchThreshold,
                             p.learningRateFloor, p.backgroundPortion, p.initialSigma,
                             p.shadowThreshold);
    for (int i = 0; i < pixelModelCount; ++i)
        models[i] = fresh;
    if (models != pixelModels)
        return;
    // The working copy: every cell the fresh model.
    storeParameters = parametersOf(fresh);
    const bool fits = representable(fresh, storeParameters);
    if (fits) {
        const StoredBlock first = storedBlock(0);
        CellBlock block = loadBlock(first);
        for (int lane = 0; lane < laneCount; ++lane)
            packLane(fresh, block, lane);
        storeBlock(block, first);
        for (int b = 1; b < storeBlocks; ++b) {
            topBlocks[b] = topBlocks[0];
            lowerBlocks[b] = lowerBlocks[0];
            learnBlocks[b] = learnBlocks[0];
        }
    }
    std::memset(modelOwned, fits ? 0 : 1, sizeof modelOwned);
    std::memset(cellRecord, 0, sizeof cellRecord);
    storeValid = true;
}

void syncPixelModels()
{
    using namespace modelblocks;
    if (!storeValid)
        return;
    for (int x = 0; x < maxGridWidth; ++x)
        for (int y = 0; y < maxGridHeight; ++y) {
            const int cell = storeIndex(x, y);
            if (modelOwned[cell] != 0)
                continue;
            pixelModelGS& m = pixelModels[modelIndex(x, y)];
            unpackLane(loadBlock(storedBlock(cell)), cell % laneCount, m);
            const std::int32_t record = cellRecord[cell];
            if ((record & recordClassified) != 0) {
                unpackSample(cellSamples[cell], m.sample);
                m.matchedRank = static_cast<std::int8_t>(record & 0xff);
                m.lastWasShadow = (record & recordShadow) != 0 ? 1 : 0;
            }
        }
    // The caller may change the models next: the working copy is read afresh.
    storeValid = false;
}

void rebuildPixelModels(const PixelModelParameters& parameters)
{
    rebuildPixelModels(pixelModels, parameters);
}
