/*
 * Tests the Particle model. A particle starts at the origin with a given velocity and no
 * acceleration, and each update applies drag, then gravity and the given force scaled by the
 * inverse mass, then moves it by one step and adds to its age. The global timeScale changes the
 * drag, so each test starts and ends with it at 1.
 */
#include <gtest/gtest.h>

#include "clock.h"
#include "particle.h"

namespace {

class ParticleTest : public ::testing::Test {
protected:
    // timeScale is global, and some tests change it; it is reset so that no test depends on
    // another.
    void SetUp() override { timeScale = 1.0; }
    void TearDown() override { timeScale = 1.0; }
};

// Asserts three elements before indexing, so a wrongly sized vector stops the check rather than
// reading past its end.
void expectVector(const hyperVector& v, float x, float y, float z)
{
    ASSERT_EQ(v.size, 3);
    EXPECT_FLOAT_EQ(v[0], x);
    EXPECT_FLOAT_EQ(v[1], y);
    EXPECT_FLOAT_EQ(v[2], z);
}

TEST_F(ParticleTest, StartsAtTheOriginAtRest)
{
    const Particle p(2.0f, vector3(1, 2, 3), 0.8f);
    expectVector(p.position, 0, 0, 0);
    expectVector(p.velocity, 1, 2, 3);
    expectVector(p.acceleration, 0, 0, 0);
    EXPECT_FLOAT_EQ(p.gravity, 9.81f);
    EXPECT_FLOAT_EQ(p.mass, 2.0f);
    EXPECT_FLOAT_EQ(p.lifetime, 0.8f);
    EXPECT_EQ(p.age, 0.0f);
}

TEST_F(ParticleTest, UpdateDragsThenFallsUnderGravityOverItsMass)
{
    Particle p(2.0f, vector3(1, 2, 3), 1.0f);
    const hyperVector force = vector3(1, 0, 0);
    EXPECT_FALSE(p.update(force, 0.5f));
    // Only the particle changes; the caller's force vector must be left as it was.
    expectVector(force, 1, 0, 0);  // taken by value
    // Drag 0.99 first; acceleration (1, -9.81, 0) / 2.
    expectVector(p.acceleration, 0.5f, -4.905f, 0);
    // Position gains v·dt + a·dt²/2 with the damped velocity. With dt 0.5, dt²/2 is 0.125; for x
    // this is 0.99·0.5 + 0.5·0.125 = 0.5575.
    expectVector(p.position, 0.99f * 0.5f + 0.5f * 0.125f, 1.98f * 0.5f - 4.905f * 0.125f, 2.97f * 0.5f);
    // Velocity gains a·dt after the drag: x is 0.99 + 0.5·0.5, and y is 1.98 − 4.905·0.5.
    expectVector(p.velocity, 0.99f + 0.25f, 1.98f - 2.4525f, 2.97f);
    EXPECT_FLOAT_EQ(p.age, 0.5f);
}

TEST_F(ParticleTest, HeavierParticlesFallMoreSlowly)
{
    Particle light(1.0f, vector3(0, 0, 0), 9.0f), heavy(50.0f, vector3(0, 0, 0), 9.0f);
    for (int i = 0; i < 10; ++i) {
        light.update(vector3(0, 0, 0), 0.1f);
        heavy.update(vector3(0, 0, 0), 0.1f);
    }
    // Gravity is divided by the mass, so the 1-unit particle ends lower than the 50-unit one, and
    // both end below 0.
    EXPECT_LT(light.position[1], heavy.position[1]);
    EXPECT_LT(heavy.position[1], 0.0f);
}

TEST_F(ParticleTest, LifeEndsOnTheFirstUpdateWhoseAgeExceedsTheLifetime)
{
    Particle p(1.0f, vector3(0, 1, 0), 0.75f);
    // Lifetime 0.75: at age 0.5 the particle lives on, and at age 1.0 the update reports its end.
    EXPECT_FALSE(p.update(vector3(0, 0, 0), 0.5f));
    EXPECT_TRUE(p.update(vector3(0, 0, 0), 0.5f));
    EXPECT_FLOAT_EQ(p.age, 1.0f);
    // Reaching the lifetime exactly is not yet the end.
    Particle q(1.0f, vector3(0, 1, 0), 0.5f);
    // Age 0.5 against lifetime 0.5 is not above the lifetime, so the update returns false.
    EXPECT_FALSE(q.update(vector3(0, 0, 0), 0.5f));
}

TEST_F(ParticleTest, FrozenTimeChangesNothing)
{
    // With timeScale 0 and a zero step, the drag factor is 1 and nothing moves or ages.
    timeScale = 0.0;
    Particle p(3.0f, vector3(1, 2, 3), 0.5f);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(p.update(vector3(0, 0, 0), 0.0f));
    expectVector(p.position, 0, 0, 0);
    expectVector(p.velocity, 1, 2, 3);
    EXPECT_EQ(p.age, 0.0f);
}

TEST_F(ParticleTest, DragDependsOnThePlaybackSpeedNotOnTheStep)
{
    timeScale = 0.5;
    Particle p(1.0f, vector3(2, 0, 0), 9.0f);
    // A zero step still applies drag: at timeScale 0.5 the factor is 0.995, against 0.99 at 1, so
    // a velocity of 2 becomes 1.99.
    p.update(vector3(0, 0, 0), 0.0f);
    expectVector(p.velocity, 2 * 0.995f, 0, 0);
}

TEST(Vector3, KeepsAThirdElementOfMinus9999)
{
    // -9999 passed as the third element must come back unchanged in a three-element vector.
    expectVector(vector3(1, 2, -9999), 1, 2, -9999);
}

}  // namespace
