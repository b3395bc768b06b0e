// What each object of the scene costs per frame, drawn alone from the
// viewer's start position in the 640 x 480 window with the pixels finished
// (glFinish): the figure, its mirror image, the water (simulation step,
// normals and drawing; the step and the normals also alone), the terrain,
// the sky, the flame and the marker-driven head, and an empty frame.
// Runs in the shipped data folder; needs an X display.
#include <benchmark/benchmark.h>

#include <GL/freeglut.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "flu_renderer.h"
#include "height_map_terrain.h"
#include "marker_head.h"
#include "particle_engine.h"
#include "scene_assembly.h"
#include "scene_group.h"
#include "viewer.h"
#include "water_surface.h"

namespace {

bool sceneReady()
{
    static bool ready = false;
    static bool tried = false;
    if (tried)
        return ready;
    tried = true;
    if (std::getenv("DISPLAY") == nullptr || chdir(ZEVALON_DATA_DIR) != 0)
        return false;
    int argc = 3;
    char name[] = "scene_cost_bench", geometry[] = "-geometry", size[] = "640x480+0+0";
    char* argv[] = {name, geometry, size, nullptr};
    // The progress lines of the set-up would drown the table.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    theViewer = new Viewer(argc, argv, "scene objects", 640, 480);
    assembleScene();
    viewerReshape(640, 480);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
    ready = true;
    return ready;
}

// The frame around one object: clear, camera and light as the viewer sets
// them, the object, finished pixels.
template <typename Draw>
void frame(Draw draw)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, theViewer->cameraDistance);
    const GLfloat lightPosition[] = {30.0f, 70.0f, 100.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    draw();
    glPopMatrix();
    glFinish();
}

template <typename Draw>
void run(benchmark::State& state, Draw draw)
{
    if (!sceneReady()) {
        state.SkipWithError("no X display or no shipped data folder");
        return;
    }
    for (auto _ : state)
        frame(draw);
}

void BM_EmptyFrame(benchmark::State& state) { run(state, [] {}); }
void BM_Figure(benchmark::State& state) { run(state, [] { markerRenderer->draw(); }); }
void BM_Mirror(benchmark::State& state) { run(state, [] { reflectedFigure->draw(); }); }
void BM_Water(benchmark::State& state) { run(state, [] { waterSurface->draw(); }); }
void BM_WaterStep(benchmark::State& state) { run(state, [] { waterSurface->step(); }); }
void BM_WaterNormals(benchmark::State& state)
{
    run(state, [] { waterSurface->computeNormals(waterSurface->triangles, waterSurface->vertices, waterSurface->normals); });
}
void BM_Terrain(benchmark::State& state) { run(state, [] { terrain->draw(); }); }
void BM_Sky(benchmark::State& state) { run(state, [] { sky.draw(); }); }
void BM_Flame(benchmark::State& state) { run(state, [] { flame->draw(); }); }
void BM_Head(benchmark::State& state) { run(state, [] { drawHeadAndFeet(); }); }
void BM_WholeScene(benchmark::State& state)
{
    run(state, [] {
        List<SceneObject*>& list = theViewer->drawList;
        list.gotoFirst();
        for (int i = 0; i < list.count; ++i) {
            list.current()->draw();
            list.advance();
        }
        drawHeadAndFeet();
    });
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Figure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Water)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterNormals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Terrain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sky)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Head)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeScene)->Unit(benchmark::kMillisecond);

}  // namespace
