/*
 * Holds the shared fixed-function OpenGL drawing for imported meshes. The constructor records the
 * counts and allocates per-vertex face counters. initTexture loads the texture once; compileList
 * and drawImmediate call it while it is still pending. Drawing uses drawArrays when the triangle
 * table packs into one indexed array under one material. Otherwise emitTriangles draws each
 * triangle in turn, switching material between glBegin/glEnd batches as each group's triangle
 * count is used up. computeNormals gives each vertex the normalised sum of its area-weighted face
 * normals.
 */
#include "import_object.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "texture_loader.h"

namespace {
void say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}
}  // namespace

importObject::importObject(int vertices, int texCoords, int triangles)
{
    say("");
    say("Initialising Object");
    // At least one int is allocated, so an empty mesh still gets an array; the empty parentheses
    // zero it.
    faceCounts = new (std::nothrow) int[vertices > 0 ? vertices : 1]();
    if (!faceCounts) {
        std::fprintf(stderr, "error in importObject::importObject - cant allocate memory\n");
        std::fflush(stderr);
        std::exit(1);
    }
    vertexCount = vertices;
    texCoordCount = texCoords;
    triangleCount = triangles;
    texturePending = true;
    blend = false;
    blendDst = GL_ONE_MINUS_SRC_ALPHA;
}

importObject::~importObject() { delete[] faceCounts; }

void importObject::initTexture(TextureRef& texture, bool sphereMap)
{
    say("Initialising Texture");
    // Without texture coordinates no texture object is made, but the pending flag is still
    // cleared, so later draws do not retry.
    if (texCoordCount != 0) {
        glGenTextures(1, &texture.textureName);
        glBindTexture(GL_TEXTURE_2D, texture.textureName);
        TextureLoader loader;
        loader.maxSize = 1024;
        // The loader's result replaces the constructor's false, so the texture decides whether the
        // object blends.
        blend = loader.LoadTexture(texture.fileName, sphereMap);
        imageWidth = loader.width;
        imageHeight = loader.height;
    }
    texturePending = false;
}

void importObject::useMaterial(int index, const Material* materials, const TextureRef* textures)
{
    // Texture and blend state cannot change inside glBegin/glEnd.
    if (batchOpen)
        glEnd();
    applyMaterial(index, materials, textures);
    // The batch opened here stays open for the following triangles until the next material change
    // or the end of emitTriangles.
    glBegin(GL_TRIANGLES);
    batchOpen = true;
}

void importObject::applyMaterial(int index, const Material* materials, const TextureRef* textures)
{
    // Each colour is sent with the material's alpha as its fourth component.
    const Material& m = materials[index];
    const float ambient[4] = {m.ambient[0], m.ambient[1], m.ambient[2], m.alpha};
    const float diffuse[4] = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.alpha};
    const float specular[4] = {m.specular[0], m.specular[1], m.specular[2], m.alpha};
    const float emission[4] = {m.emission[0], m.emission[1], m.emission[2], m.alpha};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT, GL_EMISSION, emission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess);
    // Blending follows the object's flag, not the material; blendDst supplies the destination
    // factor.
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, blendDst);
    } else {
        glDisable(GL_BLEND);
    }
    // A negative texture index means untextured, as the terrain sets when it has no texture file.
    if (m.textureIndex < 0) {
        glDisable(GL_TEXTURE_2D);
    } else {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, textures[m.textureIndex].textureName);
    }
}

bool importObject::drawArrays(const TextureRef* textures, const MeshTriangle* triangles, const MaterialGroup* groups,
                              const Material* materials, const MeshVertex* normals, const MeshTexCoord* texCoords,
                              const MeshVertex* vertices)
{
    // Repacks only for a different triangle table or an index array of the wrong length; the
    // resize below makes the length match on later calls.
    if (triangles != arrayTriangles || arrayIndices.size() != static_cast<std::size_t>(triangleCount) * 3) {
        // The tables are checked and packed once; they do not change after
        // set-up, only the positions do.
        arrayTriangles = triangles;
        // The array path needs one material group covering every triangle and a texture coordinate
        // for each vertex, because glDrawElements uses one index for position, normal and texture
        // coordinate.
        arraysUsable = triangleCount > 0 && groups[0].triangleCount >= triangleCount &&
                       (texCoordCount == 0 || texCoordCount >= vertexCount);
        arrayIndices.clear();
        for (int t = 0; arraysUsable && t < triangleCount; ++t)
            for (int k = 0; k < 3; ++k) {
                const int v = triangles[t].vertex[k];
                // An index outside the vertex table, or a corner whose texture index differs from
                // its vertex index, cannot share one index, so the per-triangle path is used
                // instead.
                if (v < 0 || v >= vertexCount || (texCoordCount != 0 && triangles[t].texCoord[k] != v)) {
                    arraysUsable = false;
                    // The break leaves the corner loop; the outer loop's arraysUsable test then
                    // stops the scan.
                    break;
                }
                arrayIndices.push_back(static_cast<GLuint>(v));
            }
        if (!arraysUsable)
            arrayIndices.clear();
        // Keeps the check from running again for an unusable table.
        arrayIndices.resize(static_cast<std::size_t>(triangleCount) * 3, 0);
    }
    if (!arraysUsable)
        return false;
    applyMaterial(groups[0].material, materials, textures);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), vertices);
    glNormalPointer(GL_FLOAT, sizeof(MeshVertex), normals);
    if (texCoordCount != 0) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(MeshTexCoord), texCoords);
    }
    glDrawElements(GL_TRIANGLES, triangleCount * 3, GL_UNSIGNED_INT, arrayIndices.data());
    if (texCoordCount != 0)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // Immediate drawing leaves the last corner's normal current; the sky and
    // the figure set their own, but keep the state the same for whatever follows.
    if (triangleCount > 0) {
        // The last corner drawn is vertex[2] of the last triangle, which matches what
        // emitTriangles leaves current.
        const int last = triangles[triangleCount - 1].vertex[2];
        glNormal3f(normals[last].x, normals[last].y, normals[last].z);
        if (texCoordCount != 0)
            glTexCoord2f(texCoords[last].u, texCoords[last].v);
    }
    return true;
}

void importObject::emitTriangles(const TextureRef* textures, const MeshTriangle* triangles,
                                 const MaterialGroup* groups, const Material* materials, const MeshVertex* normals,
                                 const MeshTexCoord* texCoords, const MeshVertex* vertices)
{
    // Cleared first so the first useMaterial does not close a batch that was never opened.
    batchOpen = false;
    int remaining = 0;
    const MaterialGroup* current = groups;
    for (int t = 0; t < triangleCount; ++t) {
        // Materials switch when the current group's count is used up: groups of 2 and 3 triangles
        // change material before triangles 0 and 2.
        if (remaining == 0) {
            useMaterial(current->material, materials, textures);
            remaining = current->triangleCount;
            ++current;
        }
        --remaining;
        const MeshTriangle& tri = triangles[t];
        for (int corner = 0; corner < 3; ++corner) {
            const MeshVertex& n = normals[tri.vertex[corner]];
            glNormal3f(n.x, n.y, n.z);
            // Texture coordinates take their own index per corner, unlike the array path.
            if (texCoordCount != 0) {
                const MeshTexCoord& tc = texCoords[tri.texCoord[corner]];
                glTexCoord2f(tc.u, tc.v);
            }
            const MeshVertex& v = vertices[tri.vertex[corner]];
            glVertex3f(v.x, v.y, v.z);
        }
    }
    if (batchOpen)
        glEnd();
    batchOpen = false;
}

void importObject::computeNormals(const MeshTriangle* triangles, const MeshVertex* vertices, MeshVertex* normals)
{
    // Sums and counts are reset on each call, so recomputing after moving vertices does not add to
    // old sums.
    for (int i = 0; i < vertexCount; ++i) {
        faceCounts[i] = 0;
        normals[i] = MeshVertex{0.0f, 0.0f, 0.0f};
    }
    for (int t = 0; t < triangleCount; ++t) {
        const int* corner = triangles[t].vertex;
        const MeshVertex& a = vertices[corner[0]];
        const MeshVertex& b = vertices[corner[1]];
        const MeshVertex& c = vertices[corner[2]];
        // The edges run from corner c to a and b; their cross product points out of the
        // counter-clockwise side, with a length of twice the triangle's area.
        const float e1x = a.x - c.x, e1y = a.y - c.y, e1z = a.z - c.z;
        const float e2x = b.x - c.x, e2y = b.y - c.y, e2z = b.z - c.z;
        // Not normalised: larger triangles weigh more.
        const float nx = e1y * e2z - e1z * e2y;
        const float ny = e1z * e2x - e1x * e2z;
        const float nz = e1x * e2y - e1y * e2x;
        for (int k = 0; k < 3; ++k) {
            MeshVertex& n = normals[corner[k]];
            n.x += nx;
            n.y += ny;
            n.z += nz;
            ++faceCounts[corner[k]];
        }
    }
    for (int i = 0; i < vertexCount; ++i) {
        MeshVertex& n = normals[i];
        // Sums of (0, 2, 0) normalise to (0, 1, 0); a zero, infinite or NaN length falls back to
        // straight up.
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length > 0.0f && std::isfinite(length)) {
            n.x /= length;
            n.y /= length;
            n.z /= length;
        } else {
            // Unused or only degenerate triangles: no direction to take.
            n = MeshVertex{0.0f, 1.0f, 0.0f};
        }
    }
}

GLuint importObject::compileList(TextureRef* textures, const MeshTriangle* triangles, const MaterialGroup* groups,
                                 const Material* materials, MeshVertex* normals, const MeshTexCoord* texCoords,
                                 const MeshVertex* vertices)
{
    say("Generating Object List");
    // Normals are recomputed before compiling because the list freezes them along with the current
    // positions.
    computeNormals(triangles, vertices, normals);
    // The texture is loaded before recording, so the bind inside the list names an existing
    // texture.
    if (texturePending)
        initTexture(textures[0], false);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    emitTriangles(textures, triangles, groups, materials, normals, texCoords, vertices);
    glEndList();
    return list;
}

void importObject::drawImmediate(TextureRef* textures, const MeshTriangle* triangles, const MaterialGroup* groups,
                                 const Material* materials, const MeshVertex* normals,
                                 const MeshTexCoord* texCoords, const MeshVertex* vertices)
{
    if (texturePending)
        initTexture(textures[0], false);
    // Falls back to per-triangle emission whenever the table cannot be drawn as one indexed array.
    if (!drawArrays(textures, triangles, groups, materials, normals, texCoords, vertices))
        emitTriangles(textures, triangles, groups, materials, normals, texCoords, vertices);
}

void importObject::drawNormalLines(const MeshTriangle* triangles, const MeshVertex* vertices,
                                   const MeshVertex* normals, float length)
{
    // Each corner gets a line from its vertex along its normal, scaled by length; a shared vertex
    // is drawn once per triangle.
    glBegin(GL_LINES);
    for (int t = 0; t < triangleCount; ++t)
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = vertices[triangles[t].vertex[k]];
            const MeshVertex& n = normals[triangles[t].vertex[k]];
            glVertex3f(v.x, v.y, v.z);
            glVertex3f(v.x + length * n.x, v.y + length * n.y, v.z + length * n.z);
        }
    glEnd();
}
