// The pipeline over a real recording of people walking past a static camera.
// The judge is independent of the pipeline: the per-pixel median over the
// whole video is the empty scene, and cells that differ strongly from it in a
// frame are people (or their shadows).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "segmentation.h"
#include "shared_data.h"
#include "video_frames.h"

namespace {

constexpr int videoWidth = 768, videoHeight = 576;
constexpr int gridWidth = videoWidth / 2, gridHeight = videoHeight / 2;
constexpr int learnedAfter = 100;       // frames before judging: twenty learning passes
constexpr int strongDifference = 40;    // grey levels from the empty scene
constexpr int peoplePresent = 150;      // strongly different cells that make a frame count
constexpr int tolerance = 3;            // cells between the centre and a person pixel

int greyAt(const std::vector<std::uint8_t>& frame, int x, int y)
{
    const std::uint8_t* p = frame.data() + 4 * (static_cast<std::size_t>(2 * y) * videoWidth + 2 * x);
    return (p[0] + p[1] + p[2]) / 3;
}

TEST(RealVideo, TheLargestCandidateLiesOnAPersonInMostFrames)
{
    REQUIRE_SHARED_FILE(path, "video/vtest.avi");

    // Pass 1: the empty scene, as the median grey of every cell over every
    // second frame.
    std::vector<std::vector<std::uint8_t>> greys;
    {
        VideoFrames video(path, videoWidth, videoHeight);
        std::vector<std::uint8_t> frame;
        for (int index = 0; video.next(frame); ++index) {
            if (index % 2 != 0)
                continue;
            std::vector<std::uint8_t> grey(static_cast<std::size_t>(gridWidth) * gridHeight);
            for (int y = 0; y < gridHeight; ++y)
                for (int x = 0; x < gridWidth; ++x)
                    grey[static_cast<std::size_t>(y) * gridWidth + x] =
                        static_cast<std::uint8_t>(greyAt(frame, x, y));
            greys.push_back(std::move(grey));
        }
    }
    if (greys.size() < 100)
        GTEST_SKIP() << "the video could not be decoded (gst-launch-1.0 with gstreamer1.0-libav)";
    std::vector<std::uint8_t> emptyScene(static_cast<std::size_t>(gridWidth) * gridHeight);
    std::vector<std::uint8_t> values(greys.size());
    for (std::size_t i = 0; i < emptyScene.size(); ++i) {
        for (std::size_t f = 0; f < greys.size(); ++f)
            values[f] = greys[f][i];
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        emptyScene[i] = values[values.size() / 2];
    }
    greys.clear();
    greys.shrink_to_fit();

    // Pass 2: the pipeline as the tracker runs it, frame counter from 1.
    rebuildPixelModels();
    VideoFrames video(path, videoWidth, videoHeight);
    std::vector<std::uint8_t> frame;
    std::vector<std::uint8_t> person(emptyScene.size());
    int judged = 0, hits = 0, guessHits = 0, frames = 0;
    for (int counter = 1; video.next(frame); ++counter, ++frames) {
        ZNTrgbImage image{frame.data(), videoWidth, videoHeight, 1.0f, 1.0f, 1.0f, 0, 1, 4};
        foregroundMask.setGeometry(0, 0, gridWidth, gridHeight);
        segmentFrame(image, counter % 5 == 0, false);
        foregroundMask.findRegions(maxRegionPixels, regionList, regionSeedStep);
        const bool found = regionList.count > 0;
        extractCandidates();
        if (counter <= learnedAfter)
            continue;
        int strong = 0;
        for (int y = 0; y < gridHeight; ++y)
            for (int x = 0; x < gridWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * gridWidth + x;
                person[i] = std::abs(greyAt(frame, x, y) - emptyScene[i]) > strongDifference;
                strong += person[i];
            }
        if (strong < peoplePresent)
            continue;
        ++judged;
        if (!found)
            continue;
        auto onPerson = [&person](int cx, int cy) {
            for (int y = std::max(0, cy - tolerance); y <= std::min(gridHeight - 1, cy + tolerance); ++y)
                for (int x = std::max(0, cx - tolerance); x <= std::min(gridWidth - 1, cx + tolerance); ++x)
                    if (person[static_cast<std::size_t>(y) * gridWidth + x])
                        return true;
            return false;
        };
        // A guess that knows nothing: the centre of the picture.
        guessHits += onPerson(gridWidth / 2, gridHeight / 2);
        hits += onPerson(static_cast<int>(trackCandidates[0].x) / 2,
                         static_cast<int>(trackCandidates[0].y) / 2);
    }
    ASSERT_GT(frames, 700);
    ASSERT_GT(judged, 300) << "people are present in most of the video";
    const double rate = static_cast<double>(hits) / judged;
    const double guessRate = static_cast<double>(guessHits) / judged;
    std::printf("real video: %d frames, %d judged with people present, largest candidate on a "
                "person in %d (hit rate %.3f; the picture's centre: %.3f)\n",
                frames, judged, hits, rate, guessRate);
    RecordProperty("hit_rate", std::to_string(rate));
    EXPECT_GT(rate, 0.5);
    EXPECT_GT(rate, guessRate + 0.3);
}

}  // namespace
