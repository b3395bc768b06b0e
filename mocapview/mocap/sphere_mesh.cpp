#include "sphere_mesh.h"

#include <GL/gl.h>

#include <cmath>

void SphereMesh::build(float r, int sliceCount, int stackCount)
{
    if (r == radius && sliceCount == slices && stackCount == stacks)
        return;
    radius = r;
    slices = sliceCount < 3 ? 3 : sliceCount;
    stacks = stackCount < 2 ? 2 : stackCount;
    positions.clear();
    normals.clear();
    indices.clear();
    const double pi = 3.14159265358979323846;
    // A (stacks + 1) x (slices + 1) grid of vertices: the seam is doubled so
    // every quad has its own four corners.
    for (int i = 0; i <= stacks; ++i) {
        const double theta = pi * i / stacks;
        for (int j = 0; j <= slices; ++j) {
            const double phi = 2 * pi * j / slices;
            const float n[3] = {static_cast<float>(std::sin(theta) * std::cos(phi)),
                                static_cast<float>(std::sin(theta) * std::sin(phi)),
                                static_cast<float>(std::cos(theta))};
            for (float c : n) {
                normals.push_back(c);
                positions.push_back(c * radius);
            }
        }
    }
    const unsigned row = static_cast<unsigned>(slices + 1);
    for (unsigned i = 0; i < static_cast<unsigned>(stacks); ++i)
        for (unsigned j = 0; j < static_cast<unsigned>(slices); ++j) {
            const unsigned a = i * row + j, b = a + row, c = b + 1, d = a + 1;
            // At the poles one of the two has no area; it is kept, as
            // glutSolidSphere keeps it, so both draw the same triangles.
            indices.insert(indices.end(), {a, b, d});
            indices.insert(indices.end(), {d, b, c});
        }
}

void SphereMesh::begin() const
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
}

void SphereMesh::draw() const
{
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
}

void SphereMesh::end() const
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}
