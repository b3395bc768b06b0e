// A solid sphere built once and drawn from vertex arrays: the markers of the
// figure are dozens of identical spheres every frame, and building each one
// anew (as glutSolidSphere does) costs more than drawing it.
#pragma once

#include <vector>

class SphereMesh {
public:
    // Poles on the z axis, `slices` around, `stacks` from pole to pole, the
    // normals the unit directions from the centre; triangles wind
    // counter-clockwise seen from outside. Rebuilds only when asked for
    // another shape.
    void build(float radius, int slices, int stacks);
    // The sphere around the current origin; vertex, normal and index arrays
    // must be set up by begin() and released by end() around the draws.
    void begin() const;
    void draw() const;
    void end() const;

    float radius = -1.0f;
    int slices = 0;
    int stacks = 0;
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<float> normals;    // x, y, z per vertex
    std::vector<unsigned> indices; // three per triangle
};
