// mocapview: plays back a motion-capture take in an OpenGL scene. The command
// line belongs to GLUT (for example -geometry WxH+X+Y); every data file has a
// fixed name in the working directory.
#include <GL/freeglut.h>

#include "scene_assembly.h"
#include "viewer.h"

int main(int argc, char** argv)
{
    theViewer = new Viewer(argc, argv, "test window", 640, 480);
    assembleScene();
    glutMainLoop();
    return 0;
}
