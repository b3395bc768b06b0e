// The generated take and line configuration the viewer ships with, loaded
// and prepared the way the scene prepares them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "flu_renderer.h"

namespace {

const std::string dataDir = ZEVALON_DATA_DIR;

class ShippedTake : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        take = new OXAfluRenderer((dataDir + "/Tov_04.flu").c_str(),
                                  (dataDir + "/Tov_lines_no_head.cfg").c_str());
        report = testing::internal::GetCapturedStdout();
    }
    void TearDown() override { delete take; }

    hyperVector at(int frame, int marker) const { return take->markerPosition(frame, marker); }

    OXAfluRenderer* take = nullptr;
    std::string report;
};

TEST_F(ShippedTake, IsAboutTenSecondsOfTheFullMarkerSet)
{
    EXPECT_NE(report.find("Trajectory data for 41 markers over 600 frames\n"), std::string::npos);
    EXPECT_EQ(take->numMarkers, 41);
    EXPECT_EQ(take->numFrames, 600);
    // The line configuration leaves the head and the datum out and uses every
    // other marker of the body except the upper-arm wands.
    for (int m = 10; m <= 13; ++m)
        EXPECT_EQ(take->markerShown[m], 0) << m;
    EXPECT_EQ(take->markerShown[36], 0);
    for (int m : {0, 1, 2, 3, 4, 9, 14, 32, 33, 34, 35, 40})
        EXPECT_EQ(take->markerShown[m], 1) << m;
}

TEST_F(ShippedTake, StandsOnTheFloorAtTheDatumAfterPreparation)
{
    ASSERT_TRUE(take->subtractDatum(36));
    take->normalise();
    float lowestFoot = 1.0f, highestFoot = -1.0f, lowestHead = 1.0f;
    for (int f = 0; f < take->numFrames; ++f) {
        EXPECT_NEAR(at(f, 36).length(), 0.0f, 1e-6f);  // the datum stands still
        float frameLowest = 1.0f;
        for (int m = 32; m <= 35; ++m) {
            frameLowest = std::min(frameLowest, at(f, m)[1]);
            highestFoot = std::max(highestFoot, at(f, m)[1]);
        }
        // at least one foot marker is on the floor in every frame
        EXPECT_NEAR(frameLowest, 0.0f, 1e-4f) << "frame " << f;
        lowestFoot = std::min(lowestFoot, frameLowest);
        for (int m = 10; m <= 13; ++m)
            lowestHead = std::min(lowestHead, at(f, m)[1]);
    }
    EXPECT_GT(lowestFoot, -1e-4f);
    EXPECT_GT(highestFoot, 0.03f);  // swinging feet leave the water
    EXPECT_GT(lowestHead, 0.8f);    // the head is on top of a figure about 1 high
}

TEST_F(ShippedTake, HeadFacesTheWayTheFigureWalksAndTheTakeLoops)
{
    const int last = take->numFrames - 1;
    for (int f = 0; f < take->numFrames; ++f) {
        const int next = (f + 1) % take->numFrames;
        hyperVector forward = ((at(f, 11) - at(f, 10)) + (at(f, 12) - at(f, 13))) / 2.0f;
        // As on a real head the front markers sit lower than the back ones;
        // the head turns by the horizontal part of this direction.
        EXPECT_LT(forward[1], 0.0f) << f;
        forward[1] = 0.0f;
        hyperVector walk = at(next, 40) - at(f, 40);
        walk[1] = 0.0f;
        EXPECT_GT(forward.dotProduct(walk) / (forward.length() * walk.length()), 0.9f) << f;
    }
    // From the last frame to the first every marker moves as far as it does
    // over the same step of the previous gait cycle: the loop has no seam.
    for (int m = 0; m < take->numMarkers; ++m) {
        const float wrap = (at(0, m) - at(last, m)).length();
        const float ordinary = (at(last - 59, m) - at(last - 60, m)).length();
        EXPECT_NEAR(wrap, ordinary, 0.05f) << "marker " << m;  // millimetres
    }
}

}  // namespace
