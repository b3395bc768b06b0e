// Compiled-in polygon models. The tables are generated at build time by
// tools/assetgen; the arrays are writable because scene set-up adjusts the
// sky's texture coordinates before loading them.
#pragma once

#include "import_object.h"

struct ModelTable {
    int vertexCount;
    int texCoordCount;
    int triangleCount;
    MaterialGroup group;
    const char* textureName;  // "" when the model is not textured
    Material material;
    float* vertices;   // vertexCount x 3
    int* triangles;    // triangleCount x 9
    float* texCoords;  // texCoordCount x 2; null when untextured
};

extern ModelTable introModelTable;  // 1731 vertices, untextured, 2595 triangles
extern ModelTable faceModelTable;   // 1597 / 9288 / 3096, "face_0.bmp"
extern ModelTable eyeModelTable;    // 146 / 864 / 288, "eye_0.bmp"
extern ModelTable skyModelTable;    // 201 / 211 / 380, "sky.bmp"
