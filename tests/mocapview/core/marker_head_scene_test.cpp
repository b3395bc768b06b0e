// The marker-driven head in a scene: on a small take with a GL context, and
// on the real recorded walk.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <string>

#include "flu_renderer.h"
#include "gl_context.h"
#include "marker_head.h"
#include "scene_assembly.h"
#include "shared_data.h"
#include "water_surface.h"
#include "../mocap/temp_text.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define HAVE_LSAN_INTERFACE 1
#endif

namespace {

// The GL driver keeps what it builds on first use until the process ends.
void untracked(const std::function<void()>& work)
{
#ifdef HAVE_LSAN_INTERFACE
    __lsan::ScopedDisabler driverAllocations;
#endif
    work();
}

// One frame of 37 markers, all at (0.5, 0.5, 0.5) except those named.
std::string oneFrameTake(float footAHeight, float footBHeight)
{
    std::string text = "number of_frames 1 number of_markers 37 extra count 0\n";
    for (int m = 0; m < 37; ++m) {
        float x = 0.5f, y = 0.5f, z = 0.5f;
        if (m >= 10 && m <= 13) {  // a level head facing +x
            x = (m == 11 || m == 12) ? 0.6f : 0.4f;
            z = (m == 12 || m == 13) ? 0.6f : 0.4f;
        }
        if (m == 32 || m == 33)
            y = footAHeight, x = 0.2f, z = 0.1f;
        if (m == 34 || m == 35)
            y = footBHeight, x = 0.4f, z = 0.3f;
        text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
    }
    return text;
}

// The scene's globals for one test, with an untextured triangle for the head
// and the eyes and an untextured water surface.
class HeadScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousFootA = hyperVector(0.0f, 0.0f, 0.0f);
        previousFootB = hyperVector(0.0f, 0.0f, 0.0f);
        const float triangle[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const int corners[] = {0, 1, 2, 0, 0, 0, 0, 0, 0};
        const Material plain{{1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 1.0f, 10.0f, -1};
        headModel = new MeshObject(3, 0, 1);
        headModel->setData(MaterialGroup{0, 1}, TextureRef{"", 0}, plain, triangle, corners, nullptr);
        headModel->useDisplayList = false;
        eyeModel = headModel;
        waterSurface = new WaterSurface(50, 50, nullptr);
    }
    void TearDown() override
    {
        delete markerRenderer;
        delete headModel;
        delete waterSurface;
        markerRenderer = nullptr;
        headModel = eyeModel = nullptr;
        waterSurface = nullptr;
    }
    int stirredVertices() const
    {
        int n = 0;
        for (int i = 0; i < 50 * 50; ++i)
            n += waterSurface->velocities[i] != 0.0;
        return n;
    }
    TempFolder folder;
};

TEST_F(HeadScene, LeavesTheMatrixStackAsItFoundItAndStirsUnderTheLowFoot)
{
    REQUIRE_GL_CONTEXT();
    markerRenderer = new OXAfluRenderer(folder.write("t.flu", oneFrameTake(0.0f, 0.5f)).c_str(), nullptr);
    GLint depthBefore = 0, depthAfter = 0;
    GLfloat before[16], after[16];
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -2.0f);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    untracked(drawHeadAndFeet);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(depthAfter, depthBefore);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Foot A, low and away from the origin on the first frame, stirs the
    // vertex of (x - 1, z - 0.5): column 48 x 0.6 + 1, row 48 x 0.8 + 1.
    EXPECT_EQ(stirredVertices(), 1);
    EXPECT_EQ(waterSurface->velocities[39 * 50 + 29], 200.0);
    EXPECT_FLOAT_EQ(previousFootB[1], 0.5f);
    EXPECT_GT(footSpeedB, 0.002f);

    // The same frame again: neither foot has moved.
    waterSurface->velocities[39 * 50 + 29] = 0.0;
    untracked(drawHeadAndFeet);
    EXPECT_EQ(stirredVertices(), 0);
    EXPECT_EQ(footSpeedA, 0.0f);
}

TEST_F(HeadScene, BothFeetLowAndMovingStirTwice)
{
    REQUIRE_GL_CONTEXT();
    markerRenderer = new OXAfluRenderer(folder.write("t.flu", oneFrameTake(0.005f, -0.01f)).c_str(), nullptr);
    untracked(drawHeadAndFeet);
    EXPECT_EQ(stirredVertices(), 2);
}

// The real recorded walk, placed as the scene places it.
class RecordedWalk : public HeadScene {};

TEST_F(RecordedWalk, HeadFollowsTheWalkAndTheFeetStirTheWater)
{
    REQUIRE_SHARED_FILE(take, "mocap/walk_60hz.flu");
    markerRenderer = new OXAfluRenderer(take.c_str(), nullptr);
    markerRenderer->subtractDatum(36);
    markerRenderer->normalise();
    markerRenderer->transform.position = hyperVector(0.0f, -0.5f, 0.5f);
    const int frames = markerRenderer->numFrames;
    ASSERT_GT(frames, 40);

    int compared = 0, stirsA = 0, stirsB = 0;
    for (int f = 0; f < frames; ++f) {
        markerRenderer->currentFrame = f;
        hyperVector m[4] = {markerRenderer->currentMarkerPosition(10), markerRenderer->currentMarkerPosition(11),
                            markerRenderer->currentMarkerPosition(12), markerRenderer->currentMarkerPosition(13)};
        const HeadPose pose = computeHeadPose(m[0], m[1], m[2], m[3], markerRenderer->transform.position);
        ASSERT_TRUE(pose.valid) << "frame " << f;
        for (const HeadTurn* t : {&pose.yaw, &pose.pitch, &pose.roll})
            ASSERT_TRUE(std::isfinite(t->degrees) && std::isfinite(t->axis[0]) && std::isfinite(t->axis[1]) &&
                        std::isfinite(t->axis[2]))
                << "frame " << f;

        // Walking direction: where the sacrum goes over a sixth of a second.
        if (f >= 5 && f + 5 < frames) {
            const hyperVector w = markerRenderer->markerPosition(f + 5, 40) - markerRenderer->markerPosition(f - 5, 40);
            if (std::hypot(w[0], w[2]) > 0.02f) {
                const double walking = std::atan2(w[0], w[2]) * 180.0 / M_PI;
                const double yaw = pose.yaw.apply ? pose.yaw.degrees : 0.0;
                double difference = std::fmod(std::fabs(yaw - walking), 360.0);
                difference = std::min(difference, 360.0 - difference);
                EXPECT_LE(difference, 20.0) << "frame " << f << ": yaw " << yaw << ", walking " << walking;
                ++compared;
            }
        }

        const hyperVector footA = (markerRenderer->currentMarkerPosition(32) + markerRenderer->currentMarkerPosition(33)) / 2.0f;
        const hyperVector footB = (markerRenderer->currentMarkerPosition(34) + markerRenderer->currentMarkerPosition(35)) / 2.0f;
        if (footStep(previousFootA, footSpeedA, footA)) {
            ++stirsA;
            waterSurface->disturb(footA[0] - 1.0f, footA[2] - 0.5f, 200.0f);
        }
        if (footStep(previousFootB, footSpeedB, footB)) {
            ++stirsB;
            waterSurface->disturb(footB[0] - 1.0f, footB[2] - 0.5f, 200.0f);
        }
    }
    EXPECT_GT(compared, frames / 2) << "the walk should be under way most of the take";
    EXPECT_GT(stirsA, 0);
    EXPECT_GT(stirsB, 0);
    // Every stir landed on the grid (disturb ignores positions off it).
    EXPECT_GT(stirredVertices(), 2);
}

}  // namespace
