/*
 * Implements the per-cell Gaussian mixture over one block of four-byte arrays, held inside the
 * object when small and on the heap otherwise. classify stores the sample and matched rank, and
 * learn must follow it: it adds a component when nothing matched, or pulls the matched one toward
 * the sample, decays the rest and restores its rank by key. Every maintenanceInterval learn calls,
 * renormalise rescales weights to sum one, drops zero-weight components and re-sorts.
 */
#include "pixel_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps each model a whole number of 64-byte lines, so every element of an array of models starts
// on a cache line.
static_assert(sizeof(pixelModelGS) % 64 == 0, "models start on cache lines");

namespace {
// Learn calls between two renormalisations.
constexpr std::int32_t maintenanceInterval = 100000;
constexpr float smallestSigma = 1e-15f;

// With D 3 and K 5 this is 25 + 3 + 15 = 43 words, exactly inlineWords, so station models stay
// inline.
std::size_t blockWords(int D, int K)
{
    // order, sample, mean, sigma, weight, key, matchCount: all four bytes wide.
    return static_cast<std::size_t>(K) * 5 + static_cast<std::size_t>(K) * D + D;
}
}  // namespace

void pixelModelGS::allocate(int d, int k)
{
    D = d;
    K = k;
    order = nullptr;
    sample = mean = sigma = weight = key = nullptr;
    matchCount = nullptr;
    if (D <= 0 || K <= 0)
        return;
    const std::size_t words = blockWords(D, K);
    void* block = inlineStore;
    // Larger blocks come zeroed from calloc; on failure the process ends, so a sized model never
    // has null arrays.
    if (words > static_cast<std::size_t>(inlineWords)) {
        block = std::calloc(words, 4);
        if (block == nullptr) {
            std::fputs("pixelModelGS: cant allocate memory\n", stderr);
            std::fflush(stderr);
            std::exit(1);
        }
    } else {
        std::memset(inlineStore, 0, sizeof inlineStore);
    }
    order = static_cast<std::int32_t*>(block);
    sample = reinterpret_cast<float*>(order + K);
    mean = sample + D;
    sigma = mean + K * D;
    weight = sigma + K;
    key = weight + K;
    matchCount = reinterpret_cast<std::uint32_t*>(key + K);
    // Identity ranking makes order a permutation, so order[activeCount] names an unused component
    // for addComponent.
    for (int i = 0; i < K; ++i)
        order[i] = i;
}

// order is the block's start, so comparing it with inlineStore tells heap from inline; clearing it
// makes a second release do nothing.
void pixelModelGS::release()
{
    if (order != nullptr && static_cast<void*>(order) != static_cast<void*>(inlineStore))
        std::free(order);
    order = nullptr;
}

// learningRate starts at the floor, but learningPhase 1 makes the first learn set it to 1.
pixelModelGS::pixelModelGS(int d, int k, float lambda, float floor, float portion, float sigma0,
                           float tau)
    : D(0), K(0), activeCount(0), backgroundCount(0), matchedRank(-1), lastWasShadow(0),
      matchThreshold(lambda), shadowThreshold(tau), inlineStore(), backgroundPortion(portion),
      learnCount(0), maintenanceCounter(0), learningPhase(1), learningRate(floor),
      learningRateFloor(floor), initialSigma(sigma0), maxSigma(sigma0)
{
    allocate(d, k);
}

pixelModelGS::~pixelModelGS() { release(); }

// The target must be empty or already the source's size, else the process ends; an empty target is
// first allocated to the source's D and K.
pixelModelGS& pixelModelGS::operator=(const pixelModelGS& source)
{
    if (&source == this)
        return *this;
    if (D != 0 && K != 0 && (D != source.D || K != source.K)) {
        std::fputs("pixelModelGS::operator= Size mismatch!\n", stderr);
        std::fflush(stderr);
        std::exit(1);
    }
    if (D == 0 || K == 0) {
        release();
        allocate(source.D, source.K);
    }
    activeCount = source.activeCount;
    backgroundCount = source.backgroundCount;
    backgroundPortion = source.backgroundPortion;
    matchedRank = source.matchedRank;
    learnCount = source.learnCount;
    maintenanceCounter = source.maintenanceCounter;
    learningPhase = source.learningPhase;
    shadowThreshold = source.shadowThreshold;
    lastWasShadow = source.lastWasShadow;
    learningRate = source.learningRate;
    learningRateFloor = source.learningRateFloor;
    matchThreshold = source.matchThreshold;
    initialSigma = source.initialSigma;
    maxSigma = source.maxSigma;
    // Both blocks share one layout, so one copy moves every array, sample included.
    if (order != nullptr && source.order != nullptr)
        std::memcpy(order, source.order, blockWords(D, K) * 4);
    return *this;
}

// For each background component, p is the sample's projection on the mean direction, q = p /
// |mean| its brightness ratio, e2 its squared distance from the mean's line. Mean (100,100,100)
// with sample (80,80,80) gives q 0.8 and e2 0, a shadow at τ 0.7; sample (50,50,50) gives q 0.5,
// not one.
std::int32_t pixelModelGS::isShadow() const
{
    const Arrays a = arrays();
    float sampleSquared = 0.0f;
    for (int j = 0; j < D; ++j)
        sampleSquared += a.sample[j] * a.sample[j];
    const float limitBase = matchThreshold;
    for (int r = 0; r < backgroundCount; ++r) {
        const int k = a.order[r];
        const float* m = a.mean + k * D;
        float mm = 0.0f, ms = 0.0f;
        for (int j = 0; j < D; ++j) {
            mm += m[j] * m[j];
            ms += m[j] * a.sample[j];
        }
        const float length = std::sqrt(mm);
        if (!(length > 0.0f))
            continue;  // a black background colour has no darker version
        const float p = ms / length;
        const float q = p / length;
        const float e2 = sampleSquared - p * p;
        const float limit = limitBase * a.sigma[k];
        if (e2 < limit * limit && shadowThreshold < q && q < 1.0f)
            return 1;
    }
    return 0;
}

// Bubbles rank r forward while its key beats the one above; equal keys leave it behind.
void pixelModelGS::moveUp(const Arrays& a, int r)
{
    while (r > 0 && a.key[a.order[r]] > a.key[a.order[r - 1]]) {
        std::swap(a.order[r], a.order[r - 1]);
        --r;
    }
}

// Uses the sample and matchedRank of the previous classify. In the learning phase the rate runs 1,
// 0.5, 0.333 and on, until below the floor.
void pixelModelGS::learn()
{
    const Arrays a = arrays();
    if (K <= 0 || D <= 0)
        return;
    if (learningPhase == 1) {
        ++learnCount;
        learningRate = 1.0f / static_cast<float>(learnCount);
        // Compared unrounded: with the floor held as a float (a little above
        // one thousandth) the phase ends at the 1000th call.
        if (1.0 / learnCount < static_cast<double>(learningRateFloor)) {
            learningPhase = 0;
            learningRate = learningRateFloor;
        }
    }
    if (++maintenanceCounter >= maintenanceInterval) {
        maintenanceCounter = 0;
        // Renormalising re-sorts the ranking and may drop components, so the
        // rank recorded by classify is carried over to the matched component's
        // new rank (or to "no match" when it left the active set).
        const int matched = matchedRank >= 0 ? a.order[matchedRank] : -1;
        renormalise();
        matchedRank = -1;
        for (int r = 0; r < activeCount; ++r)
            if (a.order[r] == matched)
                matchedRank = r;
    }
    if (matchedRank == -1) {
        addComponent();
        return;
    }
    const int mr = matchedRank;
    const int k = a.order[mr];
    const float rate = learningRate;
    // Raising the matched weight by rate and scaling the others by 1 - rate keeps a weight sum of
    // 1: (1 - a)·1 + a.
    a.weight[k] = (1.0f - rate) * a.weight[k] + rate;
    // If the matched component held the widest sigma, maxSigma comes from the others; the check
    // after the update restores it if it is still the widest.
    if (a.sigma[k] >= maxSigma) {
        float largest = 0.0f;
        for (int r = 0; r < activeCount; ++r)
            if (r != mr && a.sigma[a.order[r]] > largest)
                largest = a.sigma[a.order[r]];
        maxSigma = largest;
    }
    // Means and sigmas move only in the learning phase, as running averages: on a second match rho
    // is 0.5 and the mean lands halfway to the sample.
    if (learningPhase == 1) {
        ++a.matchCount[k];
        const float rho = 1.0f / static_cast<float>(a.matchCount[k]);
        float* m = a.mean + k * D;
        for (int j = 0; j < D; ++j)
            m[j] = (1.0f - rho) * m[j] + rho * a.sample[j];
        float s = 0.0f;
        for (int j = 0; j < D; ++j) {
            const float d = a.sample[j] - m[j];
            s += d * d;
        }
        a.sigma[k] = std::sqrt((1.0f - rho) * (a.sigma[k] * a.sigma[k]) + rho * s);
    }
    if (a.sigma[k] > maxSigma)
        maxSigma = a.sigma[k];
    a.key[k] = a.weight[k] / a.sigma[k];
    // Other keys decay by the same factor as their weights, so each stays weight / sigma without a
    // division.
    const float decay = 1.0f - rate;
    for (int r = 0; r < activeCount; ++r) {
        if (r == mr)
            continue;
        a.weight[a.order[r]] *= decay;
        a.key[a.order[r]] *= decay;
    }
    // The others were scaled alike, so only the matched component can be out of place: move it up,
    // then down.
    int r = mr;
    while (r > 0 && a.key[a.order[r]] > a.key[a.order[r - 1]]) {
        std::swap(a.order[r], a.order[r - 1]);
        --r;
    }
    while (r < activeCount - 1 && a.key[a.order[r]] < a.key[a.order[r + 1]]) {
        std::swap(a.order[r], a.order[r + 1]);
        ++r;
    }
    updateBackgroundCount();
}

void pixelModelGS::addComponent()
{
    const Arrays a = arrays();
    if (K <= 0 || D <= 0)
        return;
    if (activeCount == 0) {
        for (int j = 0; j < D; ++j)
            a.mean[j] = a.sample[j];
        a.sigma[0] = initialSigma;
        a.weight[0] = 1.0f;
        a.key[0] = a.weight[0] / a.sigma[0];
        a.matchCount[0] = 1;
        a.order[0] = 0;
        activeCount = 1;
        backgroundCount += 1;
        return;
    }
    // The new component gets weight learningRate and the widest current sigma; the others decay by
    // 1 - rate, keeping the sum, and moveUp ranks it.
    if (activeCount < K) {
        const int k = a.order[activeCount];
        for (int j = 0; j < D; ++j)
            a.mean[k * D + j] = a.sample[j];
        a.sigma[k] = maxSigma;
        a.weight[k] = learningRate;
        a.key[k] = a.weight[k] / a.sigma[k];
        a.matchCount[k] = 1;
        const float decay = 1.0f - learningRate;
        for (int r = 0; r < activeCount; ++r) {
            a.weight[a.order[r]] *= decay;
            a.key[a.order[r]] *= decay;
        }
        ++activeCount;
        moveUp(a, activeCount - 1);
        updateBackgroundCount();
        return;
    }
    // Full: the new colour replaces the lowest-ranked component.
    const int k = a.order[K - 1];
    // The replaced component's matches leave learnCount, raising the rate again: learnCount 50
    // losing 10 matches gives 40 and a rate of 0.025.
    if (learningPhase == 1) {
        learnCount -= static_cast<std::int32_t>(a.matchCount[k]);
        learningRate = 1.0f / static_cast<float>(learnCount);
        a.matchCount[k] = 1;
    }
    // maxSigma is taken from the K - 1 surviving components before the new one inherits it.
    if (a.sigma[k] >= maxSigma) {
        float largest = 0.0f;
        for (int r = 0; r < K - 1; ++r)
            if (a.sigma[a.order[r]] > largest)
                largest = a.sigma[a.order[r]];
        maxSigma = largest;
    }
    const float oldWeight = a.weight[k];
    for (int j = 0; j < D; ++j)
        a.mean[k * D + j] = a.sample[j];
    a.sigma[k] = maxSigma;
    a.weight[k] = learningRate;
    a.key[k] = a.weight[k] / a.sigma[k];
    // Keeps the sum of the weights.
    const float rescale = (1.0f - learningRate) / (1.0f - oldWeight);
    // With oldWeight 0.1 and rate 0.01, the others' 0.9 times 0.99 / 0.9 gives 0.99, plus the new
    // 0.01 makes 1.
    for (int r = 0; r < K - 1; ++r) {
        a.weight[a.order[r]] *= rescale;
        a.key[a.order[r]] *= rescale;
    }
    moveUp(a, K - 1);
    updateBackgroundCount();
}

// Counts top ranks until their summed weight reaches backgroundPortion: with T 0.8 and weights
// 0.5, 0.25, 0.15 the sums run 0.5, 0.75, 0.9, giving 3; a portion of zero or less gives 0.
void pixelModelGS::updateBackgroundCount()
{
    const Arrays a = arrays();
    backgroundCount = 0;
    if (backgroundPortion > 0.0f) {
        float sum = 0.0f;
        while (backgroundCount < activeCount && sum < backgroundPortion) {
            sum += a.weight[a.order[backgroundCount]];
            ++backgroundCount;
        }
    }
}

void pixelModelGS::renormalise()
{
    float sum = 0.0f;
    for (int r = 0; r < activeCount; ++r)
        sum += weight[order[r]];
    for (int r = 0; r < activeCount; ++r) {
        const int k = order[r];
        weight[k] /= sum;
        key[k] = weight[k] / sigma[k];
    }
    // Zero-weight components move behind the kept ones, keeping their order, and are then cleared
    // and dropped from the active set.
    std::int32_t* end = std::stable_partition(
        order, order + activeCount, [this](std::int32_t k) { return weight[k] > 0.0f; });
    const int kept = static_cast<int>(end - order);
    for (int r = kept; r < activeCount; ++r) {
        weight[order[r]] = 0.0f;
        key[order[r]] = 0.0f;
    }
    activeCount = kept;
    float largest = 0.0f;
    for (int r = 0; r < activeCount; ++r)
        if (sigma[order[r]] > largest)
            largest = sigma[order[r]];
    maxSigma = largest;
    for (int r = 0; r < activeCount; ++r)
        if (sigma[order[r]] < smallestSigma)
            sigma[order[r]] = smallestSigma;
    // Stable, so components with equal keys keep their previous order.
    std::stable_sort(order, order + activeCount,
                     [this](std::int32_t a, std::int32_t b) { return key[a] > key[b]; });
    updateBackgroundCount();
}
