// Costs of the scene assets: reading and uploading the shipped bitmaps, and
// drawing the head through its display list against drawing it immediately.
#include <benchmark/benchmark.h>

#include <GL/freeglut.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "bitmap_reader.h"
#include "mesh_object.h"
#include "model_table.h"
#include "texture_loader.h"

namespace {

// GLUT is initialised and one 64 x 64 window is created on the first call only; the static keeps
// later benchmarks from initialising again and supplies the current context they draw into, and a
// zero window id means no display.
bool glReady()
{
    static int window = 0;
    if (window == 0) {
        int argc = 1;
        char name[] = "bench";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowSize(64, 64);
        window = glutCreateWindow("assets bench");
    }
    return window != 0;
}

// ZEVALON_DATA_DIR comes from the build as a preprocessor definition.
std::string dataFile(const char* name) { return std::string(ZEVALON_DATA_DIR) + "/" + name; }

// The loaders write progress lines; keep them out of the results.
class Quiet {
public:
    // The dup saves descriptor 1 before freopen sends stdout to /dev/null; the destructor flushes
    // what was buffered there and puts the saved descriptor back.
    Quiet() : saved(dup(1)) { std::fflush(stdout), std::freopen("/dev/null", "w", stdout); }
    ~Quiet()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }

private:
    int saved;
};

void BM_ReadSkyBitmap(benchmark::State& state)
{
    const std::string file = dataFile("sky.bmp");
    for (auto _ : state) {
        // A fresh BitmapData each iteration keeps any allocation by readBitmap inside the timing.
        BitmapData b;
        benchmark::DoNotOptimize(readBitmap(file.c_str(), b));
    }
}
BENCHMARK(BM_ReadSkyBitmap)->Unit(benchmark::kMillisecond);

void BM_LoadFaceTexture(benchmark::State& state)
{
    if (!glReady()) {
        state.SkipWithError("no display");
        return;
    }
    Quiet quiet;
    const std::string file = dataFile("face_0.bmp");
    GLuint name = 0;
    glGenTextures(1, &name);
    // One texture name is created and bound before the loop, so every LoadTexture uploads into
    // that binding and only the upload is timed.
    glBindTexture(GL_TEXTURE_2D, name);
    for (auto _ : state) {
        TextureLoader loader;
        loader.mipmap = state.range(0) != 0;
        loader.LoadTexture(file.c_str(), false);
        // glFinish waits for the upload to complete, so the driver's work is counted and not left
        // queued.
        glFinish();
    }
    glDeleteTextures(1, &name);
}
BENCHMARK(BM_LoadFaceTexture)->Arg(0)->Arg(1)->ArgName("mipmap")->Unit(benchmark::kMillisecond);

void BM_DrawFace(benchmark::State& state)
{
    if (!glReady()) {
        state.SkipWithError("no display");
        return;
    }
    Quiet quiet;
    const std::string texture = dataFile("face_0.bmp");
    MeshObject face(faceModelTable.vertexCount, faceModelTable.texCoordCount, faceModelTable.triangleCount);
    face.setData(faceModelTable.group, TextureRef{texture.c_str(), 0}, faceModelTable.material,
                 faceModelTable.vertices, faceModelTable.triangles, faceModelTable.texCoords);
    // Argument 0 draws immediately and 1 replays the display list.
    face.useDisplayList = state.range(0) != 0;
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    face.draw();  // the list, when used, is compiled here
    // Because the first draw has already happened, the loop measures only repeated drawing.
    for (auto _ : state) {
        face.draw();
        glFinish();
    }
    // Counting each table triangle per draw makes the rate triangles per second.
    state.SetItemsProcessed(state.iterations() * faceModelTable.triangleCount);
}
BENCHMARK(BM_DrawFace)->Arg(0)->Arg(1)->ArgName("displayList")->Unit(benchmark::kMicrosecond);

}  // namespace
