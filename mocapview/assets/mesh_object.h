// A drawable mesh that owns its tables and draws them through a display list
// compiled on first use, or immediately every frame.
#pragma once

#include "import_object.h"
#include "model_table.h"
#include "scene_object.h"
#include "transform.h"

class MeshObject : public importObject, public SceneObject {
public:
    MaterialGroup group;
    TextureRef texture;
    Material material;
    // Owned tables; each is one pointer so that it can be exchanged whole.
    MeshVertex* vertices;
    MeshVertex* normals;
    MeshTriangle* triangles;
    MeshTexCoord* texCoords;
    bool useDisplayList = true;
    Transform transform;

    MeshObject(int vertexCount, int texCoordCount, int triangleCount);
    ~MeshObject() override;

    // Copies the tables from flat arrays (vertices: vertexCount x 3 floats,
    // triangles: triangleCount x 9 ints, texture coordinates: texCoordCount
    // x 2 floats), then loads the texture and computes the normals.
    void setData(const MaterialGroup& group, const TextureRef& texture, const Material& material,
                 const float* vertices, const int* triangles, const float* texCoords);
    // The same from a compiled-in model table (its counts must match).
    void setData(const ModelTable& table);

    void draw() override;
    void drawNormals(float length) override;
    // One step of the intro's explosion: fade by 4 % and push the first
    // corner of every triangle 1/300 along the triangle's normal.
    void explodeStep();
};
