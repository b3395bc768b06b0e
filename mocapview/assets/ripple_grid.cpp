/*
 * Builds a sphere-mapped grid mesh that is drawn immediately every frame. Before every draw it
 * writes neighbour-averaged heights into a second table and then exchanges the two tables.
 */
#include "ripple_grid.h"

#include <utility>

#include "grid_mesh.h"

RippleGrid::RippleGrid(int nx, int nz, const char* textureFile)
    : MeshObject(gridVertexCount(nx, nz), gridVertexCount(nx, nz), gridTriangleCount(nx, nz)),
      columns(nx),
      rows(nz),
      restPositions(new MeshVertex[static_cast<std::size_t>(nx) * nz]())
{
    useDisplayList = false;
    texture = TextureRef{textureFile, 1};
    if (textureFile == nullptr)
        texCoordCount = 0;
    material = generatedGridMaterial();
    if (textureFile == nullptr)
        material.textureIndex = -1;
    fillGrid(*this, nx, nz);
    // Both tables start identical. step writes only the y of inner vertices, so x, z and the
    // border stay correct in both tables across every exchange.
    for (int i = 0; i < vertexCount; ++i)
        restPositions[i] = vertices[i];
    initTexture(texture, true);
    computeNormals(triangles, vertices, normals);
    material.alpha = 0.7f;
    // Drawn at 70 % opacity over what lies beneath.
    blend = true;
}

RippleGrid::~RippleGrid() { delete[] restPositions; }

void RippleGrid::draw()
{
    // Texture coordinates are generated only while the grid itself draws, since both switches are
    // turned off again afterwards.
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    step();
    // The reflection follows the normals, so they change with the surface.
    computeNormals(triangles, vertices, normals);
    MeshObject::draw();
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

void RippleGrid::step()
{
    const int nx = columns;
    for (int r = 1; r < rows - 1; ++r)
        for (int c = 1; c < nx - 1; ++c) {
            const int i = r * nx + c;
            // This reads only the current table and writes the other, so each new height comes
            // from old heights alone. Eight neighbours at height 1 give 0.125 x 8 = 1, whatever
            // the vertex's own height was.
            const float sum = vertices[i - nx - 1].y + vertices[i - nx].y + vertices[i - nx + 1].y +
                              vertices[i - 1].y + vertices[i + 1].y + vertices[i + nx - 1].y +
                              vertices[i + nx].y + vertices[i + nx + 1].y;
            restPositions[i].y = 0.125f * sum;
        }
    std::swap(vertices, restPositions);
}
