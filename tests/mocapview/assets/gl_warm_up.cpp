/*
 * Runs one immediate-mode triangle batch, one compiled and replayed display list and one line
 * batch, once per process, with leak reporting suspended under the address sanitizer, so the
 * driver's lazily made allocations are made early and not reported.
 */
#include "gl_warm_up.h"

#include <GL/gl.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

void warmUpGlDriver()
{
    // The static flag turns every later call into an immediate return, so tests can call this
    // freely.
    static bool done = false;
    if (done)
        return;
    done = true;
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler driverAllocations;
#endif
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 0, 0);
    glVertex3f(0, 1, 0);
    glEnd();
    glEndList();
    glCallList(list);
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 0, 0);
    glVertex3f(0, 1, 0);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 0, 0);
    glEnd();
    glDeleteLists(list, 1);
    // Waits for the driver to process everything before the scoped leak disabler ends.
    glFinish();
}
