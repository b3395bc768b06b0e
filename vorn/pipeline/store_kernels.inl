// The kernels of one lane width on the working copy (lane_store.h): the
// segmentation of grid rows, and the copy's exchange with the static models.
// Included after model_blocks_impl.inl, in the same namespace.

// The blocks in the shared storage, as this width lays them out.
static_assert(sizeof(TopBlock) == laneCount * topBytesPerCell, "top blocks fill their storage");
static_assert(sizeof(LowerBlock) == laneCount * lowerBytesPerCell, "lower blocks fill their storage");
static_assert(sizeof(LearnBlock) == laneCount * learnBytesPerCell, "learn blocks fill their storage");
static_assert(maxGridWidth % laneCount == 0, "a grid row is whole blocks");
constexpr int storeBlocks = cells / laneCount;

namespace {

SharedParameters storeParameters;

inline TopBlock* topBlocks() { return reinterpret_cast<TopBlock*>(topBytes); }
inline LowerBlock* lowerBlocks() { return reinterpret_cast<LowerBlock*>(lowerBytes); }
inline LearnBlock* learnBlocks() { return reinterpret_cast<LearnBlock*>(learnBytes); }

inline StoredBlock storedBlock(int cell)
{
    const int b = cell / laneCount;
    return StoredBlock{topBlocks()[b], lowerBlocks()[b], learnBlocks()[b]};
}

// A learn step too rare for the lanes, through a model of the cell's state.
// The cell goes back to its lane when it fits, else its model owns it.
void learnThroughModel(int cell, int model, const float* sample)
{
    const SharedParameters& p = storeParameters;
    const int lane = cell % laneCount;
    pixelModelGS m(dimensions, components, p.matchThreshold,
                   p.learningRateFloor, p.backgroundPortion, p.initialSigma, p.shadowThreshold);
    const StoredBlock stored = storedBlock(cell);
    CellBlock block = loadBlock(stored);
    unpackLane(block, lane, m);
    for (int j = 0; j < dimensions; ++j)
        m.sample[j] = sample[j];
    m.matchedRank = static_cast<std::int8_t>(cellRecord[cell] & 0xff);
    m.lastWasShadow = (cellRecord[cell] & recordShadow) != 0 ? 1 : 0;
    m.learn();
    if (representable(m, p)) {
        packLane(m, block, lane);
        storeBlock(block, stored);
        // Renormalising may have moved the matched component.
        cellRecord[cell] = (cellRecord[cell] & ~(0xff | recordCurrent)) | (m.matchedRank & 0xff);
    } else {
        pixelModels[model] = m;
        modelOwned[cell] = 1;
        cellRecord[cell] = 0;
    }
}

constexpr bool littleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Lanes 0, 2, 4, ... of low followed by those of high.
inline LaneInt evenLanes(LaneInt low, LaneInt high)
{
#if defined(__clang__)
    LaneInt even;
    for (int i = 0; i < laneCount; ++i)
        even[i] = i < laneCount / 2 ? low[2 * i] : high[2 * i - laneCount];
    return even;
#else
    LaneInt index;
    for (int i = 0; i < laneCount; ++i)
        index[i] = 2 * i;
    return __builtin_shuffle(low, high, index);  // one permute
#endif
}

// Pixel words in memory order blue, green, red, packed with red in the low
// byte.
inline LaneInt redFirst(LaneInt word)
{
    const LaneInt byte = splatInt(0xff);
    return ((word >> 16) & byte) | (word & (byte << 8)) | ((word & byte) << 16);
}

// The samples of grid cells x0 .. x0 + laneCount - 1 of row y, packed; cells
// on the frame's border read as black, cells right of the grid as anything.
inline LaneInt rowSamples(const ZNTrgbImage& frame, const std::uint8_t* frameRow, int x0,
                          int interiorEnd)
{
    LaneInt packed = splatInt(0);
    if (frameRow == nullptr)
        return packed;
    const std::ptrdiff_t stride = 2 * frame.bytesPerPixel;
    if (littleEndian && frame.bytesPerPixel == 4 && x0 + laneCount <= interiorEnd) {
        // Four-byte pixels: the block's pixels and their right neighbours
        // are two vectors of whole pixels; the even ones are the samples.
        // The row holds them all (2x + 1 < width for an interior x).
        const std::uint8_t* p = frameRow + x0 * stride;
        LaneInt low, high;
        std::memcpy(&low, p, sizeof low);
        std::memcpy(&high, p + sizeof low, sizeof high);
        LaneInt word = evenLanes(low, high);
        if (x0 == 0)
            word[0] = 0;  // the frame's left border reads as black
        return redFirst(word);
    }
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
        return redFirst(word);
    }
    for (int i = 0; i < laneCount; ++i) {
        const int x = x0 + i;
        if (x >= 1 && x < interiorEnd)
            packed[i] = static_cast<std::int32_t>(packedSample(frameRow + x * stride));
    }
    return packed;
}

// Asks for a block's state ahead of its use: the lower ranks too (a wide
// block nearly always has a lane that needs them), and on learning frames
// the learn state, which is written.
inline void prefetchBlock(const StoredBlock& block, bool learnNow)
{
    const char* top = reinterpret_cast<const char*>(&block.top);
    for (std::size_t offset = 0; offset < sizeof(TopBlock); offset += 64)
        __builtin_prefetch(top + offset);
    const char* lower = reinterpret_cast<const char*>(&block.lower);
    for (std::size_t offset = 0; offset < sizeof(LowerBlock); offset += 64)
        __builtin_prefetch(lower + offset);
    if (learnNow) {
        const char* learn = reinterpret_cast<const char*>(&block.learn);
        for (std::size_t offset = 0; offset < sizeof(LearnBlock); offset += 64)
            __builtin_prefetch(learn + offset, 1);
    }
}

// Rows [begin, end) of the grid on the static models, laneCount cells of a
// row at a time. Each cell touches only its own state, mask byte and answer,
// so disjoint row ranges can run on different threads.
void classifyRows(const GridPass& pass, int begin, int end)
{
    const ZNTrgbImage& frame = *pass.frame;
    BinaryImage& mask = *pass.mask;
    const int halfWidth = frame.width / 2;
    const int interiorEnd = halfWidth;  // interior columns: 0 < 2x < width - 1
    const SharedParameters& p = storeParameters;
    const LaneInt all = splatInt(-1);
    const int maskColumns = std::min(halfWidth, mask.width);
    const std::ptrdiff_t blockBytes = 2 * laneCount * frame.bytesPerPixel;
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(frame.width) * frame.bytesPerPixel;
    const int rowBlocks = (halfWidth + laneCount - 1) / laneCount;
    for (int y = begin; y < end; ++y) {
        const bool rowInterior = 2 * y > 0 && 2 * y < frame.height - 1;
        const std::uint8_t* frameRow = rowInterior ? frame.pixelAddress(0, 2 * y) : nullptr;
        // A fresh frame is rarely cached: the next sampled row is fetched
        // while this one works, a block's share at a time.
        const bool nextInterior = y + 1 < end && 2 * (y + 1) < frame.height - 1;
        const char* nextRow =
            nextInterior ? reinterpret_cast<const char*>(frame.pixelAddress(0, 2 * (y + 1))) : nullptr;
        std::uint8_t* maskRow = pass.directMask && y < mask.height
                                    ? mask.data + static_cast<std::ptrdiff_t>(mask.width) * y
                                    : nullptr;
        for (int x0 = 0; x0 < halfWidth; x0 += laneCount) {
            const int cell0 = cellIndex(x0, y);
            const StoredBlock block = storedBlock(cell0);
            if (nextRow != nullptr)
                for (std::ptrdiff_t at = x0 * 2 * frame.bytesPerPixel, last = std::min(at + blockBytes, rowBytes);
                     at < last; at += 64)
                    __builtin_prefetch(nextRow + at);
            // The block a few blocks ahead is fetched while this one works;
            // near a row's end, one of the next row's first blocks, which
            // would otherwise start that row with a wait.
            constexpr int ahead = 4;
            const int aheadX = x0 + ahead * laneCount;
            if (aheadX < halfWidth)
                prefetchBlock(storedBlock(cell0 + ahead * laneCount), pass.learnNow);
            else if (y + 1 < end)
                prefetchBlock(storedBlock(cellIndex(aheadX - rowBlocks * laneCount, y + 1)),
                              pass.learnNow);
            // Usually every lane is a grid cell held in the block.
            LaneByte ownedBytes;
            std::memcpy(&ownedBytes, modelOwned + cell0, sizeof ownedBytes);
            LaneInt live = all;
            unsigned owned = 0;
            if (laneBits(__builtin_convertvector(ownedBytes, LaneInt) != 0) != 0 ||
                x0 + laneCount > halfWidth) {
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
                const LaneInt repeated = (previous == packed) & ((record & splatInt(recordCurrent)) != 0);
                LaneAnswers a;
                if (laneBits(live & ~repeated) == 0) {
                    // The low byte, signed.
                    a.matchedRank = ((record & splatInt(0xff)) ^ splatInt(0x80)) - splatInt(0x80);
                    a.shadow = (record & splatInt(recordShadow)) != 0;
                    a.background = (record & splatInt(recordBackground)) != 0;
                } else {
                    a = classifyBlock(block.top, block.lower, sample, live, p);
                }
                value = answerValue(a);
                LaneInt next = (a.matchedRank & splatInt(0xff)) | (a.shadow & splatInt(recordShadow)) |
                               splatInt(recordClassified);
                // Learning changes the state the answers came from.
                if (!pass.learnNow)
                    next |= (a.background & splatInt(recordBackground)) | splatInt(recordCurrent);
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
                    // A sample has three channels; station models never more
                    // (assignment keeps their sizes), so this is their classify.
                    value[i] = m.D <= dimensions ? m.classify(s) : 0.0f;
                    cellRecord[cell0 + i] = 0;
                    if (pass.learnNow)
                        m.learn();
                }
            // Lanes right of the grid (or model-owned ones) are set apart
            // above; the mask and answers take the grid's lanes.
            const LaneInt foreground = value < splat(foregroundBelow);
            if (maskRow != nullptr && x0 + laneCount <= maskColumns) {
                const LaneByte bytes = __builtin_convertvector(foreground & splatInt(1), LaneByte);
                std::memcpy(maskRow + x0, &bytes, sizeof bytes);
            } else {
                for (int i = 0; i < laneCount && x0 + i < halfWidth; ++i) {
                    const int x = x0 + i;
                    const int set = foreground[i] != 0 ? 1 : 0;
                    if (maskRow != nullptr) {
                        if (x < maskColumns)
                            maskRow[x] = static_cast<std::uint8_t>(set);
                    } else if (!pass.directMask) {
                        mask.set(x, y, set);
                    }
                }
            }
            if (pass.keepAnswers)
                for (int i = 0; i < laneCount && x0 + i < halfWidth; ++i)
                    answers[modelIndex(x0 + i, y)] = answerOf(value[i]);
        }
        if (pass.bitRows != nullptr && maskRow != nullptr)
            bitRowOf(maskRow, mask.width,
                     pass.bitRows + static_cast<std::ptrdiff_t>(y + 1) * pass.bitRowWords,
                     pass.bitRowWords);
    }
}

// The copy from the static models.
void load()
{
    storeParameters = parametersOf(pixelModels[0]);
    for (int y = 0; y < maxGridHeight; ++y)
        for (int x = 0; x < maxGridWidth; ++x) {
            const int cell = cellIndex(x, y);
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
}

// Every cell the fresh model.
void loadFresh(const pixelModelGS& fresh)
{
    storeParameters = parametersOf(fresh);
    const bool fits = representable(fresh, storeParameters);
    if (fits) {
        const StoredBlock first = storedBlock(0);
        CellBlock block = loadBlock(first);
        for (int lane = 0; lane < laneCount; ++lane)
            packLane(fresh, block, lane);
        storeBlock(block, first);
        for (int b = 1; b < storeBlocks; ++b) {
            topBlocks()[b] = topBlocks()[0];
            lowerBlocks()[b] = lowerBlocks()[0];
            learnBlocks()[b] = learnBlocks()[0];
        }
    }
    std::memset(modelOwned, fits ? 0 : 1, sizeof modelOwned);
    std::memset(cellRecord, 0, sizeof cellRecord);
}

// The static models from the copy.
void sync()
{
    for (int x = 0; x < maxGridWidth; ++x)
        for (int y = 0; y < maxGridHeight; ++y) {
            const int cell = cellIndex(x, y);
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
}

}  // namespace

constexpr Kernels kernels = {laneCount, classifyRows, load, loadFresh, sync};
