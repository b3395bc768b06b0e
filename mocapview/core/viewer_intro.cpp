/*
 * Builds the intro mesh from the compiled-in model table, draws one frame of its explode-and-turn
 * sequence on request, and deletes it.
 */
#include "viewer_intro.h"

#include <GL/gl.h>

#include "mesh_object.h"
#include "model_table.h"

MeshObject* createIntroObject()
{
    MeshObject* intro = new MeshObject(1731, 0, 2595);
    intro->setData(introModelTable);
    intro->useDisplayList = false;
    intro->blend = true;
    return intro;
}

void drawIntroFrame(MeshObject* intro, const IntroFrame& frame)
{
    // Explode steps change the object itself, so their effect builds up from frame to frame.
    if (frame.explode)
        intro->explodeStep();
    glPushMatrix();
    if (frame.turn)
        glRotatef(frame.angle, 0.0f, 1.0f, 0.0f);
    intro->draw();
    glPopMatrix();
}

void deleteIntroObject(MeshObject* intro) { delete intro; }
