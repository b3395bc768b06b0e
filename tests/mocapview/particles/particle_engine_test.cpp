/*
 * Tests for ParticleEngine: construction, the order of its random draws, emission directions,
 * per-frame ageing and relaunch, the fading material, the GL state a draw leaves behind, and
 * reading configurations with operator>> and readParticleConfigFile. Every fixture test drives a
 * fake clock through setTimeSource and resets randomSeed to initialRandomSeed. Expected values can
 * then be replayed by calling uniformRandom on a copy of the seed, in the same order the engine
 * draws. Configuration errors that end the program are run in a forked child so their exit status
 * and output can be checked.
 */
#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>

#include "bmp_builder.h"
#include "camera_angles.h"
#include "clock.h"
#include "exit_capture.h"
#include "gl_context.h"
#include "gl_warm_up.h"
#include "particle_engine.h"
#include "random.h"

namespace {

// The clock the engine reads once setTimeSource(fakeNow) is installed; only frame and the tests
// move it.
double fakeSeconds = 0.0;
double fakeNow() { return fakeSeconds; }

// The engine needs a context and the shipped sprite; time is the test's.
class EngineTest : public ::testing::Test {
protected:
    // Every test starts from the same state: the data folder as working directory, so the sprite
    // and the .ope files resolve, the fake clock, unit time scale and the program's seed.
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        warmUpGlDriver();
        ASSERT_EQ(chdir(ZEVALON_DATA_DIR), 0);
        fakeSeconds = 50.0;
        setTimeSource(fakeNow);
        timeScale = 1.0;
        randomSeed = initialRandomSeed;
    }
    // Puts back the real clock, time scale and camera source, so a later test in the same process
    // does not inherit this test's globals.
    void TearDown() override
    {
        setTimeSource(nullptr);
        timeScale = 1.0;
        setCameraAnglesSource(nullptr);
    }
    // Advancing the clock before draw makes the step the engine's elapsed time; with timeScale 1 a
    // 0.5 second step ages a particle by 0.5.
    static void frame(ParticleEngine& engine, double seconds)
    {
        fakeSeconds += seconds;
        engine.draw();
    }
};

// Reads one integer of GL state; 0 if the query writes nothing.
GLint integer(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// The values one launch should produce, computed from replayed draws.
struct Launch {
    float lifetime, x, y, z, mass;
};

// The five draws of one initial launch, in their order.
Launch initialLaunch(std::int32_t& seed, float lifeMax, float speed, float exponent, float massMin, float massMax)
{
    // The draw order matters because all draws share one seed: lifetime, z, y, x, mass. For
    // example, with r = 0.5 and lifeMax 2 the lifetime is (0.5 + 1) * 2 * 0.5 = 1.5.
    Launch l;
    l.lifetime = static_cast<float>((uniformRandom(seed) + 1) * lifeMax * 0.5);
    l.z = static_cast<float>(2 * uniformRandom(seed) - 1) * speed;
    l.y = static_cast<float>(3 * std::pow(uniformRandom(seed), static_cast<double>(exponent))) * speed;
    l.x = static_cast<float>(2 * uniformRandom(seed) - 1) * speed;
    l.mass = static_cast<float>(massMin + uniformRandom(seed) * (massMax - massMin));
    return l;
}

// A fresh launch sits at the origin with age zero; only lifetime, velocity and mass come from the
// draws.
void expectLaunched(const Particle& p, const Launch& l)
{
    EXPECT_FLOAT_EQ(p.lifetime, l.lifetime);
    EXPECT_FLOAT_EQ(p.velocity[0], l.x);
    EXPECT_FLOAT_EQ(p.velocity[1], l.y);
    EXPECT_FLOAT_EQ(p.velocity[2], l.z);
    EXPECT_FLOAT_EQ(p.mass, l.mass);
    EXPECT_EQ(p.position[0], 0.0f);
    EXPECT_EQ(p.position[1], 0.0f);
    EXPECT_EQ(p.position[2], 0.0f);
    EXPECT_EQ(p.age, 0.0f);
}

// rfind with position 0 checks that the log starts with this text: the engine prints its start-up
// before the object and texture messages.
TEST_F(EngineTest, ConstructionLaunchesEveryParticleFromTheProgramSeedAndLoadsTheSprite)
{
    StdoutCapture out;
    ParticleEngine engine(3, 2.0f);
    const std::string log = out.text();
    EXPECT_EQ(log.rfind("\nInitialising Particle Engine\n\nInitialising Object\nInitialising Texture\n"
                        "Loading texture EXPLO_V_.bmp\n",
                        0),
              0u)
        << log;
    EXPECT_NE(log.find("Loaded Alpha Texture EXPLO_V_.alpha.bmp\n"), std::string::npos) << log;

    // Three particles of five draws each, replayed with the constructor's lifeMax of 2 and the
    // defaults of speed 1, exponent 1 and mass 0 to 100.
    std::int32_t seed = initialRandomSeed;
    for (int i = 0; i < 3; ++i)
        expectLaunched(*engine.particles[i], initialLaunch(seed, 2.0f, 1.0f, 1.0f, 0.0f, 100.0f));
    EXPECT_EQ(randomSeed, seed);  // fifteen draws, nothing more

    EXPECT_EQ(engine.count, 3);
    EXPECT_STREQ(engine.textureName, "EXPLO_V_.bmp");
    EXPECT_EQ(engine.fadeMode, 1);
    EXPECT_EQ(engine.massMin, 0.0f);
    EXPECT_EQ(engine.massMax, 100.0f);
    EXPECT_EQ(engine.lifeMax, 2.0f);
    EXPECT_EQ(engine.speed, 1.0f);
    EXPECT_EQ(engine.exponent, 1.0f);
    EXPECT_EQ(engine.riseScale, 1.0f);
    EXPECT_FLOAT_EQ(engine.spriteSize, 0.1f);
    // No display list has been built at construction.
    EXPECT_EQ(engine.displayList, -1);

    // The sprite stands upright, as high as spriteSize and as wide as the
    // square picture asks.
    const ParticleSprite& sprite = *engine.sprite;
    // The sprite is rotated 90 degrees about x so it stands upright.
    EXPECT_EQ(sprite.transform.angle, 90.0f);
    EXPECT_EQ(sprite.transform.axis[0], 1.0f);
    EXPECT_FLOAT_EQ(sprite.transform.scale[0], 0.1f);
    EXPECT_FLOAT_EQ(sprite.transform.scale[1], 0.1f);
    EXPECT_TRUE(sprite.blend);  // the picture has an alpha companion
    EXPECT_TRUE(glIsTexture(sprite.texture.textureName));
    EXPECT_EQ(sprite.triangleCount, 2);
    EXPECT_EQ(sprite.triangles[1].vertex[0], 3);
    EXPECT_EQ(sprite.triangles[1].texCoord[2], 5);
    EXPECT_FLOAT_EQ(sprite.normals[0].y, 1.0f);
}

// With no particles, neither construction nor a frame consumes any random draw.
TEST_F(EngineTest, CountZeroLaunchesNothingButStillLoadsTheSprite)
{
    ParticleEngine engine(0, 1.0f);
    EXPECT_EQ(randomSeed, initialRandomSeed);
    EXPECT_TRUE(glIsTexture(engine.sprite->texture.textureName));
    frame(engine, 0.1);
    EXPECT_EQ(randomSeed, initialRandomSeed);
}

// randomEmission uses two draws. r1 sets the height y = r1 * speed and r2 sets the azimuth 2 * pi
// * r2, with a horizontal radius of speed * sqrt(1 - r1 * r1). For r1 = 0.6 and speed 2: y = 1.2,
// radius 1.6, length sqrt(1.44 + 2.56) = 2.
TEST_F(EngineTest, RandomEmissionLiesOnTheUpperHalfSphereOfTheLaunchSpeed)
{
    ParticleEngine engine(0, 1.0f);
    engine.speed = 2.0f;
    for (int i = 0; i < 50; ++i) {
        std::int32_t seed = randomSeed;
        const double r1 = uniformRandom(seed), r2 = uniformRandom(seed);
        const hyperVector v = engine.randomEmission();
        EXPECT_EQ(randomSeed, seed);
        EXPECT_NEAR(v.length(), 2.0f, 1e-5);
        EXPECT_FLOAT_EQ(v[1], static_cast<float>(r1 * 2));
        const double phi = 2 * r2 * 3.141592;
        const double flat = 2 * std::sqrt(1 - r1 * r1);
        EXPECT_NEAR(v[0], std::cos(phi) * flat, 1e-5);
        EXPECT_NEAR(v[2], std::sin(phi) * flat, 1e-5);
    }
    // The exponent and the rise scale shape only the height.
    engine.exponent = 2.0f;
    engine.riseScale = 3.0f;
    std::int32_t seed = randomSeed;
    const double r1 = uniformRandom(seed);
    const hyperVector v = engine.randomEmission();
    // The height becomes riseScale * (r1 * speed)^exponent; for r1 = 0.5 it is 3 * 1 * 1 = 3.
    EXPECT_FLOAT_EQ(v[1], static_cast<float>(3 * (r1 * 2) * (r1 * 2)));
}

// With timeScale 0, even 15 fake seconds move nothing and make no random draws, so a particle past
// its lifetime is not relaunched.
TEST_F(EngineTest, FrozenTimeNeitherMovesNorAgesNorRelaunches)
{
    ParticleEngine engine(5, 1.0f);
    frame(engine, 0.1);
    const hyperVector position = engine.particles[2]->position;
    const hyperVector velocity = engine.particles[2]->velocity;
    const float age = engine.particles[2]->age;
    const std::int32_t seed = randomSeed;
    timeScale = 0.0;
    for (int i = 0; i < 5; ++i)
        frame(engine, 3.0);
    EXPECT_EQ(randomSeed, seed);
    EXPECT_EQ(engine.particles[2]->age, age);
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(engine.particles[2]->position[k], position[k]);
        EXPECT_EQ(engine.particles[2]->velocity[k], velocity[k]);
    }
}

// The lifetime is set to 0.75 so the first 0.5 second frame only ages the particle, with no draws.
// The second frame takes its age to 1.0, past 0.75, which triggers a relaunch within that same
// frame.
TEST_F(EngineTest, AnEndedParticleIsRelaunchedInTheSameFrameWithFourDrawsInOrder)
{
    ParticleEngine engine(1, 1.0f);
    Particle& p = *engine.particles[0];
    p.lifetime = 0.75f;
    const std::int32_t start = randomSeed;
    frame(engine, 0.5);
    EXPECT_EQ(randomSeed, start);
    EXPECT_FLOAT_EQ(p.age, 0.5f);

    // A relaunch draws in a different order from construction: mass, lifetime, the height for
    // velocity y (speed 1, so y equals r1), then a fourth draw that the test skips.
    std::int32_t seed = randomSeed;
    const float mass = static_cast<float>(0 + uniformRandom(seed) * 100);
    const float lifetime = static_cast<float>((uniformRandom(seed) + 1) * 1.0 * 0.5);
    const double r1 = uniformRandom(seed);
    uniformRandom(seed);
    frame(engine, 0.5);
    EXPECT_EQ(randomSeed, seed);
    // The same Particle object is reused, not replaced.
    EXPECT_EQ(engine.particles[0], &p);
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.position[0], 0.0f);
    EXPECT_EQ(p.position[1], 0.0f);
    EXPECT_FLOAT_EQ(p.mass, mass);
    EXPECT_FLOAT_EQ(p.lifetime, lifetime);
    EXPECT_FLOAT_EQ(p.velocity[1], static_cast<float>(r1));
}

// Freezing time keeps the age where the test sets it, so the material reflects exactly that age.
TEST_F(EngineTest, FadingMaterialFollowsTheRemainingLife)
{
    ParticleEngine engine(1, 1.0f);
    timeScale = 0.0;  // the particle stays as launched
    frame(engine, 0.1);
    GLfloat emission[4], diffuse[4], specular[4];
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(emission[k], 1.0f);
        EXPECT_FLOAT_EQ(diffuse[k], 1.0f);
        EXPECT_FLOAT_EQ(specular[k], 1.0f);
    }
    Particle& p = *engine.particles[0];
    // In fade mode 1 the emission follows the remaining fraction of life: 1 - 0.98 = 0.02, for
    // both the colour and alpha components.
    p.age = p.lifetime * 0.98f;
    frame(engine, 0.1);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
    EXPECT_NEAR(emission[0], 0.02f, 1e-4);
    EXPECT_NEAR(emission[3], 0.02f, 1e-4);

    // Any other fade mode leaves the material as it was.
    engine.fadeMode = 0;
    // A material set just before the frame; reading it back unchanged shows fade mode 0 writes no
    // material.
    const GLfloat mine[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    glMaterialfv(GL_FRONT, GL_EMISSION, mine);
    frame(engine, 0.1);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
    EXPECT_FLOAT_EQ(emission[1], 0.5f);
}

// After a frame the modelview stack is balanced, texturing is on with the sprite's texture bound,
// depth is LEQUAL with writes on, and blending is off but its destination factor is left at
// GL_ONE.
TEST_F(EngineTest, LeavesTextureOnDepthLessOrEqualAndBlendingOff)
{
    ParticleEngine engine(4, 1.0f);
    glLoadIdentity();
    const GLint depth = integer(GL_MODELVIEW_STACK_DEPTH);
    glDepthFunc(GL_LESS);
    glDisable(GL_TEXTURE_2D);
    frame(engine, 0.05);
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), depth);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(engine.sprite->texture.textureName));
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The sprite's own draw turns to the camera and also restores the stack.
    engine.sprite->draw();
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), depth);
}

// loaded is built from seed 99 so its own initial particle differs. The seed is reset before
// reading, so randomSeed matching `after` shows that reading relaunches with the same draws
// construction made.
TEST_F(EngineTest, DefaultConfigurationEqualsTheConstructorsDefaults)
{
    ParticleEngine built(1, 1.0f);
    const std::int32_t after = randomSeed;

    randomSeed = 99;
    ParticleEngine loaded(4, 3.0f);
    randomSeed = initialRandomSeed;
    std::istringstream in("OXA_Particle_Engine_Config 1 EXPLO_V_.bmp 1 0 100 1 1 1 1 0 0.1");
    StdoutCapture out;
    in >> loaded;
    const std::string log = out.text();
    // "here" and "here deleted" show the old population is discarded before the object and texture
    // are initialised again.
    EXPECT_EQ(log.rfind("here\nhere deleted\n\nInitialising Object\nInitialising Texture\nLoading texture EXPLO_V_.bmp\n",
                        0),
              0u)
        << log;
    EXPECT_EQ(randomSeed, after);
    EXPECT_EQ(loaded.count, 1);
    EXPECT_STREQ(loaded.textureName, built.textureName);
    EXPECT_EQ(loaded.fadeMode, built.fadeMode);
    EXPECT_EQ(loaded.massMin, built.massMin);
    EXPECT_EQ(loaded.massMax, built.massMax);
    EXPECT_EQ(loaded.lifeMax, built.lifeMax);
    EXPECT_EQ(loaded.speed, built.speed);
    EXPECT_EQ(loaded.exponent, built.exponent);
    EXPECT_EQ(loaded.riseScale, built.riseScale);
    EXPECT_EQ(loaded.spriteSize, built.spriteSize);
    const Particle& a = *built.particles[0];
    const Particle& b = *loaded.particles[0];
    EXPECT_EQ(a.lifetime, b.lifetime);
    EXPECT_EQ(a.mass, b.mass);
    for (std::uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(a.velocity[k], b.velocity[k]);
    EXPECT_EQ(loaded.sprite->transform.scale[1], built.sprite->transform.scale[1]);
}

// A count of 0 still loads the sprite, whose height comes from the last field (0.5); a frame with
// no particles must still run.
TEST_F(EngineTest, ConfigurationWithNoParticlesStillLoadsItsSprite)
{
    ParticleEngine engine(2, 1.0f);
    std::istringstream in("OXA_Particle_Engine_Config 0 EXPLO_V_.bmp 1 1 2 1 1 1 1 0 0.5");
    in >> engine;
    EXPECT_EQ(engine.count, 0);
    EXPECT_TRUE(glIsTexture(engine.sprite->texture.textureName));
    EXPECT_FLOAT_EQ(engine.sprite->transform.scale[1], 0.5f);
    frame(engine, 0.1);
}

// An unopenable file returns false, prints nothing and leaves the engine as it was.
TEST_F(EngineTest, ConfigurationFileThatCannotBeOpenedIsLeftToTheCaller)
{
    ParticleEngine engine(2, 1.0f);
    StdoutCapture out;
    EXPECT_FALSE(readParticleConfigFile("no such file.ope", engine));
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(engine.count, 2);
    EXPECT_NE(engine.sprite, nullptr);
}

TEST_F(EngineTest, ShippedFlameConfigurationLoads)
{
    ParticleEngine engine(1, 1.0f);
    ASSERT_TRUE(readParticleConfigFile("flame2.ope", engine));
    EXPECT_GT(engine.count, 10);
    EXPECT_STREQ(engine.textureName, "EXPLO_V_.bmp");
    EXPECT_EQ(engine.fadeMode, 1);
}

// The fatal paths build their engine, and so their GL context, in the child.
ExitCapture loadInChild(const std::string& fileName, const std::string& content)
{
    // The data folder and a GL context are set up in the child; if either fails the child exits
    // with 99. stdout is flushed before the "loading" marker so the constructor's output stays
    // ahead of it. "loaded" is printed only if the read returns.
    return runInChild([&] {
        if (chdir(ZEVALON_DATA_DIR) != 0 || !ensureGlContext())
            std::_Exit(99);
        ScratchFolder folder;
        const std::string path = folder.write(fileName, std::vector<std::uint8_t>(content.begin(), content.end()));
        ParticleEngine engine(1, 1.0f);
        std::fflush(stdout);
        std::printf("loading\n");
        readParticleConfigFile(path.c_str(), engine);
        std::printf("loaded\n");
    });
}

// A child may not share its parent's GL context and X connection, so these
// tests need a process that has not drawn yet; CTest runs every test in its
// own process.
#define REQUIRE_FRESH_PROCESS()                                                             \
    do {                                                                                    \
        const char* display = std::getenv("DISPLAY");                                       \
        if (display == nullptr || *display == '\0')                                         \
            GTEST_SKIP() << "no X display: run the tests under Xvfb (make test)";           \
        if (glutGet(GLUT_INIT_STATE))                                                       \
            GTEST_SKIP() << "needs a process of its own (ctest runs each test in one)";     \
    } while (0)

// Keeps only what follows the marker; 8 is the length of "loading\n". Without the marker, the
// whole output is returned.
std::string afterLoading(const std::string& out)
{
    const std::size_t at = out.find("loading\n");
    return at == std::string::npos ? out : out.substr(at + 8);
}

// Only the header's case differs. The child exits with status 1 after printing the population
// messages, and "loaded" never appears.
TEST(EngineConfigurationErrors, WrongHeaderEndsTheProgramAfterDiscardingThePopulation)
{
    REQUIRE_FRESH_PROCESS();
    const ExitCapture r = loadInChild("f.ope", "OXA_Particle_Engine_config 1 EXPLO_V_.bmp 1 0 100 1 1 1 1 0 0.1");
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "OXA Particle Engine, error - incorect fiel format \n");
    EXPECT_EQ(afterLoading(r.out), "here\nhere deleted\n");
}

// A lifeMax of -1 is rejected. The message names the file by a path starting with '/' and the
// field that failed.
TEST(EngineConfigurationErrors, BadFieldIsReportedWithTheFileName)
{
    REQUIRE_FRESH_PROCESS();
    const ExitCapture r = loadInChild("flame.ope", "OXA_Particle_Engine_Config 1 EXPLO_V_.bmp 1 0 100 -1 1 1 1 0 0.1");
    EXPECT_EQ(r.status, 1);
    const std::string err = r.err;
    EXPECT_EQ(err.rfind("OXA Particle Engine, error - /", 0), 0u) << err;
    EXPECT_NE(err.find("/flame.ope: longest lifetime must be above 0\n"), std::string::npos) << err;
}

// A sprite texture that cannot be found also ends the child with status 1, reported by
// LoadTexture.
TEST(EngineConfigurationErrors, MissingSpriteTextureEndsTheProgram)
{
    REQUIRE_FRESH_PROCESS();
    const ExitCapture r = loadInChild("f.ope", "OXA_Particle_Engine_Config 1 nothing.bmp 1 0 100 1 1 1 1 0 0.1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error  :  LoadTexture - cant find texture\n");
}

}  // namespace
