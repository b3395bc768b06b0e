#include "gl_context.h"

#include <GL/freeglut.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define HAVE_LSAN_INTERFACE 1
#endif

bool ensureGlContext()
{
    static int window = 0;
    if (window != 0)
        return true;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return false;
#ifdef HAVE_LSAN_INTERFACE
    // The GL driver keeps state for the life of the process and is unloaded
    // at exit, so its allocations cannot be told apart by library name.
    __lsan::ScopedDisabler driverAllocations;
#endif
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    window = glutCreateWindow("test context");
    glutHideWindow();
    return window != 0;
}
