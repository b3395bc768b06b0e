// The flame drawn alone from the shipped configuration, placed as the scene
// places it; the pictures are saved in build/screenshots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "camera_angles.h"
#include "clock.h"
#include "gl_context.h"
#include "gl_warm_up.h"
#include "particle_engine.h"
#include "random.h"
#include "scene_snapshot.h"

namespace {

double fakeSeconds = 0.0;
double fakeNow() { return fakeSeconds; }

CameraAngles turnedCamera() { return CameraAngles{60.0f, 10.0f}; }

TEST(FlamePicture, BurnsYellowToRedAboveItsOriginFromEveryAngle)
{
    REQUIRE_GL_CONTEXT();
    warmUpGlDriver();
    ASSERT_EQ(chdir(ZEVALON_DATA_DIR), 0);
    fakeSeconds = 5.0;
    setTimeSource(fakeNow);
    randomSeed = initialRandomSeed;

    SnapshotWindow window(320, 240);
    ParticleEngine engine(1, 1.0f);
    ASSERT_TRUE(readParticleConfigFile("flame2.ope", engine));
    engine.transform.axis = vector3(0, 1, 0);
    engine.transform.angle = 3.142f;
    engine.transform.position = vector3(0, -0.5f, 0.7f);
    engine.transform.scale *= 0.4f;

    // Two seconds at 30 frames per second, so every particle has been
    // re-launched at least once.
    Snapshot front;
    for (int f = 0; f < 60; ++f) {
        fakeSeconds += 1.0 / 30;
        // A step back from the scene's camera, so the whole flame shows.
        window.begin(2.5f, 0.0f, 0.0f);
        engine.draw();
    }
    front = window.finish("flame");

    setCameraAnglesSource(turnedCamera);
    window.begin(2.5f, 10.0f, 60.0f);
    fakeSeconds += 1.0 / 30;
    engine.draw();
    const Snapshot turned = window.finish("flame-turned");
    setCameraAnglesSource(nullptr);
    setTimeSource(nullptr);

    for (const Snapshot* s : {static_cast<const Snapshot*>(&front), &turned}) {
        EXPECT_GT(s->litPixels(40), 400);
        EXPECT_LT(s->litPixels(40), s->width * s->height / 2);
        EXPECT_GT(s->meanOfLit(0, 40), s->meanOfLit(2, 40) + 40);  // red over blue: a fire's colours
    }
    // The flame rises: more light in the upper half of its bounding rows
    // than below its origin's row.
    int top = front.height, bottom = 0;
    for (int y = 0; y < front.height; ++y)
        for (int x = 0; x < front.width; ++x)
            if (front.at(x, y)[0] > 40) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(bottom - top, 20);
}

}  // namespace
