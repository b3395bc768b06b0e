/*
 * Frees an owned display list on destruction; needs a current GL context.
 */
#include "scene_object.h"

#include <GL/gl.h>

SceneObject::~SceneObject()
{
    if (displayList != -1)
        glDeleteLists(static_cast<GLuint>(displayList), 1);
}
