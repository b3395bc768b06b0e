#include "viewer.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cstdlib>
#include <iostream>

#include "global_keys.h"
#include "viewer_intro.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define HAVE_LSAN_INTERFACE 1
#endif

Viewer* theViewer = nullptr;

namespace {
bool isKept(List<SceneObject*>& kept, const SceneObject* object)
{
    kept.gotoFirst();
    for (int i = 0; i < kept.count; ++i) {
        if (kept.current() == object)
            return true;
        kept.advance();
    }
    return false;
}
}  // namespace

void Viewer::keepOnQuit(SceneObject* object) { keptObjects.append(object); }

Viewer::Viewer(int& argc, char** argv, const char* text, int w, int h)
    : ViewerState(text, w, h), window(0), intro(nullptr)
{
    {
#ifdef HAVE_LSAN_INTERFACE
        // The GL driver keeps what it allocates for the window until the
        // process ends, and is unloaded by then, so the leak checker can
        // tell its blocks from ours only by when they were made.
        __lsan::ScopedDisabler driverAllocations;
#endif
        glutInitWindowSize(width, height);
        glutInit(&argc, argv);
        // GLUT's elapsed time counts from glutInit; a clock started before
        // it would lag behind by the system's uptime and never report a rate.
        frameClock = Clock();
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
        window = glutCreateWindow(title);
    }

    glutKeyboardFunc(viewerKeyboard);
    glutMouseFunc(viewerMouse);
    glutMotionFunc(viewerMotion);
    glutReshapeFunc(viewerReshape);
    glutDisplayFunc(viewerDisplay);

    applyViewerLight();

    cullBackFaces = true;
    glEnable(GL_DEPTH_TEST);
    if (cullBackFaces) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);

    smoothShading = true;
    lightFollowsCamera = true;
    fullScreen = false;

    intro = createIntroObject();
    introAngle = 90;
    frameCount = 0;
}

Viewer::~Viewer()
{
    // remove leaves the cursor on a neighbour, so this drains the whole list
    // from wherever the cursor stands.
    while (drawList.count != 0) {
        SceneObject* object = drawList.current();
        if (isKept(keptObjects, object)) {
            // Released now, while the context exists; the object itself goes
            // at process exit.
            if (object->displayList != -1)
                glDeleteLists(static_cast<GLuint>(object->displayList), 1);
            object->displayList = -1;
        } else {
            delete object;
        }
        drawList.remove();
    }
    if (frozenScene != 0)
        glDeleteLists(frozenScene, 1);
    deleteIntroObject(intro);
    intro = nullptr;
    glutDestroyWindow(window);
}

void Viewer::display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, cameraDistance);
    glRotated(-cameraPitch, 1, 0, 0);
    glRotated(cameraYaw, 0, 1, 0);

    // The light sits in its own rotated frame; a cyan cube marks it.
    glPushMatrix();
    glRotated(lightPitch, 1, 0, 0);
    glRotated(lightYaw, 0, 1, 0);
    const GLfloat lightPosition[] = {30.0f, 70.0f, 100.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glTranslated(0, 0, 20);
    glDisable(GL_LIGHTING);
    glColor3f(0.0f, 1.0f, 1.0f);
    glutWireCube(0.5);
    glEnable(GL_LIGHTING);
    glPopMatrix();

    const IntroFrame frame = nextIntroFrame();
    if (frame.active) {
        drawIntroFrame(intro, frame);
    } else if (frozenScene != 0) {
        glCallList(frozenScene);
    } else {
        // The first scene frame compiles the meshes' own display lists, which
        // cannot happen inside another list: the second one is recorded.
        const bool record = freezeScene && sceneFrames >= 1;
        if (record) {
            frozenScene = glGenLists(1);
            glNewList(frozenScene, GL_COMPILE_AND_EXECUTE);
        }
        drawList.gotoFirst();
        for (int i = 0; i < drawList.count; ++i) {
            drawList.current()->draw();
            drawList.advance();
        }
        if (afterDrawList != nullptr)
            afterDrawList();
        if (record)
            glEndList();
        ++sceneFrames;
    }

    glPopMatrix();
    if (frameFinished != nullptr)
        frameFinished();
    glutSwapBuffers();
    glutPostRedisplay();

    double rate = 0.0;
    if (countFrame(rate)) {
        if (fullScreen)
            std::cout << "Frame Rate=" << rate << std::endl;
        else
            glutSetWindowTitle(titleWithRate(rate).c_str());
    }
}

void viewerKeyboard(unsigned char key, int /*x*/, int /*y*/)
{
    if (theViewer == nullptr)
        return;
    switch (theViewer->keyPressed(key)) {
    case KeyRequest::quit:
        delete theViewer;
        theViewer = nullptr;
        std::exit(0);
    case KeyRequest::none:
        break;
    case KeyRequest::redisplay:
        glutPostRedisplay();
        break;
    case KeyRequest::enterFullScreen:
        glutFullScreen();
        glutPostRedisplay();
        break;
    case KeyRequest::leaveFullScreen:
        glutReshapeWindow(theViewer->windowedWidth, theViewer->windowedHeight);
        glutPostRedisplay();
        break;
    case KeyRequest::smoothShading:
        glShadeModel(GL_SMOOTH);
        glutPostRedisplay();
        break;
    case KeyRequest::flatShading:
        glShadeModel(GL_FLAT);
        glutPostRedisplay();
        break;
    }
    globalKeyPressed(key);
}

void viewerMouse(int button, int state, int x, int y)
{
    if (theViewer == nullptr)
        return;
    switch (theViewer->mouseButton(button, state, x, y)) {
    case CursorRequest::noChange:
        break;
    case CursorRequest::spray:
        glutSetCursor(GLUT_CURSOR_SPRAY);
        break;
    case CursorRequest::none:
        glutSetCursor(GLUT_CURSOR_NONE);
        break;
    case CursorRequest::leftArrow:
        glutSetCursor(GLUT_CURSOR_LEFT_ARROW);
        break;
    }
}

void viewerMotion(int x, int y)
{
    if (theViewer != nullptr && theViewer->mouseMoved(x, y))
        glutPostRedisplay();
}

void viewerReshape(int w, int h)
{
    if (theViewer == nullptr)
        return;
    glViewport(0, 0, w, h);
    const double aspect = theViewer->reshaped(w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40.0, aspect, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void viewerDisplay()
{
    if (theViewer != nullptr)
        theViewer->display();
}

void applyViewerLight()
{
    const GLfloat ambient[] = {0.1f, 0.1f, 0.1f, 1.0f};
    const GLfloat diffuse[] = {1.2f, 1.2f, 1.2f, 1.0f};
    const GLfloat specular[] = {0.9f, 0.9f, 0.9f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}
