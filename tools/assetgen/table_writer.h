// Writes the compiled-in model tables as C++ source. Numbers are rounded to
// six decimals so that the file is the same on every build.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "geometry.h"

struct TableMaterial {
    float ambient, diffuse, specular, emission, alpha, shininess;
    int textureIndex;
};

struct TableModel {
    std::string name;         // C++ name stem, e.g. "introModel"
    std::string textureName;  // "" when untextured
    TableMaterial material;
    const Mesh* mesh;
    std::vector<UV> texCoords;                    // shared coordinates
    std::vector<std::array<int, 3>> triangleUV;   // per triangle indices into texCoords
};

// Checks the model (indices, use of every vertex, no degenerate triangle,
// facing) and prints a reason and returns false when it fails.
bool checkModel(const TableModel& model, int vertices, int texCoords, int triangles);

void writeTables(std::FILE* out, const std::vector<TableModel>& models);
