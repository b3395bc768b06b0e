#include "viewer_intro.h"

// Placeholder until the mesh library lands: no intro object.
MeshObject* buildIntroModel() { return nullptr; }
void drawIntroFrame(MeshObject*, const IntroFrame&) {}
void deleteIntroModel(MeshObject*) {}
