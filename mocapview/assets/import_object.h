// The mesh model of the viewer: counts and drawing flags of a compiled-in
// polygon model, and how to compute its normals, set its material and
// texture and emit its triangles.
#pragma once

#include <GL/gl.h>

#include <vector>

struct MeshVertex {
    float x, y, z;
};

struct MeshTexCoord {
    float u, v;
};

// Corner vertex indices in drawing order, three per-corner indices drawing
// does not use (the shipped tables repeat the texture-coordinate indices
// there), and the corners' texture-coordinate indices.
struct MeshTriangle {
    int vertex[3];
    int extra[3];
    int texCoord[3];
};

struct Material {
    float ambient[3];
    float diffuse[3];
    float specular[3];
    float emission[3];
    float alpha;  // fourth component of all four colours
    float shininess;
    int textureIndex;  // into the TextureRef array; below 0: untextured
};

// A run of consecutive triangles drawn with one material.
struct MaterialGroup {
    int material;
    int triangleCount;
};

struct TextureRef {
    const char* fileName;  // not owned; must outlive the mesh
    GLuint textureName;
};

class importObject {
public:
    int vertexCount;
    int texCoordCount;  // 0: not textured
    int triangleCount;
    int* faceCounts;  // per vertex, the triangles using it (filled by computeNormals)
    int imageWidth = 0;  // size of the loaded texture bitmap
    int imageHeight = 0;
    bool texturePending;
    bool blend;
    GLenum blendDst;

    importObject(int vertexCount, int texCoordCount, int triangleCount);
    ~importObject();
    importObject(const importObject&) = delete;
    importObject& operator=(const importObject&) = delete;

    void initTexture(TextureRef& texture, bool sphereMap);
    void useMaterial(int index, const Material* materials, const TextureRef* textures);
    // Area-weighted unit vertex normals; a vertex without a usable triangle
    // gets (0, 1, 0).
    void computeNormals(const MeshTriangle* triangles, const MeshVertex* vertices, MeshVertex* normals);
    GLuint compileList(TextureRef* textures, const MeshTriangle* triangles, const MaterialGroup* groups,
                       const Material* materials, MeshVertex* normals, const MeshTexCoord* texCoords,
                       const MeshVertex* vertices);
    void drawImmediate(TextureRef* textures, const MeshTriangle* triangles, const MaterialGroup* groups,
                       const Material* materials, const MeshVertex* normals, const MeshTexCoord* texCoords,
                       const MeshVertex* vertices);
    void drawNormalLines(const MeshTriangle* triangles, const MeshVertex* vertices, const MeshVertex* normals,
                         float length);

private:
    // Sets the material's colours, blending and texture for the triangles
    // that follow.
    void applyMaterial(int index, const Material* materials, const TextureRef* textures);
    // Meshes drawn immediately every frame (the terrain, the water) are
    // handed over as vertex arrays when they can be: one material for all
    // triangles, and each corner's texture coordinate at its vertex's index.
    // True when the triangles went out that way.
    bool drawArrays(const TextureRef* textures, const MeshTriangle* triangles, const MaterialGroup* groups,
                    const Material* materials, const MeshVertex* normals, const MeshTexCoord* texCoords,
                    const MeshVertex* vertices);
    const MeshTriangle* arrayTriangles = nullptr;  // the table arrayIndices was made from
    bool arraysUsable = false;
    std::vector<GLuint> arrayIndices;  // three vertex indices per triangle
    void emitTriangles(const TextureRef* textures, const MeshTriangle* triangles, const MaterialGroup* groups,
                       const Material* materials, const MeshVertex* normals, const MeshTexCoord* texCoords,
                       const MeshVertex* vertices);
    bool batchOpen = false;  // a glBegin of the current material group is open
};
