// The fast segmentation (direct sampling, all cells before any painting, the
// grid split across threads, the models' state worked on 4, 8 or 16 cells at
// a time in lane blocks and written back by syncPixelModels, answers repeated
// for unchanged samples) against the plain sequential definition, on the same
// frame sequences: masks, painted frames, regions, candidates (also as the
// tracker finds them, without the regions) and every model must be identical.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "segmentation.h"
#include "shared_data.h"
#include "synthetic_scene.h"
#include "video_frames.h"

namespace {

// How often the reference answered 1.0, 0.8, 0.5 and 0.0.
struct Answers {
    long background = 0, shadow = 0, known = 0, fresh = 0;
};

// The sequential definition, cell by cell through the public operations.
void referenceSegment(ZNTrgbImage& f, bool learnNow, bool drawBinary, pixelModelGS* models,
                      BinaryImage& mask, Answers& answers)
{
    const int halfWidth = f.width / 2, halfHeight = (f.height / f.rowStep) / 2;
    for (int x = halfWidth - 1; x >= 0; --x)
        for (int y = 0; y <= halfHeight - 2; ++y) {
            int r, g, b;
            f.getPixel(2 * x, 2 * y, r, g, b);
            const float sample[3] = {float(r), float(g), float(b)};
            pixelModelGS& m = models[x * 350 + y];
            const float v = m.classify(sample);
            answers.background += v == 1.0f;
            answers.shadow += v == 0.8f;
            answers.known += v == 0.5f;
            answers.fresh += v == 0.0f;
            if (learnNow)
                m.learn();
            mask.set(x, y, v < 0.6f ? 1 : 0);
            if (drawBinary) {
                const int c = v == 1.0f ? 0 : (v == 0.8f ? 128 : 255);
                f.setPixel(halfWidth + x, y, c, c, c);
            }
        }
    if (drawBinary)
        mask.drawInto(f);
}

// The recursive fill, emulated with frames of (x, y, next neighbour) so that
// regions of 20000 pixels need no deep call stack.
void referenceFill(BinaryImage& m, int cap, int& count, std::vector<int>& buf, int x0, int y0)
{
    static const int nx[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static const int ny[8] = {-1, 0, 1, -1, 1, 1, 0, -1};
    struct Frame {
        int x, y, next;
    };
    std::vector<Frame> frames;
    auto enter = [&](int x, int y) {
        if (count > cap - 1 || m.get(x, y) == 0)
            return;
        m.set(x, y, 0);
        buf[2 * count] = x;
        buf[2 * count + 1] = y;
        ++count;
        frames.push_back({x, y, 0});
    };
    enter(x0, y0);
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.next == 8) {
            frames.pop_back();
            continue;
        }
        const int i = top.next++;
        enter(top.x + nx[i], top.y + ny[i]);
    }
}

std::vector<std::vector<int>> referenceRegions(BinaryImage& m)
{
    std::vector<std::vector<int>> regions;  // front first
    std::vector<int> buf(2 * 20000);
    for (int x = 1; x < m.width - 1; x += 2)
        for (int y = 1; y < m.height - 1; y += 2)
            if (m.get(x, y)) {
                int count = 0;
                referenceFill(m, 20000, count, buf, x, y);
                regions.insert(regions.begin(), std::vector<int>(buf.begin(), buf.begin() + 2 * count));
            }
    return regions;
}

std::vector<std::vector<int>> listedRegions(List<PixelRegion>& list)
{
    std::vector<std::vector<int>> regions;
    list.gotoFirst();
    for (int i = 0; i < list.count; ++i) {
        const PixelRegion& r = list.current();
        std::vector<int> pairs;
        for (int j = 0; j < r.pixelCount(); ++j) {
            pairs.push_back(static_cast<int>(r.x.data[j]));
            pairs.push_back(static_cast<int>(r.y.data[j]));
        }
        regions.push_back(pairs);
        list.advance();
    }
    return regions;
}

void expectSameModel(const pixelModelGS& a, const pixelModelGS& b, int index)
{
    ASSERT_EQ(a.activeCount, b.activeCount) << index;
    ASSERT_EQ(a.backgroundCount, b.backgroundCount) << index;
    ASSERT_EQ(a.matchedRank, b.matchedRank) << index;
    ASSERT_EQ(a.learnCount, b.learnCount) << index;
    ASSERT_EQ(a.maintenanceCounter, b.maintenanceCounter) << index;
    ASSERT_EQ(a.learningPhase, b.learningPhase) << index;
    ASSERT_EQ(a.lastWasShadow, b.lastWasShadow) << index;
    ASSERT_EQ(std::memcmp(&a.learningRate, &b.learningRate, sizeof(float)), 0) << index;
    ASSERT_EQ(std::memcmp(&a.maxSigma, &b.maxSigma, sizeof(float)), 0) << index;
    const std::size_t k = static_cast<std::size_t>(a.K), d = static_cast<std::size_t>(a.D);
    ASSERT_EQ(std::memcmp(a.order, b.order, k * 4), 0) << index;
    ASSERT_EQ(std::memcmp(a.sigma, b.sigma, k * 4), 0) << index;
    ASSERT_EQ(std::memcmp(a.mean, b.mean, k * d * 4), 0) << index;
    ASSERT_EQ(std::memcmp(a.weight, b.weight, k * 4), 0) << index;
    ASSERT_EQ(std::memcmp(a.key, b.key, k * 4), 0) << index;
    ASSERT_EQ(std::memcmp(a.sample, b.sample, d * 4), 0) << index;
    ASSERT_EQ(std::memcmp(a.matchCount, b.matchCount, k * 4), 0) << index;
}

void expectSameCandidates(const TrackCandidate* a, const TrackCandidate* b)
{
    ASSERT_EQ(std::memcmp(a, b, sizeof(TrackCandidate) * candidateCount), 0);
}

struct IdentityCase {
    const char* name;
    int threads;
    int bytesPerPixel;
    int width = 640;
    int height = 480;
    bool streetVideo = false;  // the recorded street instead of the synthetic scene
    int holdFrames = 1;        // each synthetic frame shown this many times in a row
    int lanes = 0;             // cells worked on at a time; 0: the machine's widest
    int laterLanes = 0;        // when not 0, the width from frame 31 on
};

// Puts the segmentation's lane width back when a test ends.
struct LaneWidthRestorer {
    const int saved = segmentationLanes();
    ~LaneWidthRestorer() { setSegmentationLanes(saved); }
};

class FastSegmentation : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(FastSegmentation, MatchesTheSequentialDefinitionOverSixtyFrames)
{
    const IdentityCase c = GetParam();
    const LaneWidthRestorer restorer;
    if (c.lanes != 0 && !setSegmentationLanes(c.lanes))
        GTEST_SKIP() << "this machine or build does not run " << c.lanes << "-lane kernels";
    setSegmentationThreads(c.threads);
    rebuildPixelModels();
    std::unique_ptr<pixelModelGS[]> referenceModels(new pixelModelGS[pixelModelCount]);
    BinaryImage referenceMask(400, 350, 0, 0);
    List<PixelRegion> referenceList;
    TrackCandidate referenceTable[candidateCount] = {};
    std::memset(trackCandidates, 0, sizeof trackCandidates);
    foregroundMask.clear();

    std::unique_ptr<VideoFrames> video;
    std::vector<std::uint8_t> videoFrame;
    if (c.streetVideo) {
        REQUIRE_SHARED_FILE(path, "video/vtest.avi");
        video.reset(new VideoFrames(path, c.width, c.height));
        if (!video->next(videoFrame))
            GTEST_SKIP() << "the video could not be decoded (gst-launch-1.0 with gstreamer1.0-libav)";
    }

    Answers answers;
    SyntheticScene scene(c.width, c.height, c.bytesPerPixel);
    const int halfWidth = c.width / 2, halfHeight = c.height / 2;
    // 62 frames: the last learning frame is frame 59, so the end compares
    // models whose plain background cells were last classified without
    // learning (their records written by syncPixelModels).
    for (int frame = 0; frame < 62; ++frame) {
        const int counter = frame + 1;
        const bool learnNow = counter % 5 == 0;
        const bool drawBinary = frame % 7 == 3;
        if (frame == 31 && c.laterLanes != 0) {
            ASSERT_TRUE(setSegmentationLanes(c.laterLanes));
        }
        ZNTrgbImage fast = scene.render(frame / c.holdFrames);
        if (video) {
            if (frame > 0) {
                ASSERT_TRUE(video->next(videoFrame)) << "the video ended at frame " << frame;
            }
            fast.data = videoFrame.data();
        }
        std::vector<std::uint8_t> referencePixels(fast.data, fast.data + scene.bytes().size());
        ZNTrgbImage reference = fast;
        reference.data = referencePixels.data();
        foregroundMask.setGeometry(0, 0, halfWidth, halfHeight);
        referenceMask.setGeometry(0, 0, halfWidth, halfHeight);

        // Odd frames go the tracker's way, which picks the candidates
        // without building the regions, from the mask's rows as the
        // segmentation writes them.
        const bool trackerWay = frame % 2 == 1;
        if (trackerWay)
            segmentAndFindCandidates(fast, learnNow, drawBinary);
        else
            segmentFrame(fast, learnNow, drawBinary);
        referenceSegment(reference, learnNow, drawBinary, referenceModels.get(), referenceMask,
                         answers);

        if (!trackerWay) {
            ASSERT_EQ(std::memcmp(foregroundMask.data, referenceMask.data, foregroundMask.capacity), 0)
                << "mask of frame " << frame;
        }
        ASSERT_EQ(std::memcmp(fast.data, referencePixels.data(), referencePixels.size()), 0)
            << "painted pixels of frame " << frame;

        const auto expected = referenceRegions(referenceMask);
        if (!trackerWay) {
            foregroundMask.findRegions(maxRegionPixels, regionList, regionSeedStep);
            ASSERT_EQ(listedRegions(regionList), expected) << "regions of frame " << frame;
        }
        ASSERT_EQ(std::memcmp(foregroundMask.data, referenceMask.data, foregroundMask.capacity), 0)
            << "mask after the regions of frame " << frame;

        // The reference list is built from the reference regions.
        for (auto it = expected.rbegin(); it != expected.rend(); ++it) {
            PixelRegion r(static_cast<int>(it->size() / 2));
            for (std::size_t j = 0; j < it->size() / 2; ++j) {
                r.x.data[j] = static_cast<float>((*it)[2 * j]);
                r.y.data[j] = static_cast<float>((*it)[2 * j + 1]);
            }
            referenceList.prepend(r);
        }
        if (!trackerWay)
            extractCandidates();
        extractCandidates(referenceList, referenceTable);
        expectSameCandidates(trackCandidates, referenceTable);
        ASSERT_EQ(regionList.count, 0);
        if (frame >= 10 && !video && c.holdFrames == 1) {
            EXPECT_GT(expected.size(), 0u) << "the moving blobs are found in frame " << frame;
        }
        if (frame == 29) {
            // Halfway: the models written out, then read back by the next frame.
            syncPixelModels();
            for (int i = 0; i < pixelModelCount; ++i) {
                expectSameModel(pixelModels[i], referenceModels[i], i);
                if (HasFatalFailure())
                    return;
            }
        }
    }
    syncPixelModels();
    for (int i = 0; i < pixelModelCount; ++i) {
        expectSameModel(pixelModels[i], referenceModels[i], i);
        if (HasFatalFailure())
            return;
    }
    // The sequence exercised every answer, so every path was compared.
    EXPECT_GT(answers.background, 0);
    EXPECT_GT(answers.shadow, 0);
    EXPECT_GT(answers.known, 0);
    EXPECT_GT(answers.fresh, 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, FastSegmentation,
                         ::testing::Values(IdentityCase{"oneThread", 1, 4},
                                           IdentityCase{"twoThreads", 2, 4},
                                           IdentityCase{"threeThreadsThreeBytes", 3, 3},
                                           // Odd sizes: a grid column and row left over.
                                           IdentityCase{"oddSizeTwoThreads", 2, 4, 323, 245},
                                           IdentityCase{"streetVideoTwoThreads", 2, 4, 640, 480, true},
                                           // Repeated samples before, after and across
                                           // learning frames.
                                           IdentityCase{"heldFramesOneThread", 1, 4, 640, 480, false, 3},
                                           // The narrower kernels (the cases above run the
                                           // widest): partial blocks, 3-byte pixels, repeats.
                                           IdentityCase{"fourLanesOddSize", 2, 4, 323, 245, false, 1, 4},
                                           IdentityCase{"fourLanesThreeBytes", 3, 3, 640, 480, false, 1, 4},
                                           IdentityCase{"fourLanesHeldFrames", 1, 4, 640, 480, false, 3, 4},
                                           IdentityCase{"eightLanesOddSize", 2, 4, 323, 245, false, 1, 8},
                                           IdentityCase{"eightLanesThreeBytes", 3, 3, 640, 480, false, 1, 8},
                                           IdentityCase{"eightLanesHeldFrames", 1, 4, 640, 480, false, 3, 8},
                                           // The width changed between two frames.
                                           IdentityCase{"widestThenFourLanes", 2, 4, 640, 480, false, 1, 0, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// States the lanes do not take (or steps too rare for them) go through the
// cells' own models; a cell whose state no longer fits stays with its model.
// Both sides get the same edits and must stay identical.
class FastSegmentationRareStates : public ::testing::TestWithParam<int> {};

TEST_P(FastSegmentationRareStates, GoThroughTheModelsWithTheSameResults)
{
    const LaneWidthRestorer restorer;
    if (!setSegmentationLanes(GetParam()))
        GTEST_SKIP() << "this machine or build does not run " << GetParam() << "-lane kernels";
    setSegmentationThreads(2);
    rebuildPixelModels();
    std::unique_ptr<pixelModelGS[]> referenceModels(new pixelModelGS[pixelModelCount]);
    BinaryImage referenceMask(400, 350, 0, 0);
    SyntheticScene scene(640, 480, 4);
    Answers answers;
    const auto run = [&](int from, int to) {
        for (int frame = from; frame < to; ++frame) {
            ZNTrgbImage fast = scene.render(frame);
            std::vector<std::uint8_t> referencePixels = scene.bytes();
            ZNTrgbImage reference = fast;
            reference.data = referencePixels.data();
            const bool learnNow = (frame + 1) % 5 == 0;
            foregroundMask.setGeometry(0, 0, 320, 240);
            referenceMask.setGeometry(0, 0, 320, 240);
            segmentFrame(fast, learnNow, false);
            referenceSegment(reference, learnNow, false, referenceModels.get(), referenceMask, answers);
            ASSERT_EQ(std::memcmp(foregroundMask.data, referenceMask.data, foregroundMask.capacity), 0)
                << "mask of frame " << frame;
        }
    };
    run(0, 12);
    syncPixelModels();

    // Each edit goes to every cell of one grid column: one lane of a block in
    // every row, beside lanes the blocks keep, in blocks whose cells all
    // matched as well as blocks with new colours.
    struct Edit {
        const char* what;
        int x;
        std::function<void(pixelModelGS&)> apply;
    };
    const std::vector<Edit> edits = {
        {"renormalises on its next learn", 100,
         [](pixelModelGS& m) { m.maintenanceCounter = 99999; }},
        {"a learning count that falls to zero", 101,
         [](pixelModelGS& m) { m.learnCount = -1; }},
        {"a ranking that is not a permutation", 102,
         [](pixelModelGS& m) { m.order[1] = m.order[0]; }},
        {"other parameters", 103, [](pixelModelGS& m) { m.matchThreshold = 2.5f; }},
        {"an empty model whose first rank is not component 0", 104,
         [](pixelModelGS& m) {
             m.activeCount = 0;
             m.backgroundCount = 0;
             const std::int32_t rotated[5] = {2, 0, 1, 3, 4};
             std::memcpy(m.order, rotated, sizeof rotated);
         }},
        {"a match count beyond the lanes' exact range", 105,
         [](pixelModelGS& m) {
             for (int k = 0; k < m.K; ++k)
                 m.matchCount[k] = 0x7ffffff8u;
         }},
    };
    for (const Edit& e : edits)
        for (int y = 0; y < 239; ++y) {
            e.apply(pixelModels[modelIndex(e.x, y)]);
            e.apply(referenceModels[modelIndex(e.x, y)]);
        }
    run(12, 42);
    syncPixelModels();
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        for (int y = 0; y < 239 && !HasFatalFailure(); ++y)
            expectSameModel(pixelModels[modelIndex(e.x, y)], referenceModels[modelIndex(e.x, y)],
                            modelIndex(e.x, y));
    }
    for (int i = 0; i < pixelModelCount; ++i) {
        expectSameModel(pixelModels[i], referenceModels[i], i);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, FastSegmentationRareStates, ::testing::Values(4, 8, 16),
                         [](const auto& info) { return std::to_string(info.param) + "lanes"; });

}  // namespace
