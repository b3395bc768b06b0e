// Adaptive background model of one processing-grid cell: a mixture of up to K
// spherical Gaussian components over the cell's colour. Components are ranked
// by weight / sigma; the top-ranked ones whose weights reach the background
// portion T are the background. Arithmetic is 32-bit float throughout, in a
// fixed order, so every machine gets the same models from the same frames.
#pragma once

#include <cmath>
#include <cstdint>

// With the station's sizes (K 5, D 3) the arrays live inside the object, so
// the 140 000 models need no allocation each; larger models keep their arrays
// on the heap. Frames are segmented on a working copy of the static models
// laid out for several cells at a time (segmentation.h).
class alignas(64) pixelModelGS {
public:
    std::int32_t D;  // dimensions of a sample
    std::int32_t K;  // maximum number of components
    std::int32_t activeCount;
    std::int32_t backgroundCount;
    std::int32_t matchedRank;  // rank matched by the last classify, -1 for none
    std::int32_t lastWasShadow;
    float matchThreshold;
    float shadowThreshold;
    // The arrays, in this order: order, sample, mean, sigma, weight, key,
    // matchCount (all four bytes wide).
    static constexpr int stationK = 5, stationD = 3;
    static constexpr int inlineWords = 5 * stationK + stationD + stationK * stationD;
    std::uint32_t inlineStore[inlineWords];
    float backgroundPortion;
    std::int32_t learnCount;  // learn calls during the learning phase
    std::int32_t maintenanceCounter;
    std::int32_t learningPhase;
    float learningRate;
    float learningRateFloor;
    float initialSigma;
    float maxSigma;
    // Addressing: by component index k in the arrays, by rank r through order.
    std::int32_t* order;        // [K] component index at each rank, best first
    float* sample;              // [D] the sample of the last classify
    float* mean;                // [K * D] row k is component k
    float* sigma;               // [K]
    float* weight;              // [K]
    float* key;                 // [K] weight / sigma
    std::uint32_t* matchCount;  // [K]

    pixelModelGS(int D, int K, float matchThreshold, float learningRateFloor,
                 float backgroundPortion, float initialSigma, float shadowThreshold);
    // The station's parameters: D 3, K 5, λ 3.0, α_min 0.001, T 0.8, σ_init 2.0, τ 0.7.
    pixelModelGS() : pixelModelGS(3, 5, 3.0f, 0.001f, 0.8f, 2.0f, 0.7f) {}
    ~pixelModelGS();
    pixelModelGS(const pixelModelGS&) = delete;
    pixelModelGS& operator=(const pixelModelGS& source);

    // 1.0 background, 0.8 shadow, 0.5 a known non-background colour, 0.0 new.
    float classify(const float* x);
    void learn();

    // The steps of classify and learn, public for inspection.
    std::int32_t isShadow() const;
    void addComponent();
    void renormalise();
    void updateBackgroundCount();

private:
    // The arrays as the model's operations address them.
    struct Arrays {
        std::int32_t* order;
        float* sample;
        float* mean;
        float* sigma;
        float* weight;
        float* key;
        std::uint32_t* matchCount;
    };
    Arrays arrays() const { return Arrays{order, sample, mean, sigma, weight, key, matchCount}; }
    void allocate(int D, int K);
    void release();
    float squaredDistance(const float* x, int k) const;
    void moveUp(const Arrays& a, int r);
};

inline float pixelModelGS::squaredDistance(const float* x, int k) const
{
    const float* m = mean + k * D;
    float d2 = 0.0f;
    for (int j = 0; j < D; ++j) {
        const float d = x[j] - m[j];
        d2 += d * d;
    }
    return d2;
}

// Inline: the reference path and model-owned cells classify through here.
inline float pixelModelGS::classify(const float* x)
{
    lastWasShadow = 0;
    for (int j = 0; j < D; ++j)
        sample[j] = x[j];
    for (int r = 0; r < activeCount; ++r) {
        const int k = order[r];
        const float limit = matchThreshold * sigma[k];
        if (squaredDistance(x, k) < limit * limit) {
            matchedRank = r;
            if (r < backgroundCount)
                return 1.0f;
            lastWasShadow = isShadow();
            return lastWasShadow == 1 ? 0.8f : 0.5f;
        }
    }
    matchedRank = -1;
    lastWasShadow = isShadow();
    return lastWasShadow == 1 ? 0.8f : 0.0f;
}
