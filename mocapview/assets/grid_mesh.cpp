/*
 * Builds the regular grid. The count functions check the grid size, and their results size the
 * mesh's arrays. fillGrid then writes vertices, texture coordinates and triangles into those
 * arrays without checking nx and nz itself, so it relies on the counts having been taken for the
 * same grid.
 */
#include "grid_mesh.h"

#include "fatal.h"

namespace {
// Far above any scene's needs, and small enough that the counts stay in int.
constexpr int maxGridSide = 4096;

void checkGrid(int nx, int nz)
{
    if (nx < 2 || nz < 2 || nx > maxGridSide || nz > maxGridSide)
        fatalError("grid mesh - a grid needs 2 to 4096 vertices each way");
}
}  // namespace

Material generatedGridMaterial()
{
    const float a = 0.392157f, d = 0.784314f;
    return Material{{a, a, a}, {d, d, d}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, 128.0f, 0};
}

int gridVertexCount(int nx, int nz)
{
    checkGrid(nx, nz);
    return nx * nz;
}

int gridTriangleCount(int nx, int nz)
{
    checkGrid(nx, nz);
    return 2 * (nx - 1) * (nz - 1);
}

void fillGrid(MeshObject& mesh, int nx, int nz)
{
    // Positions run from -0.5 to 0.5: with nx = 3, columns 0, 1 and 2 map to x = -0.5, 0 and 0.5.
    const float halfX = (nx - 1) * 0.5f, halfZ = (nz - 1) * 0.5f;
    for (int j = 0; j < nz; ++j)
        for (int k = 0; k < nx; ++k) {
            const int i = j * nx + k;
            mesh.vertices[i] = MeshVertex{(k - halfX) / (nx - 1), 0.0f, (j - halfZ) / (nz - 1)};
            if (mesh.texCoordCount != 0)
                mesh.texCoords[i] = MeshTexCoord{static_cast<float>(k) / (nx - 1), static_cast<float>(j) / (nz - 1)};
        }
    int t = 0;
    for (int k = 0; k < nx - 1; ++k)
        for (int j = 0; j < nz - 1; ++j) {
            // a is the cell's corner at column k in row j, and b the same column one row further
            // along z; a + 1 and b + 1 lie one column further along x.
            const int a = j * nx + k, b = (j + 1) * nx + k;
            MeshTriangle& first = mesh.triangles[t++];
            first.vertex[0] = first.texCoord[0] = a;
            first.vertex[1] = first.texCoord[1] = b;
            first.vertex[2] = first.texCoord[2] = b + 1;
            MeshTriangle& second = mesh.triangles[t++];
            second.vertex[0] = second.texCoord[0] = a + 1;
            second.vertex[1] = second.texCoord[1] = a;
            second.vertex[2] = second.texCoord[2] = b + 1;
        }
}
