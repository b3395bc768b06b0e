// A flat grid whose texture is mapped by OpenGL sphere mapping from the
// vertex normals, so the picture ripples as the surface moves. `step` moves
// the surface once before every draw; this base version smooths it.
#pragma once

#include "mesh_object.h"

class RippleGrid : public MeshObject {
public:
    int columns;  // nx, vertices per grid row (along x)
    int rows;     // nz, grid rows (along z)
    // A second position table of the same layout, exchanged with `vertices`.
    MeshVertex* restPositions;

    // A null texture name builds an untextured grid (for tests that only
    // simulate); the scene always passes one.
    RippleGrid(int nx, int nz, const char* textureFile);
    ~RippleGrid() override;

    void draw() override;
    // Every inner vertex takes the mean of its eight neighbours' heights.
    virtual void step();
};
