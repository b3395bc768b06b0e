// The working copy of the static pixel models while frames are segmented:
// the same state, laid out so that several grid cells (one per lane)
// classify and learn side by side. Each component lives in the slot of its
// rank, with its component index beside it, so no lane has to look through
// its ranking; this holds the same information as the model's order and
// index-addressed arrays, and the conversions in both directions are exact.
//
// A cell whose model this layout cannot hold (other sizes or parameters, a
// ranking that is not a permutation, counts outside the exact integer range
// of a float) is "model-owned": it is classified and learned through its
// pixelModelGS, as is any learn step that is too rare to be worth lanes
// (renormalising, a learning count below one).
//
// Included after lanes.inl, in the same namespace.

constexpr int components = pixelModelGS::stationK;  // K
constexpr int dimensions = pixelModelGS::stationD;  // D

// The state of the laneCount cells of a block, whole, as the learn step
// works on it.
struct CellBlock {
    LaneFloat mean[components][dimensions];  // by rank slot
    LaneFloat sigma[components];
    LaneInt activeCount;
    LaneInt backgroundCount;
    LaneFloat weight[components];
    LaneFloat key[components];
    LaneInt matchCount[components];
    LaneInt component[components];  // the component index of each rank slot
    LaneInt learnCount;
    LaneInt maintenanceCounter;
    LaneInt learningPhase;
    LaneFloat learningRate;
    LaneFloat maxSigma;
};

// The same state as it is stored, in three arrays so that a frame without
// learning streams only what classify reads: the two top-ranked components
// and the counts (nearly every background cell matches one of them), the
// other ranks when a cell of the block does not, and the rest only when
// learning.
constexpr int topRanks = 2;
struct RankSlot {
    LaneFloat mean[dimensions];
    LaneFloat sigma;
};
struct TopBlock {
    LaneInt counts;  // activeCount | backgroundCount << 8
    RankSlot slot[topRanks];
};
inline LaneInt activeOf(const TopBlock& top) { return top.counts & splatInt(0xff); }
inline LaneInt backgroundOf(const TopBlock& top) { return top.counts >> 8; }
inline LaneInt packedCounts(LaneInt active, LaneInt background) { return active | background << 8; }
struct LowerBlock {
    RankSlot slot[components - topRanks];  // the ranks below
};
// The component indices of a cell's ranks, packed: rank r's in bits
// 3r .. 3r + 2.
constexpr int rankingBits = 3;
static_assert(components <= (1 << rankingBits) && components * rankingBits <= 31,
              "a cell's ranking fits one lane");
struct LearnBlock {
    LaneFloat weight[components];
    LaneFloat key[components];
    LaneInt matchCount[components];
    LaneInt ranking;
    LaneInt learnCount;
    LaneInt maintenanceCounter;
    LaneInt learningPhase;
    LaneFloat learningRate;
    LaneFloat maxSigma;
};
struct StoredBlock {
    TopBlock& top;
    LowerBlock& lower;
    LearnBlock& learn;
};

CellBlock loadBlock(const StoredBlock& stored);
// Writes block back; parts no lane of which changed are not written.
void storeBlock(const CellBlock& block, const StoredBlock& stored);

// The parameters every cell held in blocks shares.
struct SharedParameters {
    float matchThreshold;
    float shadowThreshold;
    float backgroundPortion;
    float learningRateFloor;
    float initialSigma;
    std::int32_t phaseEndCount;  // the smallest N >= 1 with 1 / N below the floor
};

// What classify found for each lane.
struct LaneAnswers {
    LaneInt matchedRank;  // -1 for none
    LaneInt shadow;       // the shadow flag classify records (a mask)
    LaneInt background;   // matched a background rank (a mask)
};

// What classify returns: 1.0, 0.8, 0.5 or 0.0.
inline LaneFloat answerValue(const LaneAnswers& a)
{
    return select(a.background, splat(1.0f),
                  select(a.shadow, splat(0.8f),
                         select(a.matchedRank != splatInt(-1), splat(0.5f), splat(0.0f))));
}

bool sameParameters(const pixelModelGS& model, const SharedParameters& p);
SharedParameters parametersOf(const pixelModelGS& model);

// Whether model can be held in a lane with parameters p.
bool representable(const pixelModelGS& model, const SharedParameters& p);
// Writes model (representable) into lane of block, and back.
void packLane(const pixelModelGS& model, CellBlock& block, int lane);
// Writes the lane's state into model (which has the station's sizes and the
// shared parameters); sample, matchedRank and lastWasShadow are left alone.
void unpackLane(const CellBlock& block, int lane, pixelModelGS& model);


// Learn of every lane in lanes (a mask) from its sample and its answers.
// Lanes whose step is too rare for lanes are left untouched and returned as
// a mask: the caller learns them through their models.
LaneInt learnBlock(const StoredBlock& block, const LaneFloat sample[dimensions],
                   const LaneAnswers& answers, LaneInt lanes, const SharedParameters& p);

inline const RankSlot& rankSlot(const TopBlock& top, const LowerBlock& lower, int r)
{
    return r < topRanks ? top.slot[r] : lower.slot[r - topRanks];
}
inline RankSlot& rankSlot(TopBlock& top, LowerBlock& lower, int r)
{
    return r < topRanks ? top.slot[r] : lower.slot[r - topRanks];
}

// One rank of the match test: the first matching rank is kept.
inline void matchRank(const RankSlot& slot, int r, const LaneFloat x[dimensions],
                      LaneFloat lambda, LaneInt activeCount, LaneInt backgroundCount,
                      LaneInt& matched, LaneInt& background)
{
    const LaneFloat d0 = x[0] - slot.mean[0], d1 = x[1] - slot.mean[1], d2 = x[2] - slot.mean[2];
    LaneFloat distance = splat(0.0f);
    distance += d0 * d0;
    distance += d1 * d1;
    distance += d2 * d2;
    const LaneFloat limit = lambda * slot.sigma;
    const LaneInt rank = splatInt(r);
    const LaneInt hit =
        (distance < limit * limit) & (rank < activeCount) & (matched == splatInt(-1));
    matched = select(hit, rank, matched);
    background |= hit & (rank < backgroundCount);
}

// Classify of every lane's sample (red, green, blue per lane); lanes outside
// the mask live may come out as anything. Always inline: it runs for every
// block of every frame, and a call passes its answers through memory.
// The steps of pixelModelGS::classify and isShadow, lane by lane: the same
// operations in the same order. The top ranks are tested without branches;
// the lower ranks and the shadow test only when a live lane has not matched
// a background rank among them.
__attribute__((always_inline)) inline LaneAnswers classifyBlock(const TopBlock& top,
                                                                const LowerBlock& lower,
                                                                const LaneFloat x[dimensions],
                                                                LaneInt live,
                                                                const SharedParameters& p)
{
    const LaneFloat lambda = splat(p.matchThreshold);
    const LaneInt none = splatInt(-1);
    const LaneInt zero = splatInt(0);
    LaneInt matched = none;
    LaneInt background = zero;
    const LaneInt activeCount = activeOf(top), backgroundCount = backgroundOf(top);
    for (int r = 0; r < topRanks; ++r)
        matchRank(top.slot[r], r, x, lambda, activeCount, backgroundCount, matched, background);
    if (laneBits(live & ~background) != 0)
        for (int r = topRanks; r < components; ++r)
            matchRank(lower.slot[r - topRanks], r, x, lambda, activeCount, backgroundCount,
                      matched, background);
    LaneInt shadow = zero;
    if (laneBits(live & ~background) != 0) {
        LaneFloat sampleSquared = splat(0.0f);
        for (int j = 0; j < dimensions; ++j)
            sampleSquared += x[j] * x[j];
        const LaneFloat tau = splat(p.shadowThreshold);
        for (int r = 0; r < components; ++r) {
            const LaneInt considered = splatInt(r) < backgroundCount;
            if (!anyLane(considered))
                break;
            const RankSlot& slot = rankSlot(top, lower, r);
            LaneFloat mm = splat(0.0f), ms = splat(0.0f);
            for (int j = 0; j < dimensions; ++j) {
                mm += slot.mean[j] * slot.mean[j];
                ms += slot.mean[j] * x[j];
            }
            const LaneFloat length = squareRoot(mm);
            const LaneFloat projection = ms / length;
            const LaneFloat ratio = projection / length;
            const LaneFloat error = sampleSquared - projection * projection;
            const LaneFloat limit = lambda * slot.sigma;
            shadow |= considered & (length > splat(0.0f)) & (error < limit * limit) &
                      (tau < ratio) & (ratio < splat(1.0f));
        }
        shadow &= ~background;
    }
    LaneAnswers a;
    a.matchedRank = matched;
    a.shadow = shadow;
    a.background = background;
    return a;
}
