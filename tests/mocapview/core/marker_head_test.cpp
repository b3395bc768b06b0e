// The arithmetic of the marker-driven head, the footstep rule and the camera
// spin, without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "global_keys.h"
#include "marker_head.h"

namespace {

const hyperVector origin(0.0f, 0.0f, 0.0f);

// Four head markers around `centre`: back-left, front-left, front-right,
// back-right, so that the front direction is `front` and left to right is
// `side` (both need not be unit length).
struct HeadMarkers {
    hyperVector m10{0.0f, 0.0f, 0.0f}, m11{0.0f, 0.0f, 0.0f}, m12{0.0f, 0.0f, 0.0f}, m13{0.0f, 0.0f, 0.0f};
};

HeadMarkers headMarkersAround(const hyperVector& centre, const hyperVector& front, const hyperVector& side)
{
    const hyperVector halfFront = front / 2.0f, halfSide = side / 2.0f;
    HeadMarkers m;
    m.m10 = centre - halfFront - halfSide;
    m.m11 = centre + halfFront - halfSide;
    m.m12 = centre + halfFront + halfSide;
    m.m13 = centre - halfFront + halfSide;
    return m;
}

HeadPose poseFor(const hyperVector& front, const hyperVector& side, const hyperVector& offset = origin)
{
    const HeadMarkers m = headMarkersAround(hyperVector(0.1f, 0.2f, 0.3f), front, side);
    return computeHeadPose(m.m10, m.m11, m.m12, m.m13, offset);
}

bool allFinite(const HeadPose& p)
{
    const float values[] = {p.centre[0], p.centre[1], p.centre[2], p.yawRadians,
                            p.yaw.degrees, p.yaw.axis[0], p.yaw.axis[1], p.yaw.axis[2],
                            p.pitch.degrees, p.pitch.axis[0], p.pitch.axis[1], p.pitch.axis[2],
                            p.roll.degrees, p.roll.axis[0], p.roll.axis[1], p.roll.axis[2]};
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

TEST(HeadPose, CentreIsTheMeanOfTheHeadMarkersPlusTheFigureOffset)
{
    const HeadMarkers m = headMarkersAround(hyperVector(1.0f, 2.0f, 3.0f), hyperVector(0.0f, 0.0f, 0.2f),
                                            hyperVector(-0.1f, 0.0f, 0.0f));
    const HeadPose pose = computeHeadPose(m.m10, m.m11, m.m12, m.m13, hyperVector(0.0f, -0.5f, 0.5f));
    ASSERT_TRUE(pose.valid);
    EXPECT_NEAR(pose.centre[0], 1.0f, 1e-6);
    EXPECT_NEAR(pose.centre[1], 1.5f, 1e-6);
    EXPECT_NEAR(pose.centre[2], 3.5f, 1e-6);
}

// The head's own frame: front along +z, left to right along -x (the figure
// faces the camera), up along +y.
struct YawCase {
    const char* name;
    float fx, fz;           // horizontal front direction
    bool turns;
    float degrees;          // about +y
};

class HeadYaw : public ::testing::TestWithParam<YawCase> {};

TEST_P(HeadYaw, TurnsTheHeadAboutTheVerticalTowardsTheFront)
{
    const YawCase& c = GetParam();
    // The side vector is the front turned a quarter about the vertical, so
    // that the head is level (no roll).
    const HeadPose pose = poseFor(hyperVector(c.fx, 0.0f, c.fz), hyperVector(-c.fz, 0.0f, c.fx));
    ASSERT_TRUE(pose.valid);
    EXPECT_EQ(pose.yaw.apply, c.turns);
    if (c.turns) {
        EXPECT_NEAR(pose.yaw.degrees, c.degrees, 0.01);
        EXPECT_FLOAT_EQ(pose.yaw.axis[0], 0.0f);
        EXPECT_FLOAT_EQ(pose.yaw.axis[1], 1.0f);
        EXPECT_FLOAT_EQ(pose.yaw.axis[2], 0.0f);
    }
    EXPECT_NEAR(pose.yawRadians, c.degrees * 3.142f / 180.0f, 1e-3);
    // A level head: no roll.
    EXPECT_TRUE(allFinite(pose));
    EXPECT_FALSE(pose.roll.apply && std::fabs(pose.roll.degrees) > 0.01f);
}

// 180 / 3.142 x pi / 2 = 89.988 degrees.
INSTANTIATE_TEST_SUITE_P(
    Directions, HeadYaw,
    ::testing::Values(YawCase{"alongPlusZ", 0.0f, 1.0f, false, 0.0f},
                      YawCase{"alongPlusX", 1.0f, 0.0f, true, 89.988f},
                      YawCase{"alongMinusX", -1.0f, 0.0f, true, -89.988f},
                      YawCase{"diagonal", 1.0f, 1.0f, true, 44.994f},
                      // Exactly backwards the cross product has no length:
                      // half a turn about the vertical.
                      YawCase{"alongMinusZ", 0.0f, -1.0f, true, -179.977f}),
    [](const ::testing::TestParamInfo<YawCase>& info) { return info.param.name; });

TEST(HeadPose, PitchIsMeasuredFromTheVerticalInTheTurnedFrame)
{
    // Front along +x, tilted 30 degrees down: turned back by the yaw it lies
    // in the y-z plane, 120 degrees from +y, and d = f x (0, 1, 0) = (-f.z, 0, 0).
    const float down = 30.0f * 3.14159265f / 180.0f;
    const HeadPose pose = poseFor(hyperVector(std::cos(down), -std::sin(down), 0.0f), hyperVector(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(pose.valid);
    ASSERT_TRUE(pose.pitch.apply);
    EXPECT_NEAR(pose.pitch.degrees, -120.0f * 180.0f / 3.142f * 3.14159265f / 180.0f, 0.01);
    EXPECT_NEAR(pose.pitch.axis[0], -1.0f, 1e-5);
    EXPECT_NEAR(pose.pitch.axis[1], 0.0f, 1e-5);
    EXPECT_NEAR(pose.pitch.axis[2], 0.0f, 1e-5);
}

TEST(HeadPose, RollTiltsTheEarLineInTheTurnedFrame)
{
    // Facing +z, the left-to-right line runs along -x and rises 20 degrees.
    const float tilt = 20.0f * 3.14159265f / 180.0f;
    const HeadPose pose = poseFor(hyperVector(0.0f, 0.0f, 1.0f), hyperVector(-std::cos(tilt), std::sin(tilt), 0.0f));
    ASSERT_TRUE(pose.valid);
    ASSERT_TRUE(pose.roll.apply);
    EXPECT_NEAR(pose.roll.degrees, -20.0f * 3.14159265f / 3.142f, 0.01);
    // d = s x (-1, 0, 0) = (0, -s.z, s.y): +z for a rising line.
    EXPECT_NEAR(pose.roll.axis[2], 1.0f, 1e-5);
}

// Marker sets from which a direction cannot be taken: no number that reaches
// GL may be NaN or infinite, and a rotation without an axis is not issued.
TEST(HeadPose, DegenerateMarkersNeverGiveNaN)
{
    struct Case {
        const char* name;
        hyperVector front, side;
    } cases[] = {
        {"allMarkersTogether", hyperVector(0.0f, 0.0f, 0.0f), hyperVector(0.0f, 0.0f, 0.0f)},
        {"frontStraightUp", hyperVector(0.0f, 1.0f, 0.0f), hyperVector(-1.0f, 0.0f, 0.0f)},
        {"frontStraightDown", hyperVector(0.0f, -1.0f, 0.0f), hyperVector(-1.0f, 0.0f, 0.0f)},
        {"sideAlongFront", hyperVector(0.0f, 0.0f, 1.0f), hyperVector(0.0f, 0.0f, 1.0f)},
        {"sideStraightUp", hyperVector(0.0f, 0.0f, 1.0f), hyperVector(0.0f, 1.0f, 0.0f)},
        {"sideReversed", hyperVector(0.0f, 0.0f, 1.0f), hyperVector(1.0f, 0.0f, 0.0f)},
        {"tiny", hyperVector(1e-30f, 0.0f, 1e-30f), hyperVector(-1e-30f, 0.0f, 0.0f)},
        {"huge", hyperVector(1e30f, 1e30f, -1e30f), hyperVector(-1e30f, 0.0f, 1e30f)},
    };
    for (const Case& c : cases) {
        const HeadPose pose = poseFor(c.front, c.side);
        EXPECT_TRUE(pose.valid) << c.name;
        EXPECT_TRUE(allFinite(pose)) << c.name;
        for (const HeadTurn* t : {&pose.yaw, &pose.pitch, &pose.roll}) {
            if (t->apply) {
                EXPECT_GT(std::fabs(t->axis[0]) + std::fabs(t->axis[1]) + std::fabs(t->axis[2]), 0.5f) << c.name;
            }
        }
    }
    // With no horizontal front the head is not turned at all.
    const HeadPose up = poseFor(hyperVector(0.0f, 1.0f, 0.0f), hyperVector(-1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(up.yaw.apply);
    EXPECT_EQ(up.yawRadians, 0.0f);
}

// Near-parallel directions, where the dot product of two unit vectors can
// round past +-1: many random small deviations from each axis.
TEST(HeadPose, NearlyParallelDirectionsStayFinite)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> tiny(-1e-6f, 1e-6f);
    const hyperVector axes[] = {hyperVector(0.0f, 0.0f, 1.0f), hyperVector(0.0f, 0.0f, -1.0f),
                                hyperVector(0.0f, 1.0f, 0.0f), hyperVector(0.0f, -1.0f, 0.0f),
                                hyperVector(1.0f, 0.0f, 0.0f), hyperVector(-1.0f, 0.0f, 0.0f)};
    for (int i = 0; i < 2000; ++i) {
        const hyperVector& a = axes[i % 6];
        const hyperVector& b = axes[(i / 6) % 6];
        const hyperVector front = a * 0.3f + hyperVector(tiny(random), tiny(random), tiny(random));
        const hyperVector side = b * 0.2f + hyperVector(tiny(random), tiny(random), tiny(random));
        const HeadPose pose = poseFor(front, side);
        ASSERT_TRUE(pose.valid) << i;
        ASSERT_TRUE(allFinite(pose)) << i;
    }
}

TEST(HeadPose, MarkersThatAreNotNumbersDrawNoHead)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const hyperVector ok(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(computeHeadPose(hyperVector(nan, 0.0f, 0.0f), ok, ok, ok, origin).valid);
    EXPECT_FALSE(computeHeadPose(ok, ok, hyperVector(0.0f, inf, 0.0f), ok, origin).valid);
    EXPECT_FALSE(computeHeadPose(ok, ok, ok, ok, hyperVector(0.0f, 0.0f, nan)).valid);
    // Finite markers whose sums overflow are not numbers either.
    const hyperVector big(3e38f, 3e38f, 3e38f);
    EXPECT_FALSE(computeHeadPose(big, big, ok, ok, origin).valid);
}

TEST(RotateAboutY, TurnsXTowardsZ)
{
    hyperVector v(1.0f, 5.0f, 0.0f);
    rotateAboutY(v, 3.14159265f / 2.0f);
    EXPECT_NEAR(v[0], 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(v[1], 5.0f);
    EXPECT_NEAR(v[2], 1.0f, 1e-6);
    // Both new components come from the old x and z.
    hyperVector w(1.0f, 0.0f, 2.0f);
    rotateAboutY(w, 3.14159265f);
    EXPECT_NEAR(w[0], -1.0f, 1e-6);
    EXPECT_NEAR(w[2], -2.0f, 1e-6);
}

struct FootCase {
    const char* name;
    hyperVector previous, now;
    bool stirs;
};

TEST(FootStep, StirsTheWaterOnlyWhenLowAndMoving)
{
    const FootCase cases[] = {
        {"lowAndMoving", hyperVector(0.5f, 0.0f, 0.5f), hyperVector(0.51f, 0.0f, 0.5f), true},
        {"highAndFast", hyperVector(0.5f, 0.01f, 0.5f), hyperVector(0.9f, 0.01f, 0.5f), false},
        {"lowButSlow", hyperVector(0.5f, 0.0f, 0.5f), hyperVector(0.5015f, 0.0f, 0.5f), false},
        {"belowTheFloorAndMoving", hyperVector(0.5f, -0.03f, 0.5f), hyperVector(0.5f, -0.03f, 0.6f), true},
        // On the first frame the previous position is the origin.
        {"firstFrameAwayFromTheOrigin", hyperVector(0.0f, 0.0f, 0.0f), hyperVector(0.3f, 0.005f, 0.2f), true},
        {"notANumber", hyperVector(0.5f, 0.0f, 0.5f), hyperVector(std::nanf(""), 0.0f, 0.5f), false},
    };
    for (const FootCase& c : cases) {
        hyperVector previous = c.previous;
        float speed = -1.0f;
        EXPECT_EQ(footStep(previous, speed, c.now), c.stirs) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(previous[static_cast<unsigned>(i)] == c.now[static_cast<unsigned>(i)] ||
                        std::isnan(c.now[static_cast<unsigned>(i)]))
                << c.name;
        if (std::isfinite(c.now[0])) {
            EXPECT_FLOAT_EQ(speed, (c.previous - c.now).length()) << c.name;
        }
    }
}

class Spin : public ::testing::Test {
protected:
    void SetUp() override
    {
        spinRequested = false;
        spinAngle = 0.0f;
    }
    void TearDown() override { SetUp(); }
};

TEST_F(Spin, OneTurnTakes73FramesAndTurnsTheCamera365Degrees)
{
    float yaw = 0.0f;
    spinStep(yaw);
    EXPECT_EQ(yaw, 0.0f) << "no spin without the space key";

    spinRequested = true;
    float turned = 0.0f;
    for (int frame = 1; frame <= 72; ++frame) {
        const float before = yaw;
        spinStep(yaw);
        turned += yaw - before + (yaw < before ? 360.0f : 0.0f);
        ASSERT_TRUE(spinRequested) << frame;
        // Space during the spin only sets the flag again.
        if (frame == 40)
            globalKeyPressed(' ');
    }
    EXPECT_EQ(spinAngle, 360.0f);
    spinStep(yaw);
    turned += 5.0f;
    EXPECT_FALSE(spinRequested);
    EXPECT_EQ(spinAngle, 0.0f);
    EXPECT_EQ(turned, 365.0f);
    EXPECT_EQ(yaw, 5.0f) << "365 degrees, kept within 360";
    spinStep(yaw);
    EXPECT_EQ(yaw, 5.0f);
}

TEST_F(Spin, AddsToWhereTheMouseLeftTheCamera)
{
    float yaw = 358.0f;
    spinRequested = true;
    spinStep(yaw);
    EXPECT_FLOAT_EQ(yaw, 3.0f);
}

}  // namespace
