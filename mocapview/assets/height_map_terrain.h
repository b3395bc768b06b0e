// The ground of the scene: a grid lifted by a PGM height map and covered by
// one texture stretched over the whole grid. It is emitted immediately every
// frame and never changes after construction.
#pragma once

#include "mesh_object.h"

class HeightMapTerrain : public MeshObject {
public:
    int columns;  // nx, vertices per grid row (along x)
    int rows;     // nz, grid rows (along z)

    // A null texture name builds an untextured terrain, drawn with texturing
    // disabled. A missing or malformed height map ends the program.
    HeightMapTerrain(int nx, int nz, const char* heightMapFile, const char* textureFile);
};
