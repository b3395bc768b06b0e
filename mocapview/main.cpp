// mocapview: plays back a motion-capture take in an OpenGL scene. The command
// line belongs to GLUT (for example -geometry WxH+X+Y); every data file has a
// fixed name in the working directory. After GLUT has taken its arguments,
// three options of our own serve tests, benchmarks and screen-less runs
// (see run_options.h); without them the program runs until the user quits.
#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clock.h"
#include "run_options.h"
#include "scene_assembly.h"
#include "screenshot.h"
#include "viewer.h"

namespace {
using WallClock = std::chrono::steady_clock;

RunOptions options;
WallClock::time_point started;
long framesShown = 0;

// The animation time of a run with --frame-time: frames shown so far.
double frameTimeNow() { return static_cast<double>(framesShown) * options.frameTime; }

// Counts displayed frames; on the last one saves the picture, shows it,
// reports the rate over the whole run and ends as the quit key does.
void frameFinished()
{
    if (++framesShown != options.frames)
        return;
    int status = 0;
    if (!options.screenshot.empty()) {
        std::string error;
        if (!saveBackBuffer(options.screenshot, theViewer->width, theViewer->height, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            status = 1;
        }
    }
    glutSwapBuffers();
    const double seconds = std::chrono::duration<double>(WallClock::now() - started).count();
    std::printf("frames=%ld seconds=%.3f fps=%.3f\n", framesShown, seconds,
                seconds > 0.0 ? framesShown / seconds : 0.0);
    std::fflush(stdout);
    delete theViewer;
    theViewer = nullptr;
    std::exit(status);
}
}  // namespace

int main(int argc, char** argv)
{
    started = WallClock::now();
    theViewer = new Viewer(argc, argv, "test window", 640, 480);
    std::string error;
    if (!parseRunOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    theViewer->frameFinished = frameFinished;
    if (options.frameTime > 0.0)
        setTimeSource(frameTimeNow);
    theViewer->freezeScene = options.benchCeiling;
    assembleScene();
    glutMainLoop();
    return 0;
}
