/*
 * Owns a mesh's tables and runs the importObject routines on them. setData fills the tables, loads
 * the texture and computes the normals. draw either replays a display list compiled on the first
 * call or emits the triangles every frame, always between the transform's apply and restore.
 * explodeStep moves vertices and fades the material in place.
 */
#include "mesh_object.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fatal.h"

// Each table gets at least one value-initialised element, so the pointers are never null even for
// zero counts.
MeshObject::MeshObject(int vertexCount, int texCoordCount, int triangleCount)
    : importObject(vertexCount, texCoordCount, triangleCount),
      group{0, triangleCount},
      texture{"", 0},
      material{},
      vertices(new MeshVertex[vertexCount > 0 ? vertexCount : 1]()),
      normals(new MeshVertex[vertexCount > 0 ? vertexCount : 1]()),
      triangles(new MeshTriangle[triangleCount > 0 ? triangleCount : 1]()),
      texCoords(new MeshTexCoord[texCoordCount > 0 ? texCoordCount : 1]())
{
}

MeshObject::~MeshObject()
{
    std::printf("here\n");
    std::fflush(stdout);
    delete[] vertices;
    delete[] normals;
    delete[] triangles;
    delete[] texCoords;
    std::printf("here deleted\n");
    std::fflush(stdout);
}

void MeshObject::setData(const MaterialGroup& g, const TextureRef& t, const Material& m, const float* v,
                         const int* tri, const float* tc)
{
    group = g;
    texture = t;
    material = m;
    // The byte counts rely on MeshVertex being three floats and MeshTriangle nine ints, which
    // matches the flat layout setData expects.
    std::memcpy(vertices, v, sizeof(float) * 3 * vertexCount);
    std::memcpy(triangles, tri, sizeof(int) * 9 * triangleCount);
    if (texCoordCount > 0)
        std::memcpy(texCoords, tc, sizeof(float) * 2 * texCoordCount);
    initTexture(texture, false);
    computeNormals(triangles, vertices, normals);
}

void MeshObject::setData(const ModelTable& table)
{
    // The copy lengths come from the counts fixed at construction, so a table of another size is
    // refused before anything is copied.
    if (table.vertexCount != vertexCount || table.texCoordCount != texCoordCount ||
        table.triangleCount != triangleCount)
        fatalError("MeshObject::setData - model table does not match the mesh counts");
    setData(table.group, TextureRef{table.textureName, 0}, table.material, table.vertices, table.triangles,
            table.texCoords);
}

void MeshObject::draw()
{
    transform.apply();
    if (useDisplayList) {
        // -1 marks a list not yet compiled. The list captures the tables as they are on this first
        // draw, so later vertex changes show only in immediate mode, which RippleGrid selects.
        if (displayList == -1)
            displayList = static_cast<int>(
                compileList(&texture, triangles, &group, &material, normals, texCoords, vertices));
        glCallList(static_cast<GLuint>(displayList));
    } else {
        drawImmediate(&texture, triangles, &group, &material, normals, texCoords, vertices);
    }
    transform.restore();
}

void MeshObject::drawNormals(float length)
{
    transform.apply();
    drawNormalLines(triangles, vertices, normals, length);
    transform.restore();
}

void MeshObject::explodeStep()
{
    // Alpha shrinks geometrically: after 17 steps it is 0.96^17, about half its starting value.
    material.alpha *= 0.96f;
    for (int t = 0; t < triangleCount; ++t) {
        MeshVertex& a = vertices[triangles[t].vertex[0]];
        const MeshVertex& b = vertices[triangles[t].vertex[1]];
        const MeshVertex& c = vertices[triangles[t].vertex[2]];
        // Both edges start from the third corner. For a=(1,0,0), b=(0,1,0), c=(0,0,0) the normal
        // is (0,0,1), so a moves to (1,0,1/300). A degenerate triangle gives a zero normal and no
        // move. Because a is moved in place, a vertex that is the first corner of several
        // triangles moves once for each, and later triangles see the moved position.
        const float e1x = a.x - c.x, e1y = a.y - c.y, e1z = a.z - c.z;
        const float e2x = b.x - c.x, e2y = b.y - c.y, e2z = b.z - c.z;
        float nx = e1y * e2z - e1z * e2y;
        float ny = e1z * e2x - e1x * e2z;
        float nz = e1x * e2y - e1y * e2x;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length > 0.0f) {
            nx /= length;
            ny /= length;
            nz /= length;
        }
        a.x += nx / 300.0f;
        a.y += ny / 300.0f;
        a.z += nz / 300.0f;
    }
}
