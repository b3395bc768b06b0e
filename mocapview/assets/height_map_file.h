// The plain-text PGM height map of the terrain: a first line (the magic
// number, normally P2) and exactly one comment line, both skipped unread and
// at most 99 characters each; width and height, which must match the grid;
// the maximum grey value (ignored); then height x width samples, first file
// row first. Any fault ends the program with one line on standard error.
#pragma once

#include "import_object.h"

// Sets the y of every vertex of the nx x nz grid from the samples: the first
// row of the file becomes the grid row of largest z, and y = sample / 2550.
void readHeightMap(const char* fileName, int nx, int nz, MeshVertex* vertices);
