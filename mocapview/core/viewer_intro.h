// The intro object: made, drawn frame by frame and deleted by the viewer.
#pragma once

#include "viewer_state.h"

class MeshObject;

// The compiled-in intro model, untextured, drawn without a display list
// (the explode steps change it every frame) and blended (so that it fades).
// Needs the viewer's GL context.
MeshObject* createIntroObject();
// Draws one intro frame on the current modelview matrix, which it restores.
void drawIntroFrame(MeshObject* intro, const IntroFrame& frame);
void deleteIntroObject(MeshObject* intro);
