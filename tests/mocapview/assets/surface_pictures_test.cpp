// The terrain and the water drawn alone from the shipped data, as the scene
// places them; the pictures are saved in build/screenshots.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bmp_builder.h"
#include "clock.h"
#include "gl_context.h"
#include "gl_warm_up.h"
#include "height_map_terrain.h"
#include "scene_snapshot.h"
#include "water_surface.h"

namespace {

// Stands in for the clock's time source once SetUp installs fakeNow, so the water test moves time
// by adding to it instead of waiting.
double fakeSeconds = 0.0;
double fakeNow() { return fakeSeconds; }

class SurfacePictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        warmUpGlDriver();
        // The viewer runs in the data folder; the shipped names are relative.
        ASSERT_EQ(chdir(ZEVALON_DATA_DIR), 0);
        // A fixed start time and a playback speed of 1 mean that each 0.04 s added below passes
        // into the scene unscaled.
        fakeSeconds = 10.0;
        setTimeSource(fakeNow);
        timeScale = 1.0;
    }
    // Unhooks fakeNow so that tests run later in the same process do not keep reading this file's
    // frozen time.
    void TearDown() override { setTimeSource(nullptr); }
};

// Reads one integer of GL state; the tests use it to compare the matrix stack depth and the
// texture binding before and after a draw.
GLint integer(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

TEST_F(SurfacePictures, TerrainShowsGreenHillsAroundTheLakeAndLeavesItsTextureBound)
{
    SnapshotWindow window(320, 240);
    StdoutCapture out;
    HeightMapTerrain terrain(100, 100, "4b.pgm", "4b.bmp");
    const std::string log = out.text();
    // rfind with a start position of 0 only matches at the very beginning, so this checks that the
    // log starts with these lines.
    EXPECT_EQ(log.rfind("\nInitialising Object\nInitialising Texture\nLoading texture 4b.bmp\n", 0), 0u) << log;
    // One texture coordinate per vertex, spanning the texture once.
    EXPECT_EQ(terrain.texCoordCount, 10000);
    // On the 100 by 100 grid, vertex 99 ends the first row (u 1, v 0) and vertex 9900 starts the
    // last row (v 1).
    EXPECT_FLOAT_EQ(terrain.texCoords[99].u, 1.0f);
    EXPECT_FLOAT_EQ(terrain.texCoords[99].v, 0.0f);
    EXPECT_FLOAT_EQ(terrain.texCoords[9900].v, 1.0f);
    EXPECT_FALSE(terrain.blend);

    // As the scene places it.
    for (int i = 0; i < 3; ++i)
        terrain.material.emission[i] = 0.3f;
    terrain.transform.scale = hyperVector(18.0f, 40.0f, 18.0f);
    terrain.transform.position = hyperVector(-0.5f, -0.85f, 0.0f);

    // Taken before the draw, so the check after it proves that draw pops every matrix it pushes.
    const GLint depth = integer(GL_MODELVIEW_STACK_DEPTH);
    // From the scene's camera, and from far above the lake.
    window.begin(2.0f, 0.0f, 0.0f);
    terrain.draw();
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), depth);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(terrain.texture.textureName));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const Snapshot ground = window.finish("terrain");

    // Further back, tilted down 35 degrees and turned 30, so the whole terrain is in view.
    window.begin(14.0f, -35.0f, 30.0f);
    terrain.draw();
    const Snapshot above = window.finish("terrain-above");

    for (const Snapshot* s : {&ground, &above}) {
        // More than a third of the picture must be lit, e.g. above 25600 of the 76800 pixels at
        // 320 by 240.
        EXPECT_GT(s->litPixels(20), s->width * s->height / 3);
        EXPECT_GT(s->meanOfLit(1, 20), s->meanOfLit(2, 20));  // more green than blue
        EXPECT_GT(s->distinctColours(), 40);
    }
}

TEST_F(SurfacePictures, UntexturedTerrainBindsNothing)
{
    SnapshotWindow window(64, 64);
    ScratchFolder folder;
    // A 2 by 2 map whose heights are all zero, written to a scratch file so no shipped data is
    // needed.
    const std::string map = folder.write("flat.pgm", {'P', '2', '\n', '#', '\n', '2', ' ', '2', '\n', '1', '\n',
                                                      '0', ' ', '0', ' ', '0', ' ', '0', '\n'});
    HeightMapTerrain terrain(2, 2, map.c_str(), nullptr);
    // Texturing is switched on first, so the check below proves that drawing a terrain without a
    // texture turns it off.
    glEnable(GL_TEXTURE_2D);
    window.begin(2.0f, -30.0f, 0.0f);
    terrain.draw();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(SurfacePictures, WaterRipplesAfterADisturbanceAndLeavesBlendingOn)
{
    SnapshotWindow window(320, 240);
    WaterSurface water(50, 50, "reflection.bmp");
    water.transform.position = hyperVector(0.0f, -0.5f, 0.0f);
    water.transform.scale = hyperVector(2.3f, 1.0f, 2.3f);

    const GLint depth = integer(GL_MODELVIEW_STACK_DEPTH);
    window.begin(2.0f, -10.0f, 0.0f);
    water.draw();
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), depth);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(water.texture.textureName));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    GLint mode = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_SPHERE_MAP);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const Snapshot calm = window.finish("water-calm");

    // Footsteps across the middle, one every few frames, as a walk makes them.
    for (int f = 0; f < 40; ++f) {
        if (f % 5 == 0)
            water.disturb(-1.4f + f * 0.02f, -1.0f + (f % 10 == 0 ? 0.1f : -0.1f), 200.0f);
        // 40 frames of 0.04 s give 1.6 s of ripples.
        fakeSeconds += 0.04;
        // begin clears the picture each frame, so only the last frame is read back; the earlier
        // draws are there to advance the ripples.
        window.begin(2.0f, -10.0f, 0.0f);
        water.draw();
    }
    const Snapshot rippled = window.finish("water");

    EXPECT_GT(calm.litPixels(20), calm.width * calm.height / 5);
    int changed = 0;
    // Each channel difference is taken on values promoted to int, so std::abs sees the negative
    // ones; a pixel counts as changed when its three differences add up to more than 30.
    for (std::size_t i = 0; i < calm.rgb.size(); i += 3)
        if (std::abs(calm.rgb[i] - rippled.rgb[i]) + std::abs(calm.rgb[i + 1] - rippled.rgb[i + 1]) +
                std::abs(calm.rgb[i + 2] - rippled.rgb[i + 2]) >
            30)
            ++changed;
    EXPECT_GT(changed, 500) << "the ripples do not show in the reflection";
}

}  // namespace
