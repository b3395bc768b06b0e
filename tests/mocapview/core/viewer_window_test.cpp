// The viewer with its real window. Each case runs in a child process, since
// GLUT can be initialised only once per process; the child reports what it
// saw on standard output.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "clock.h"
#include "exit_capture.h"
#include "global_keys.h"
#include "mesh_object.h"
#include "viewer.h"

namespace {

// What constructing the viewer prints (the intro object's progress lines).
const std::string constructionOutput = "\nInitialising Object\nInitialising Texture\n";
// What deleting the intro object prints at quit.
const std::string introDeletionOutput = "here\nhere deleted\n";

// Returns true only when DISPLAY is set and not empty; an empty value counts as no display, so the
// window cases skip instead of failing.
bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// The do-while(0) makes the macro one statement, so it stays correct after an unbraced if.
// GTEST_SKIP returns from the enclosing function, so the macro has to be used directly in a TEST
// body.
#define REQUIRE_DISPLAY()                                                          \
    do {                                                                           \
        if (!haveDisplay())                                                        \
            GTEST_SKIP() << "no X display: run the tests under Xvfb (make test)";  \
    } while (0)

// Opens the viewer as the program does, then runs body in the same child.
// The title differs from the program's, so that the program's own test,
// which may run at the same time, cannot take this window for its own.
ExitCapture withViewer(const std::function<void(Viewer&)>& body)
{
    return runInChild([&] {
        // The arguments are built in writable char arrays because the constructor takes a char*
        // argv, and the list ends with nullptr as a real argv does.
        int argc = 1;
        char name[] = "mocapview";
        char* argv[] = {name, nullptr};
        // The viewer is stored in theViewer because viewerDisplay, viewerKeyboard and
        // viewerReshape take no viewer argument, and the reshape case reads its size back through
        // this global.
        theViewer = new Viewer(argc, argv, "viewer under test", 640, 480);
        body(*theViewer);
    });
}

// Says when it is first drawn and when it is deleted.
struct Probe : SceneObject {
    const char* name;
    int* frame;
    int firstDrawn = 0;
    Probe(const char* n, int* f) : name(n), frame(f) {}
    // The destructor prints a line so a test can read the deletion order from the child's output.
    ~Probe() override { std::printf("deleted %s\n", name); }
    void draw() override
    {
        if (firstDrawn == 0)
            firstDrawn = *frame;
    }
};

// Handed to setTimeSource, this gives a clock whose time moves only when a test assigns to
// fakeSeconds.
double fakeSeconds = 0.0;
double fakeNow() { return fakeSeconds; }

TEST(ViewerWindow, OpensTheWindowAndSetsTheLightAndDepthState)
{
    REQUIRE_DISPLAY();
    const ExitCapture r = withViewer([](Viewer& v) {
        std::printf("window %dx%d\n", glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
        std::printf("title %s\n", v.title);
        GLfloat a[4], d[4], s[4];
        glGetLightfv(GL_LIGHT0, GL_AMBIENT, a);
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, d);
        glGetLightfv(GL_LIGHT0, GL_SPECULAR, s);
        std::printf("ambient %.2f %.2f %.2f %.2f\n", a[0], a[1], a[2], a[3]);
        std::printf("diffuse %.2f %.2f %.2f %.2f\n", d[0], d[1], d[2], d[3]);
        std::printf("specular %.2f %.2f %.2f %.2f\n", s[0], s[1], s[2], s[3]);
        GLint twoSide = 0, cullMode = 0;
        glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
        glGetIntegerv(GL_CULL_FACE_MODE, &cullMode);
        std::printf("lighting %d light0 %d depth %d cull %d back %d twoSide %d\n",
                    glIsEnabled(GL_LIGHTING), glIsEnabled(GL_LIGHT0), glIsEnabled(GL_DEPTH_TEST),
                    glIsEnabled(GL_CULL_FACE), cullMode == GL_BACK, twoSide);
        std::printf("drawList %d introAngle %.0f frameCount %d\n", v.drawList.count, v.introAngle,
                    v.frameCount);
        const MeshObject& intro = *v.intro;
        std::printf("intro %d/%d/%d displayList %d blend %d texture %d\n", intro.vertexCount,
                    intro.texCoordCount, intro.triangleCount, intro.useDisplayList, intro.blend,
                    intro.material.textureIndex);
    });
    // status and out mean something only when the child ended normally, so a crash stops the case
    // here and shows the child's error output.
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    // The body returns without quitting, so nothing follows its own lines; the intro's deletion
    // text appears only on the quit keys.
    EXPECT_EQ(r.out, constructionOutput +
                         "window 640x480\n"
                         "title viewer under test\n"
                         "ambient 0.10 0.10 0.10 1.00\n"
                         "diffuse 1.20 1.20 1.20 1.00\n"
                         "specular 0.90 0.90 0.90 1.00\n"
                         "lighting 1 light0 1 depth 1 cull 1 back 1 twoSide 1\n"
                         "drawList 0 introAngle 90 frameCount 0\n"
                         "intro 1731/0/2595 displayList 0 blend 1 texture -1\n");
}

TEST(ViewerWindow, DrawsTheListFromFrame181InOrderAndLeavesTheStackAsFound)
{
    REQUIRE_DISPLAY();
    const ExitCapture r = withViewer([](Viewer& v) {
        // frame is set to 1 before the first viewerDisplay, so a recorded firstDrawn of 0 can only
        // mean the probe was never drawn.
        int frame = 0;
        Probe* a = new Probe("A", &frame);
        Probe* b = new Probe("B", &frame);
        v.drawList.append(a);
        v.drawList.append(b);
        // Sets the viewport and projection a real window would receive before its first display.
        viewerReshape(640, 480);
        GLint before = 0, after = 0;
        // The depth is read before the frames and again after them. Seeing 1 -> 1 shows that every
        // push made while drawing was popped.
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &before);
        // The x of the first triangle's first vertex is kept, so that movement after the explode
        // steps can be detected.
        const float firstVertexX = v.intro->vertices[v.intro->triangles[0].vertex[0]].x;
        // 200 frames go well past frame 181, where both probes are expected to be drawn for the
        // first time, in the same frame.
        for (frame = 1; frame <= 200; ++frame)
            viewerDisplay();
        // The intro faded over its 39 explode steps and its triangles flew apart.
        std::printf("intro alpha %.6f, moved %d\n", v.intro->material.alpha,
                    v.intro->vertices[v.intro->triangles[0].vertex[0]].x != firstVertexX);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
        std::printf("A first drawn in frame %d, B in frame %d\n", a->firstDrawn, b->firstDrawn);
        std::printf("stack %d -> %d, gl error %d\n", before, after, int(glGetError()));
        std::fflush(stdout);
        // _exit skips exit handlers and stdio flushing, so stdout is flushed just before. The
        // probes are never deleted, so their destructors add no lines.
        _exit(0);  // the probes stay alive: nothing more to print
    });
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    char alpha[64];
    // The expected alpha is computed with the same float pow, giving about 0.2035, so the six
    // printed decimals match exactly.
    std::snprintf(alpha, sizeof alpha, "intro alpha %.6f, moved 1\n", std::pow(0.96f, 39.0f));
    EXPECT_EQ(r.out, constructionOutput + alpha +
                         "A first drawn in frame 181, B in frame 181\n"
                         "stack 1 -> 1, gl error 0\n");
}

TEST(ViewerWindow, QuitKeysDeleteTheDrawListAndEndWithStatusZero)
{
    REQUIRE_DISPLAY();
    // q and escape (0x1b) are each tested in their own child, because either one ends the process.
    for (unsigned char key : {'q', '\x1b'}) {
        const ExitCapture r = withViewer([key](Viewer& v) {
            int frame = 0;
            v.drawList.append(new Probe("A", &frame));
            v.drawList.append(new Probe("B", &frame));
            v.drawList.append(new Probe("C", &frame));
            // The quit must end the process inside this call. The absence of "still running" from
            // the expected output proves it did.
            viewerKeyboard(key, 0, 0);
            std::printf("still running\n");
        });
        ASSERT_TRUE(r.exited) << "key " << int(key) << ": " << r.err;
        EXPECT_EQ(r.status, 0) << "key " << int(key);
        // Draining starts at the cursor, which stands on the last appended object.
        EXPECT_EQ(r.out, constructionOutput + "deleted C\ndeleted B\ndeleted A\n" + introDeletionOutput)
            << "key " << int(key);
        // A quit that also wrote to the error stream would fail here even though it exited with
        // status 0.
        EXPECT_EQ(r.err, "");
    }
}

TEST(ViewerWindow, KeysReachTheViewerThenTheProcessWideHandler)
{
    REQUIRE_DISPLAY();
    const ExitCapture r = withViewer([](Viewer& v) {
        GLint model = 0;
        // Three presses give smooth, flat, smooth, so each 's' toggles the shade model, and the
        // first press yields smooth.
        for (int press = 1; press <= 3; ++press) {
            viewerKeyboard('s', 0, 0);
            glGetIntegerv(GL_SHADE_MODEL, &model);
            std::printf("s %d: %s\n", press, model == GL_SMOOTH ? "smooth" : "flat");
        }
        // The expected line, -1.98, 0.95 and 1, shows '+', '[' and the space bar changing the
        // viewer's cameraDistance and the process-wide timeScale and spinRequested.
        viewerKeyboard('+', 0, 0);
        viewerKeyboard('[', 0, 0);
        viewerKeyboard(' ', 0, 0);
        std::printf("distance %.4f timeScale %.2f spin %d\n", v.cameraDistance, timeScale, spinRequested);
    });
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, constructionOutput +
                         "s 1: smooth\n"
                         "s 2: flat\n"
                         "s 3: smooth\n"
                         "distance -1.9800 timeScale 0.95 spin 1\n");
}

TEST(ViewerWindow, FullScreenPrintsTheFrameRateInsteadOfTitling)
{
    REQUIRE_DISPLAY();
    const ExitCapture r = withViewer([](Viewer& v) {
        setTimeSource(fakeNow);
        fakeSeconds = 0.0;
        // The clock is rebuilt after the time source is swapped, so it starts at fake time 0 and
        // not at the real time of construction.
        v.frameClock = Clock();
        viewerKeyboard('f', 0, 0);
        std::printf("fullScreen %d\n", v.fullScreen);
        // The expected lines match 2/1.6 = 1.25 at t = 1.6 and 2/(2.7 - 1.6) ≈ 1.81818 at t = 2.7.
        // No line appears at 0.5, 1.0 or 2.0.
        for (double t : {0.5, 1.0, 1.6, 2.0, 2.7}) {
            fakeSeconds = t;
            viewerDisplay();
        }
        std::fflush(stdout);
        _exit(0);
    });
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, constructionOutput +
                         "fullScreen 1\n"
                         "Frame Rate=1.25\n"
                         "Frame Rate=1.81818\n");
}

TEST(ViewerWindow, ReshapeWithoutHeightKeepsTheProjection)
{
    REQUIRE_DISPLAY();
    const ExitCapture r = withViewer([](Viewer&) {
        GLfloat before[16], after[16];
        // A normal reshape first gives a valid projection to compare against.
        viewerReshape(640, 480);
        glMatrixMode(GL_PROJECTION);
        glGetFloatv(GL_PROJECTION_MATRIX, before);
        // A height of 0 would make width/height divide by zero. The projection must stay as it was
        // and finite, while the viewport and the stored size still become 640x0.
        viewerReshape(640, 0);
        glGetFloatv(GL_PROJECTION_MATRIX, after);
        GLint viewport[4], mode = 0;
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        bool same = true, finite = true;
        for (int i = 0; i < 16; ++i) {
            same = same && before[i] == after[i];
            finite = finite && std::isfinite(after[i]);
        }
        std::printf("same %d finite %d viewport %dx%d modelview %d\n", same, finite, viewport[2],
                    viewport[3], mode == GL_MODELVIEW);
        std::printf("size %dx%d\n", theViewer->width, theViewer->height);
    });
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, constructionOutput +
                         "same 1 finite 1 viewport 640x0 modelview 1\n"
                         "size 640x0\n");
}

// There is no REQUIRE_DISPLAY here: this case needs a display to be missing, not present.
TEST(ViewerWindow, WithoutAUsableDisplayGlutEndsTheProcess)
{
    // DISPLAY names a server that does not exist; it is changed in the child only.
    const ExitCapture bad = runInChild([] {
        // DISPLAY is changed inside the child only, so the parent and the other cases keep their
        // own display.
        setenv("DISPLAY", ":4321", 1);
        int argc = 1;
        char name[] = "mocapview";
        char* argv[] = {name, nullptr};
        theViewer = new Viewer(argc, argv, "test window", 640, 480);
        std::printf("opened\n");
    });
    ASSERT_TRUE(bad.exited);
    // Status 1 and an empty stdout show that freeglut ends the process inside the constructor,
    // before even the construction lines and before "opened".
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "freeglut (mocapview): failed to open display ':4321'\n");
}

}  // namespace
