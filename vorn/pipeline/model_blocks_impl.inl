// The operations declared in model_blocks.inl. Included after it, in the
// same namespace.

namespace {

constexpr std::int32_t maintenanceInterval = 100000;  // as pixelModelGS::learn
// Counts at or above this leave lanes: their conversion to float and their
// increment must stay exact in signed 32-bit lanes.
constexpr std::int32_t largestLaneCount = 0x7ffffff0;

// The smallest N >= 1 for which 1.0 / N, in double, is below floor: the
// learn call that ends the learning phase. 1.0 / N falls as N grows, so the
// test "1.0 / N < floor" is the same as "N >= this" for every N >= 1.
std::int32_t phaseEnd(float floor)
{
    const double f = floor;
    if (!(f > 0.0) || 1.0 / f > 2.0e9)
        return INT32_MAX;  // never below the floor within the count's range
    std::int64_t n = static_cast<std::int64_t>(std::floor(1.0 / f));
    if (n < 1)
        n = 1;
    while (n > 1 && 1.0 / static_cast<double>(n - 1) < f)
        --n;
    while (!(1.0 / static_cast<double>(n) < f))
        ++n;
    return static_cast<std::int32_t>(n);
}

inline LaneInt slotIs(LaneInt slot, int r) { return slot == splatInt(r); }

// Where mask is set, a and b trade values.
template <typename Lanes>
inline void swapWhere(LaneInt mask, Lanes& a, Lanes& b)
{
    const Lanes t = a;
    a = select(mask, b, t);
    b = select(mask, t, b);
}

void swapSlots(CellBlock& b, int upper, LaneInt mask)
{
    const int lower = upper - 1;
    for (int j = 0; j < dimensions; ++j)
        swapWhere(mask, b.mean[upper][j], b.mean[lower][j]);
    swapWhere(mask, b.sigma[upper], b.sigma[lower]);
    swapWhere(mask, b.weight[upper], b.weight[lower]);
    swapWhere(mask, b.key[upper], b.key[lower]);
    swapWhere(mask, b.matchCount[upper], b.matchCount[lower]);
    swapWhere(mask, b.component[upper], b.component[lower]);
}

// The re-rank after a learn step: the changed entry, at rank at, moves up
// where up is set while its key is strictly greater than the one above,
// then down where down is set while strictly smaller than the one below
// (among the active ranks). swap(upper, mask) trades ranks upper - 1 and
// upper, keys included, where mask is set.
template <typename Swap>
void rerank(LaneInt at, LaneInt up, LaneInt down, const LaneFloat* keys, LaneInt active, Swap swap)
{
    for (int r = components - 1; r > 0; --r) {
        const LaneInt moves = up & slotIs(at, r) & (keys[r] > keys[r - 1]);
        if (anyLane(moves)) {
            swap(r, moves);
            at = select(moves, splatInt(r - 1), at);
        }
    }
    for (int r = 0; r < components - 1; ++r) {
        const LaneInt moves = down & slotIs(at, r) & (splatInt(r) < active - splatInt(1)) &
                              (keys[r] < keys[r + 1]);
        if (anyLane(moves)) {
            swap(r + 1, moves);
            at = select(moves, splatInt(r + 1), at);
        }
    }
}

}  // namespace

SharedParameters parametersOf(const pixelModelGS& m)
{
    return SharedParameters{m.matchThreshold, m.shadowThreshold, m.backgroundPortion,
                            m.learningRateFloor, m.initialSigma, phaseEnd(m.learningRateFloor)};
}

bool sameParameters(const pixelModelGS& m, const SharedParameters& p)
{
    // Bit for bit: the lanes compute with p's values.
    return std::memcmp(&m.matchThreshold, &p.matchThreshold, 4) == 0 &&
           std::memcmp(&m.shadowThreshold, &p.shadowThreshold, 4) == 0 &&
           std::memcmp(&m.backgroundPortion, &p.backgroundPortion, 4) == 0 &&
           std::memcmp(&m.learningRateFloor, &p.learningRateFloor, 4) == 0 &&
           std::memcmp(&m.initialSigma, &p.initialSigma, 4) == 0;
}

bool representable(const pixelModelGS& m, const SharedParameters& p)
{
    if (m.D != dimensions || m.K != components || !sameParameters(m, p))
        return false;
    if (m.activeCount < 0 || m.activeCount > components || m.backgroundCount < 0 ||
        m.backgroundCount > components)
        return false;
    unsigned seen = 0;
    for (int r = 0; r < components; ++r) {
        const int k = m.order[r];
        if (k < 0 || k >= components || (seen & (1u << k)) != 0)
            return false;
        seen |= 1u << k;
        if (m.matchCount[k] >= static_cast<std::uint32_t>(largestLaneCount))
            return false;
    }
    return true;
}

void packLane(const pixelModelGS& m, CellBlock& b, int lane)
{
    for (int r = 0; r < components; ++r) {
        const int k = m.order[r];
        for (int j = 0; j < dimensions; ++j)
            b.mean[r][j][lane] = m.mean[k * dimensions + j];
        b.sigma[r][lane] = m.sigma[k];
        b.weight[r][lane] = m.weight[k];
        b.key[r][lane] = m.key[k];
        b.matchCount[r][lane] = static_cast<std::int32_t>(m.matchCount[k]);
        b.component[r][lane] = k;
    }
    b.activeCount[lane] = m.activeCount;
    b.backgroundCount[lane] = m.backgroundCount;
    b.learnCount[lane] = m.learnCount;
    b.maintenanceCounter[lane] = m.maintenanceCounter;
    b.learningPhase[lane] = m.learningPhase;
    b.learningRate[lane] = m.learningRate;
    b.maxSigma[lane] = m.maxSigma;
}

void unpackLane(const CellBlock& b, int lane, pixelModelGS& m)
{
    for (int r = 0; r < components; ++r) {
        const int k = b.component[r][lane];
        m.order[r] = k;
        for (int j = 0; j < dimensions; ++j)
            m.mean[k * dimensions + j] = b.mean[r][j][lane];
        m.sigma[k] = b.sigma[r][lane];
        m.weight[k] = b.weight[r][lane];
        m.key[k] = b.key[r][lane];
        m.matchCount[k] = static_cast<std::uint32_t>(b.matchCount[r][lane]);
    }
    m.activeCount = b.activeCount[lane];
    m.backgroundCount = b.backgroundCount[lane];
    m.learnCount = b.learnCount[lane];
    m.maintenanceCounter = b.maintenanceCounter[lane];
    m.learningPhase = b.learningPhase[lane];
    m.learningRate = b.learningRate[lane];
    m.maxSigma = b.maxSigma[lane];
}

namespace {

inline bool sameSlot(const RankSlot& a, const RankSlot& b)
{
    LaneInt differ = splatInt(0);
    for (int j = 0; j < dimensions; ++j)
        differ |= (LaneInt)a.mean[j] ^ (LaneInt)b.mean[j];
    differ |= (LaneInt)a.sigma ^ (LaneInt)b.sigma;
    return !anyLane(differ != splatInt(0));
}

}  // namespace

namespace {

inline LaneInt componentAt(LaneInt ranking, int r)
{
    return (ranking >> (rankingBits * r)) & splatInt((1 << rankingBits) - 1);
}
inline LaneInt packedRanking(const LaneInt index[components])
{
    LaneInt ranking = splatInt(0);
    for (int r = 0; r < components; ++r)
        ranking |= index[r] << (rankingBits * r);
    return ranking;
}

// The fields a CellBlock shares with a LearnBlock, either way (the ranking
// apart).
template <typename From, typename To>
void copyLearnState(const From& from, To& to)
{
    for (int r = 0; r < components; ++r) {
        to.weight[r] = from.weight[r];
        to.key[r] = from.key[r];
        to.matchCount[r] = from.matchCount[r];
    }
    to.learnCount = from.learnCount;
    to.maintenanceCounter = from.maintenanceCounter;
    to.learningPhase = from.learningPhase;
    to.learningRate = from.learningRate;
    to.maxSigma = from.maxSigma;
}

}  // namespace

CellBlock loadBlock(const StoredBlock& stored)
{
    CellBlock b;
    for (int r = 0; r < components; ++r) {
        const RankSlot& slot = rankSlot(stored.top, stored.lower, r);
        for (int j = 0; j < dimensions; ++j)
            b.mean[r][j] = slot.mean[j];
        b.sigma[r] = slot.sigma;
    }
    b.activeCount = activeOf(stored.top);
    b.backgroundCount = backgroundOf(stored.top);
    copyLearnState(stored.learn, b);
    for (int r = 0; r < components; ++r)
        b.component[r] = componentAt(stored.learn.ranking, r);
    return b;
}

void storeBlock(const CellBlock& b, const StoredBlock& stored)
{
    // A line written with the values it holds still goes back to memory:
    // unchanged rank slots are left alone.
    for (int r = 0; r < components; ++r) {
        RankSlot slot;
        for (int j = 0; j < dimensions; ++j)
            slot.mean[j] = b.mean[r][j];
        slot.sigma = b.sigma[r];
        RankSlot& to = rankSlot(stored.top, stored.lower, r);
        if (!sameSlot(slot, to))
            to = slot;
    }
    stored.top.counts = packedCounts(b.activeCount, b.backgroundCount);
    copyLearnState(b, stored.learn);
    stored.learn.ranking = packedRanking(b.component);
}

namespace {

// pixelModelGS::updateBackgroundCount lane by lane: the top ranks whose
// weights, added in rank order, first reach the background portion.
LaneInt backgroundCount(const LaneFloat weight[components], LaneInt active,
                        const SharedParameters& p)
{
    LaneInt counted = splatInt(0);
    if (p.backgroundPortion > 0.0f) {
        const LaneFloat portion = splat(p.backgroundPortion);
        LaneFloat sum = splat(0.0f);
        LaneInt going = splatInt(-1);
        for (int r = 0; r < components; ++r) {
            going &= (splatInt(r) < active) & (sum < portion);
            sum = select(going, sum + weight[r], sum);
            counted += going & splatInt(1);
        }
    }
    return counted;
}

// The steps of pixelModelGS::learn and addComponent, lane by lane, from state
// b into n. Each lane is in one of four cases: its sample matched a
// component, or it adds the first component, or a further one, or replaces
// the lowest-ranked one. Every field of b is read before n's is written, so
// n may be b itself.
void learnLanes(const CellBlock& b, CellBlock& n, const LaneFloat x[dimensions],
                const LaneAnswers& answers, const SharedParameters& p)
{
    const LaneInt zero = splatInt(0), one = splatInt(1);

    // Step 1: the learning rate.
    const LaneInt inPhase = b.learningPhase == one;
    const LaneInt count = b.learnCount + (inPhase & one);
    const LaneInt ends = inPhase & (count >= splatInt(p.phaseEndCount));
    LaneFloat rate = select(inPhase, splat(1.0f) / toFloat(count), b.learningRate);
    rate = select(ends, splat(p.learningRateFloor), rate);
    n.learningPhase = select(ends, zero, b.learningPhase);
    const LaneInt stillInPhase = n.learningPhase == one;
    n.learnCount = count;
    // Step 2: renormalising is left to the model.
    n.maintenanceCounter = b.maintenanceCounter + one;

    const LaneInt rank = answers.matchedRank;
    const LaneInt active = b.activeCount;
    const LaneInt matched = rank >= zero;
    const LaneInt first = ~matched & (active == zero);
    const LaneInt adding = ~matched & (active > zero) & (active < splatInt(components));
    const LaneInt replacing = ~matched & (active == splatInt(components));
    const LaneInt slot = select(matched, rank, select(adding, active, select(replacing,
                                                   splatInt(components - 1), zero)));

    // A replacement during the learning phase gives back the replaced
    // component's matches.
    const LaneInt giveBack = replacing & stillInPhase;
    n.learnCount = select(giveBack, count - b.matchCount[components - 1], n.learnCount);
    rate = select(giveBack, splat(1.0f) / toFloat(n.learnCount), rate);
    n.learningRate = rate;

    // The largest sigma among the others when the changed one was the largest.
    LaneFloat targetSigma = splat(0.0f);
    for (int r = 0; r < components; ++r)
        targetSigma = select(slotIs(slot, r), b.sigma[r], targetSigma);
    LaneFloat largest = splat(0.0f);
    for (int r = 0; r < components; ++r) {
        const LaneInt other = (splatInt(r) < active) & ~slotIs(slot, r);
        largest = select(other & (b.sigma[r] > largest), b.sigma[r], largest);
    }
    n.maxSigma = select((matched | replacing) & (targetSigma >= b.maxSigma), largest, b.maxSigma);

    const LaneFloat decay = splat(1.0f) - rate;
    LaneFloat oldWeight = splat(0.0f);
    for (int r = 0; r < components; ++r)
        oldWeight = select(slotIs(slot, r), b.weight[r], oldWeight);
    const LaneFloat rescale = (splat(1.0f) - rate) / (splat(1.0f) - oldWeight);
    const LaneFloat sigmaZero = splat(p.initialSigma);
    for (int r = 0; r < components; ++r) {
        const LaneInt target = slotIs(slot, r);
        // The matched component.
        const LaneInt update = target & matched;
        n.weight[r] = select(update, decay * b.weight[r] + rate, b.weight[r]);
        const LaneInt follow = update & stillInPhase;
        if (anyLane(follow)) {
            const LaneInt matches = b.matchCount[r] + one;
            n.matchCount[r] = select(follow, matches, b.matchCount[r]);
            const LaneFloat rho = splat(1.0f) / toFloat(matches);
            const LaneFloat keep = splat(1.0f) - rho;
            LaneFloat s = splat(0.0f);
            for (int j = 0; j < dimensions; ++j) {
                const LaneFloat m = keep * b.mean[r][j] + rho * x[j];
                n.mean[r][j] = select(follow, m, b.mean[r][j]);
                const LaneFloat d = x[j] - m;
                s += d * d;
            }
            const LaneFloat sigma = b.sigma[r];
            n.sigma[r] = select(follow, squareRoot(keep * (sigma * sigma) + rho * s), sigma);
        }
        n.maxSigma = select(update & (n.sigma[r] > n.maxSigma), n.sigma[r], n.maxSigma);
        // A new component in this slot.
        const LaneInt fresh = target & ~matched;
        for (int j = 0; j < dimensions; ++j)
            n.mean[r][j] = select(fresh, x[j], n.mean[r][j]);
        n.sigma[r] = select(fresh, select(first, sigmaZero, n.maxSigma), n.sigma[r]);
        n.weight[r] = select(fresh, select(first, splat(1.0f), rate), n.weight[r]);
        n.matchCount[r] =
            select(fresh & (first | adding | giveBack), one, n.matchCount[r]);
        n.key[r] = select(target, n.weight[r] / n.sigma[r], b.key[r]);
        // The others.
        const LaneInt others = ~target & (splatInt(r) < active);
        const LaneFloat factor = select(replacing, rescale, decay);
        n.weight[r] = select(others, n.weight[r] * factor, n.weight[r]);
        n.key[r] = select(others, n.key[r] * factor, n.key[r]);
    }
    n.activeCount = select(first, one, select(adding, active + one, active));

    // Re-rank: the changed entry moves up, then a matched one down.
    rerank(slot, ~first, matched, n.key, active,
           [&](int upper, LaneInt mask) { swapSlots(n, upper, mask); });

    // The background count: the first component adds one, the others count
    // weights in rank order up to the background portion.
    n.backgroundCount =
        select(first, b.backgroundCount + one, backgroundCount(n.weight, n.activeCount, p));

}

// The lanes learnLanes cannot take: renormalising (left to the model), a
// learning count that would not be above zero, a first component that
// would not be component 0, a match count beyond the lanes' exact range.
LaneInt rareLanes(const CellBlock& b, const LaneAnswers& answers)
{
    const LaneInt zero = splatInt(0), one = splatInt(1);
    const LaneInt inPhase = b.learningPhase == one;
    const LaneInt count = b.learnCount + (inPhase & one);
    const LaneInt matched = answers.matchedRank >= zero;
    LaneInt targetCount = zero;
    for (int r = 0; r < components; ++r)
        targetCount = select(answers.matchedRank == splatInt(r), b.matchCount[r], targetCount);
    return (b.maintenanceCounter + one >= splatInt(maintenanceInterval)) |
           (inPhase & (count < one)) | (~matched & (b.activeCount == zero) & (b.component[0] != zero)) |
           (matched & inPhase & (targetCount >= splatInt(largestLaneCount)));
}

// The common learn: each lane of the block matched a component, or adds one
// to a model that has some, or replaces its lowest-ranked one, and nothing
// rare happens. The same steps as learnLanes for those cases, on the stored
// block directly, each rank slot updated only when a lane changed it or the
// ranking moved it. Returns false, with nothing written, when a lane needs a
// step too rare for it or adds a model's first component (learnLanes and the
// models then take the block).
bool learnCommon(const StoredBlock& stored, const LaneFloat x[dimensions], LaneInt rank,
                 const SharedParameters& p)
{
    const LaneInt zero = splatInt(0), one = splatInt(1);
    TopBlock& top = stored.top;
    LearnBlock& l = stored.learn;
    const LaneInt active = activeOf(top);
    const LaneInt matched = rank >= zero;
    const LaneInt fresh = ~matched;  // a new component
    const LaneInt replacing = fresh & (active == splatInt(components));
    const LaneInt adding = fresh & ~replacing;
    // The slot each lane changes: its match, the first free one, or the last.
    const LaneInt slot = select(matched, rank, select(adding, active, splatInt(components - 1)));
    const LaneInt inPhase = l.learningPhase == one;
    const LaneInt count = l.learnCount + (inPhase & one);
    const LaneInt maintenance = l.maintenanceCounter + one;
    LaneInt isTarget[components];
    LaneInt targetCount = zero;
    LaneFloat targetSigma = splat(0.0f);
    for (int r = 0; r < components; ++r) {
        isTarget[r] = slot == splatInt(r);
        targetCount = select(isTarget[r], l.matchCount[r], targetCount);
        targetSigma = select(isTarget[r], rankSlot(top, stored.lower, r).sigma, targetSigma);
    }
    if (anyLane((maintenance >= splatInt(maintenanceInterval)) | (inPhase & (count < one)) |
                (matched & inPhase & (targetCount >= splatInt(largestLaneCount))) |
                (fresh & (active <= zero))))
        return false;
    const LaneInt ends = inPhase & (count >= splatInt(p.phaseEndCount));
    LaneFloat rate = select(inPhase, splat(1.0f) / toFloat(count), l.learningRate);
    rate = select(ends, splat(p.learningRateFloor), rate);
    const LaneInt phase = select(ends, zero, l.learningPhase);
    const LaneInt stillInPhase = phase == one;
    // A replacement during the learning phase gives back the replaced
    // component's matches.
    const LaneInt giveBack = replacing & stillInPhase;
    LaneInt learnCount = count;
    if (anyLane(giveBack)) {
        learnCount = select(giveBack, count - l.matchCount[components - 1], count);
        rate = select(giveBack, splat(1.0f) / toFloat(learnCount), rate);
    }

    LaneFloat maxSigma = l.maxSigma;
    const LaneInt searchMax = ~adding & (targetSigma >= maxSigma);
    if (anyLane(searchMax)) {
        LaneFloat largest = splat(0.0f);
        for (int r = 0; r < components; ++r) {
            const LaneFloat sigma = rankSlot(top, stored.lower, r).sigma;
            largest = select((splatInt(r) < active) & ~isTarget[r] & (sigma > largest), sigma,
                             largest);
        }
        maxSigma = select(searchMax, largest, maxSigma);
    }

    const LaneFloat decay = splat(1.0f) - rate;
    // A replacement rescales the others so that the weights keep their sum.
    LaneFloat factor = decay;
    if (anyLane(replacing)) {
        LaneFloat oldWeight = splat(0.0f);
        for (int r = 0; r < components; ++r)
            oldWeight = select(isTarget[r], l.weight[r], oldWeight);
        factor = select(replacing, (splat(1.0f) - rate) / (splat(1.0f) - oldWeight), decay);
    }
    LaneFloat weights[components], keys[components];
    LaneInt matches[components];
    // Each lane updates one slot, its target's: the ranks' targets are
    // gathered into one set of lanes, updated with one division and one
    // square root per block, and put back.
    RankSlot target{};
    LaneFloat targetWeight = splat(0.0f);
    unsigned targetRanks = 0;  // ranks some lane targets
    for (int r = 0; r < components; ++r) {
        const LaneInt other = (splatInt(r) < active) & ~isTarget[r];
        const LaneFloat w = l.weight[r];
        weights[r] = select(isTarget[r], select(matched, decay * w + rate, rate),
                            select(other, w * factor, w));
        keys[r] = select(other, l.key[r] * factor, l.key[r]);
        matches[r] = l.matchCount[r];
        if (!anyLane(isTarget[r]))
            continue;
        targetRanks |= 1u << r;
        const RankSlot& from = rankSlot(top, stored.lower, r);
        for (int j = 0; j < dimensions; ++j)
            target.mean[j] = select(isTarget[r], from.mean[j], target.mean[j]);
        target.sigma = select(isTarget[r], from.sigma, target.sigma);
        targetWeight = select(isTarget[r], weights[r], targetWeight);
    }
    const LaneInt follow = matched & stillInPhase;
    LaneInt targetMatches = targetCount;
    if (anyLane(follow)) {
        const LaneInt next = targetCount + one;
        targetMatches = select(follow, next, targetCount);
        const LaneFloat rho = splat(1.0f) / toFloat(next);
        const LaneFloat keep = splat(1.0f) - rho;
        LaneFloat s = splat(0.0f);
        LaneFloat mean[dimensions];
        for (int j = 0; j < dimensions; ++j) {
            mean[j] = keep * target.mean[j] + rho * x[j];
            const LaneFloat d = x[j] - mean[j];
            s += d * d;
        }
        const LaneFloat sigma = squareRoot(keep * (target.sigma * target.sigma) + rho * s);
        for (int j = 0; j < dimensions; ++j)
            target.mean[j] = select(follow, mean[j], target.mean[j]);
        target.sigma = select(follow, sigma, target.sigma);
    }
    maxSigma = select(matched & (target.sigma > maxSigma), target.sigma, maxSigma);
    if (anyLane(fresh)) {
        // The sample with the largest sigma, counted once (a replacement
        // after the learning phase keeps the old count).
        for (int j = 0; j < dimensions; ++j)
            target.mean[j] = select(fresh, x[j], target.mean[j]);
        target.sigma = select(fresh, maxSigma, target.sigma);
        targetMatches = select(adding | giveBack, one, targetMatches);
    }
    const LaneFloat targetKey = targetWeight / target.sigma;
    const LaneInt changes = follow | fresh;
    RankSlot slots[components];
    bool slotChanged[components] = {};
    for (int r = 0; r < components; ++r) {
        if (((targetRanks >> r) & 1u) == 0)
            continue;
        keys[r] = select(isTarget[r], targetKey, keys[r]);
        const LaneInt moved = isTarget[r] & changes;
        if (!anyLane(moved))
            continue;
        matches[r] = select(moved, targetMatches, matches[r]);
        RankSlot to = rankSlot(top, stored.lower, r);
        for (int j = 0; j < dimensions; ++j)
            to.mean[j] = select(moved, target.mean[j], to.mean[j]);
        to.sigma = select(moved, target.sigma, to.sigma);
        slots[r] = to;
        slotChanged[r] = true;
    }
    // The changed component moves as in learnLanes: up while its key is
    // strictly greater than the one above, then, when it matched, down while
    // strictly smaller than the one below; its fields move with it.
    LaneInt moves = zero;
    for (int r = 0; r < components; ++r) {
        if (r > 0)
            moves |= isTarget[r] & (keys[r] > keys[r - 1]);
        if (r < components - 1)
            moves |= isTarget[r] & matched & (splatInt(r) < active - one) & (keys[r] < keys[r + 1]);
    }
    unsigned swapped = 0;  // ranks a swap changed
    if (anyLane(moves)) {
        LaneInt index[components];
        for (int r = 0; r < components; ++r) {
            if (!slotChanged[r])
                slots[r] = rankSlot(top, stored.lower, r);
            index[r] = componentAt(l.ranking, r);
        }
        const auto swap = [&](int upper, LaneInt mask) {
            const int lower = upper - 1;
            for (int j = 0; j < dimensions; ++j)
                swapWhere(mask, slots[upper].mean[j], slots[lower].mean[j]);
            swapWhere(mask, slots[upper].sigma, slots[lower].sigma);
            swapWhere(mask, weights[upper], weights[lower]);
            swapWhere(mask, keys[upper], keys[lower]);
            swapWhere(mask, matches[upper], matches[lower]);
            swapWhere(mask, index[upper], index[lower]);
            swapped |= 3u << lower;
        };
        rerank(slot, splatInt(-1), matched, keys, active, swap);
        l.ranking = packedRanking(index);
    }
    // Only the ranks a lane changed or a swap moved (usually one or two) are
    // written.
    for (int r = 0; r < components; ++r)
        if (slotChanged[r] || ((swapped >> r) & 1u) != 0) {
            rankSlot(top, stored.lower, r) = slots[r];
            l.matchCount[r] = matches[r];
        }

    // Most cells are past their learning phase: their counts, phase and
    // rate stay as they are, and lines that are not written need not go
    // back to memory.
    const LaneInt nowActive = select(adding, active + one, active);
    const LaneInt counts = packedCounts(nowActive, backgroundCount(weights, nowActive, p));
    if (anyLane(counts != top.counts))
        top.counts = counts;
    for (int r = 0; r < components; ++r) {
        l.weight[r] = weights[r];
        l.key[r] = keys[r];
    }
    if (anyLane(inPhase)) {
        l.learnCount = learnCount;
        l.learningPhase = phase;
        l.learningRate = rate;
    }
    l.maintenanceCounter = maintenance;
    if (anyLane((LaneInt)maxSigma != (LaneInt)l.maxSigma))
        l.maxSigma = maxSigma;
    return true;
}

}  // namespace

LaneInt learnBlock(const StoredBlock& stored, const LaneFloat x[dimensions],
                   const LaneAnswers& answers, LaneInt lanes, const SharedParameters& p)
{
    if (laneBits(lanes) == allLanes && learnCommon(stored, x, answers.matchedRank, p))
        return splatInt(0);
    CellBlock b = loadBlock(stored);
    const LaneInt fallback = rareLanes(b, answers) & lanes;
    const LaneInt commit = lanes & ~fallback;
    const unsigned committed = laneBits(commit);
    if (committed == 0)
        return fallback;
    if (committed == allLanes) {
        // Every lane learns: in place.
        learnLanes(b, b, x, answers, p);
        storeBlock(b, stored);
        return fallback;
    }
    CellBlock n = b;
    learnLanes(b, n, x, answers, p);
    // Only the committed lanes change.
    for (int r = 0; r < components; ++r) {
        for (int j = 0; j < dimensions; ++j)
            b.mean[r][j] = select(commit, n.mean[r][j], b.mean[r][j]);
        b.sigma[r] = select(commit, n.sigma[r], b.sigma[r]);
        b.weight[r] = select(commit, n.weight[r], b.weight[r]);
        b.key[r] = select(commit, n.key[r], b.key[r]);
        b.matchCount[r] = select(commit, n.matchCount[r], b.matchCount[r]);
        b.component[r] = select(commit, n.component[r], b.component[r]);
    }
    b.activeCount = select(commit, n.activeCount, b.activeCount);
    b.backgroundCount = select(commit, n.backgroundCount, b.backgroundCount);
    b.learnCount = select(commit, n.learnCount, b.learnCount);
    b.maintenanceCounter = select(commit, n.maintenanceCounter, b.maintenanceCounter);
    b.learningPhase = select(commit, n.learningPhase, b.learningPhase);
    b.learningRate = select(commit, n.learningRate, b.learningRate);
    b.maxSigma = select(commit, n.maxSigma, b.maxSigma);
    storeBlock(b, stored);
    return fallback;
}
