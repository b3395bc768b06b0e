/*
 * Tests the water simulation under a fake clock: the fixture installs fakeNow, and frame()
 * advances it before each step, so every frame time is exact. The tests check the flat starting
 * state, how a disturbance spreads one ring of neighbours per frame, the exact step arithmetic
 * (weight = 0.9 × previous weight + scaled frame time, velocities damped by 1 − 0.01 × timeScale),
 * that frozen time only decays the weight, that the two outer rings stay still, how disturb maps x
 * and z onto grid cells, and how RippleGrid smooths the inner vertices and swaps its two vertex
 * tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "clock.h"
#include "exit_capture.h"
#include "water_surface.h"

namespace {

double fakeSeconds = 0.0;
double fakeNow() { return fakeSeconds; }

// Time under the test's control, and the playback speed back to normal.
class WaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeSeconds = 100.0;
        setTimeSource(fakeNow);
        timeScale = 1.0;
    }
    void TearDown() override
    {
        setTimeSource(nullptr);
        // Some tests change the playback speed; restoring it keeps later tests at 1.
        timeScale = 1.0;
    }
    // One frame that lasted `seconds` of wall-clock time.
    static void frame(WaterSurface& water, double seconds)
    {
        // The clock moves before step, so the step sees exactly `seconds` (times timeScale) as its
        // frame time.
        fakeSeconds += seconds;
        water.step();
    }
};

// Index into the row-major grid arrays.
int at(const WaterSurface& w, int row, int column) { return row * w.columns + column; }

TEST_F(WaterTest, FreshSurfaceIsFlatStillAndFacesUp)
{
    WaterSurface water(50, 50, nullptr);
    EXPECT_DOUBLE_EQ(water.stepWeight, 0.2);
    EXPECT_TRUE(water.blend);
    EXPECT_FALSE(water.useDisplayList);
    EXPECT_FLOAT_EQ(water.material.alpha, 0.7f);
    // A 50 by 50 grid has 49 × 49 cells of two triangles each: 4802.
    EXPECT_EQ(water.triangleCount, 4802);
    for (int i = 0; i < 2500; ++i) {
        ASSERT_EQ(water.heights[i], 0.0);
        ASSERT_EQ(water.velocities[i], 0.0);
        ASSERT_EQ(water.vertices[i].y, 0.0f);
        ASSERT_EQ(water.normals[i].x, 0.0f) << i;
        ASSERT_EQ(water.normals[i].y, 1.0f) << i;
        ASSERT_EQ(water.normals[i].z, 0.0f) << i;
        ASSERT_EQ(water.restPositions[i].x, water.vertices[i].x);
        ASSERT_EQ(water.restPositions[i].z, water.vertices[i].z);
    }
}

TEST_F(WaterTest, DisturbanceSinksTheVertexThenMovesItsNeighbours)
{
    WaterSurface water(50, 50, nullptr);
    // (-1, -1) lands on row 25, column 25 of a 50 by 50 grid; the velocity is written and the
    // heights are left alone until a step.
    water.disturb(-1, -1, 200);
    const int centre = at(water, 25, 25);
    EXPECT_EQ(water.velocities[centre], 200.0);
    // A positive velocity lowers the height. The neighbours stay at 0 after this frame because the
    // velocities are updated before any height moves.
    frame(water, 0.04);
    EXPECT_LT(water.heights[centre], 0.0);
    EXPECT_LT(water.vertices[centre].y, 0.0f);
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if (dr != 0 || dc != 0) {
                EXPECT_EQ(water.heights[at(water, 25 + dr, 25 + dc)], 0.0);
            }
    frame(water, 0.04);
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if (dr != 0 || dc != 0) {
                EXPECT_LT(water.heights[at(water, 25 + dr, 25 + dc)], 0.0) << dr << " " << dc;
            }
    // Two columns away nothing has moved yet: the disturbance spreads one ring per frame.
    EXPECT_EQ(water.heights[at(water, 25, 27)], 0.0);
}

TEST_F(WaterTest, StepFollowsTheKernelTheWeightAndTheDamping)
{
    // Frame times of 1/8 s keep the clock's differences exact.
    WaterSurface water(7, 7, nullptr);
    const int c = at(water, 3, 3);
    water.velocities[c] = 200;
    frame(water, 0.125);
    // No height had moved yet, so no speed changed before the heights move;
    // then the damping of timeScale 1.
    const double w1 = 0.9 * 0.2 + 0.125;
    const double h1 = -200 * w1;
    EXPECT_DOUBLE_EQ(water.stepWeight, w1);
    EXPECT_DOUBLE_EQ(water.heights[c], h1);
    EXPECT_DOUBLE_EQ(water.velocities[c], 200 * 0.99);
    EXPECT_FLOAT_EQ(water.vertices[c].y, static_cast<float>(h1 * 0.0048828125 / 7 * 2));

    frame(water, 0.125);
    const double w2 = 0.9 * w1 + 0.125;
    EXPECT_DOUBLE_EQ(water.stepWeight, w2);
    // Side neighbour: L = (h1 * 4) * 0.04; diagonal: L = h1 * 0.04; the
    // centre's neighbours were all still at 0.
    const double side = (0 - h1 * 4 * 0.04) / 7;
    const double diagonal = (0 - h1 * 0.04) / 7;
    const double centre = 198 + (h1 - 0) / 7;
    EXPECT_NEAR(water.heights[at(water, 3, 4)], -side * w2, 1e-12);
    EXPECT_NEAR(water.heights[at(water, 2, 3)], -side * w2, 1e-12);
    EXPECT_NEAR(water.heights[at(water, 4, 4)], -diagonal * w2, 1e-12);
    EXPECT_NEAR(water.heights[c], h1 - centre * w2, 1e-12);
    EXPECT_NEAR(water.velocities[c], centre * 0.99, 1e-12);
    EXPECT_NEAR(water.velocities[at(water, 3, 4)], side * 0.99, 1e-12);
}

TEST_F(WaterTest, PlaybackSpeedScalesTheStepAndTheDamping)
{
    WaterSurface water(7, 7, nullptr);
    const int c = at(water, 3, 3);
    water.velocities[c] = 100;
    timeScale = 0.5;
    // 0.25 s at half speed is 0.125 s, giving the same weight as the previous test; the damping
    // becomes 0.995, so 100 turns into 99.5.
    frame(water, 0.25);  // 1/8 s of scaled time
    EXPECT_DOUBLE_EQ(water.stepWeight, 0.9 * 0.2 + 0.125);
    EXPECT_DOUBLE_EQ(water.velocities[c], 100 * (1 - 0.01 * 0.5));
}

TEST_F(WaterTest, FrozenTimeKeepsTheSurfaceButDecaysTheStepWeight)
{
    WaterSurface water(50, 50, nullptr);
    water.disturb(-1, -1, 200);
    frame(water, 0.04);
    frame(water, 0.04);
    const std::vector<double> heights(water.heights, water.heights + 2500);
    const std::vector<double> speeds(water.velocities, water.velocities + 2500);
    std::vector<float> ys;
    for (int i = 0; i < 2500; ++i)
        ys.push_back(water.vertices[i].y);
    const double weight = water.stepWeight;

    timeScale = 0;
    frame(water, 0.5);
    EXPECT_DOUBLE_EQ(water.stepWeight, 0.9 * weight);
    // A frame of no wall-clock time at all does the same.
    timeScale = 1;
    // 0.81 is 0.9 squared: each frame of zero scaled time still multiplies the weight by 0.9,
    // while the heights, velocities and vertex heights stay exactly as they were.
    frame(water, 0.0);
    EXPECT_DOUBLE_EQ(water.stepWeight, 0.81 * weight);
    for (int i = 0; i < 2500; ++i) {
        ASSERT_EQ(water.heights[i], heights[i]) << i;
        ASSERT_EQ(water.velocities[i], speeds[i]) << i;
        ASSERT_EQ(water.vertices[i].y, ys[i]) << i;
    }
}

TEST_F(WaterTest, TheTwoOuterRingsNeverMove)
{
    WaterSurface water(12, 10, nullptr);
    // On this 12 by 10 grid, (-2, -2) hits row 1, column 1, inside the still ring, so its velocity
    // of 500 stays untouched by the steps.
    water.disturb(-2, -2, 500);  // row 1, column 1: written, but never simulated
    water.disturb(-1, -1, 500);
    for (int f = 0; f < 50; ++f)
        frame(water, 0.03);
    EXPECT_EQ(water.velocities[at(water, 1, 1)], 500.0);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 12; ++c) {
            // The two outer rings: rows 0, 1, 8 and 9, and columns 0, 1, 10 and 11.
            const bool ring = r < 2 || c < 2 || r > 7 || c > 9;
            if (ring) {
                EXPECT_EQ(water.heights[at(water, r, c)], 0.0) << r << " " << c;
                EXPECT_EQ(water.vertices[at(water, r, c)].y, 0.0f) << r << " " << c;
            }
        }
    EXPECT_NE(water.heights[at(water, 5, 5)], 0.0);
}

// One disturb call and the single cell it must set; -1 means that no cell may change.
struct Disturbance {
    float x, z;
    int row, column;  // -1: ignored
};

TEST_F(WaterTest, DisturbMapsPositionsOntoTheGridAndIgnoresTheRest)
{
    const float nan = std::nanf("");
    const std::vector<Disturbance> cases = {
        {-1.0f, -1.0f, 25, 25},  {-2.0f, -2.0f, 1, 1},     {-0.03f, -2.0f, 1, 48}, {-2.0f, -0.03f, 48, 1},
        {-1.5f, -0.5f, 37, 13},  {0.0f, -1.0f, -1, -1},    {-1.0f, 0.0f, -1, -1},  {-2.05f, -1.0f, -1, -1},
        {-1.0f, -2.1f, -1, -1},  {-6.0f, -6.0f, -1, -1},   {1e30f, 0.0f, -1, -1},  {-1e30f, -1e30f, -1, -1},
        {nan, -1.0f, -1, -1},    {-1.0f, nan, -1, -1},
    };
    for (const Disturbance& d : cases) {
        // A fresh surface per case, so one case's write cannot show up in the next.
        WaterSurface water(50, 50, nullptr);
        water.disturb(d.x, d.z, 7);
        for (int r = 0; r < 50; ++r)
            for (int c = 0; c < 50; ++c) {
                const double expected = (r == d.row && c == d.column) ? 7.0 : 0.0;
                ASSERT_EQ(water.velocities[at(water, r, c)], expected)
                    << "(" << d.x << ", " << d.z << ") at " << r << " " << c;
            }
    }
}

TEST_F(WaterTest, RippleGridSmoothsInnerVerticesIntoTheRestTableAndExchangesThem)
{
    // step writes each inner vertex's height as 0.125 times the sum of its 8 neighbours into the
    // rest table, then swaps the two vertex pointers. Here (1, 1) sees only the corner's 8, giving
    // 1; (1, 2) and (2, 1) see the 16 at (1, 1), giving 2. The border keeps its rest values, e.g.
    // vertex 15 keeps x 0.5.
    RippleGrid grid(4, 4, nullptr);
    MeshVertex* before = grid.vertices;
    MeshVertex* rest = grid.restPositions;
    grid.vertices[0].y = 8;   // corner: a neighbour of (1, 1) only
    grid.vertices[5].y = 16;  // (1, 1) itself is not its own neighbour
    grid.step();
    EXPECT_EQ(grid.vertices, rest);
    EXPECT_EQ(grid.restPositions, before);
    EXPECT_FLOAT_EQ(grid.vertices[5].y, 1.0f);   // 0.125 * 8
    EXPECT_FLOAT_EQ(grid.vertices[6].y, 2.0f);   // 0.125 * 16
    EXPECT_FLOAT_EQ(grid.vertices[10].y, 2.0f);
    EXPECT_FLOAT_EQ(grid.vertices[0].y, 0.0f);   // the border keeps its rest height
    EXPECT_FLOAT_EQ(grid.vertices[15].x, 0.5f);
}

}  // namespace
