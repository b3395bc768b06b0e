// The regular grid shared by the terrain and the water: nx x nz vertices over
// the unit square centred on the origin, in the x-z plane, two triangles per
// cell, one texture stretched over the whole grid.
#pragma once

#include "mesh_object.h"

// Grey, shiny, textured by texture 0, opaque.
Material generatedGridMaterial();

// Vertex and triangle counts of an nx x nz grid. A grid needs at least two
// vertices each way to span the square; smaller or absurdly large grids end
// the program (callers pass constants, so this is a programming error).
int gridVertexCount(int nx, int nz);
int gridTriangleCount(int nx, int nz);

// Fills the mesh's vertices (y = 0), texture coordinates (when the mesh has
// them) and triangles. Vertex i = j * nx + k lies in row j (along z) and
// column k (along x); texture coordinate i belongs to vertex i. Triangles go
// column by column, and within a column row by row, two per cell, each
// counter-clockwise seen from +y.
void fillGrid(MeshObject& mesh, int nx, int nz);
