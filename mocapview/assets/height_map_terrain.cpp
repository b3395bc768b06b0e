#include "height_map_terrain.h"

#include "grid_mesh.h"
#include "height_map_file.h"

HeightMapTerrain::HeightMapTerrain(int nx, int nz, const char* heightMapFile, const char* textureFile)
    : MeshObject(gridVertexCount(nx, nz), gridVertexCount(nx, nz), gridTriangleCount(nx, nz))
{
    useDisplayList = false;
    texture = TextureRef{textureFile, 1};
    if (textureFile == nullptr)
        texCoordCount = 0;
    material = generatedGridMaterial();
    // Without a texture nothing may stay bound from an earlier object.
    if (textureFile == nullptr)
        material.textureIndex = -1;
    columns = nx;
    rows = nz;
    fillGrid(*this, nx, nz);
    // Sets the sphere-map generation mode; only the water enables generation.
    initTexture(texture, true);
    material.alpha = 0.7f;
    blend = false;
    readHeightMap(heightMapFile, nx, nz, vertices);
    computeNormals(triangles, vertices, normals);
}
