// The one window of mocapview and everything between GLUT and the scene:
// OpenGL state, projection, orbiting camera, movable light, intro, draw list
// and frame-rate display. The rules live in ViewerState; this layer applies
// them through GLUT and OpenGL.
#pragma once

#include "list.h"
#include "scene_object.h"
#include "viewer_state.h"

class MeshObject;

class Viewer : public ViewerState {
public:
    int window;                    // GLUT window identifier
    MeshObject* intro;             // owned; shown by the intro
    List<SceneObject*> drawList;   // drawn every frame in order; filled by scene assembly
    // Objects of the draw list that were not made with new (the sky lives in
    // static storage): the destructor releases their display lists but does
    // not delete them.
    List<SceneObject*> keptObjects;
    // Runs on every scene frame right after the draw list (the marker-driven
    // head and footsteps); set by scene assembly.
    void (*afterDrawList)() = nullptr;
    // Runs at the end of every frame, before the buffers are swapped, while
    // the finished picture can still be read from the back buffer.
    void (*frameFinished)() = nullptr;
    // Frame-rate ceiling: from the second scene frame on, the scene of that
    // frame is recorded once into one display list and then only replayed.
    bool freezeScene = false;
    unsigned frozenScene = 0;  // the recorded list; 0 until recorded
    int sceneFrames = 0;       // scene frames drawn so far

    // Initialises GLUT with argc/argv (GLUT removes the options it knows),
    // opens the window, sets the OpenGL state and registers the callbacks.
    // GLUT ends the process when no window can be opened.
    Viewer(int& argc, char** argv, const char* title, int width, int height);
    // Deletes every object of the draw list and the intro object, then
    // closes the window (the objects need its GL context to release theirs).
    ~Viewer();

    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // The draw list does not own the object (see keptObjects).
    void keepOnQuit(SceneObject* object);

    // One frame: camera, light and its marker, intro or draw list, swap,
    // next redisplay, frame rate.
    void display();
};

// The one viewer; every GLUT callback reaches it through this pointer.
extern Viewer* theViewer;

// The viewer's light: its colours, with lighting and the light switched on.
void applyViewerLight();

// The GLUT callbacks the viewer registers, callable directly by tests.
void viewerKeyboard(unsigned char key, int x, int y);
void viewerMouse(int button, int state, int x, int y);
void viewerMotion(int x, int y);
void viewerReshape(int w, int h);
void viewerDisplay();
