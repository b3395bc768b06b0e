/*
 * Wraps one object's placement in a matrix push and pop; each apply must be paired with one
 * restore.
 */
#include "transform.h"

#include <GL/gl.h>

void Transform::apply() const
{
    glPushMatrix();
    glTranslatef(position[0], position[1], position[2]);
    glScalef(scale[0], scale[1], scale[2]);
    glRotatef(angle, axis[0], axis[1], axis[2]);
}

void Transform::restore() const { glPopMatrix(); }
