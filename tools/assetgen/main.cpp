// Generator of the shipped model tables and bitmaps.
//   assetgen tables <file.cpp>   writes the compiled-in model tables
//   assetgen bitmaps <folder>    writes face_0.bmp, eye_0.bmp and sky.bmp
// Output depends on nothing but this program, so every build writes the same
// bytes.
#include <cstdio>
#include <cstring>
#include <string>

#include "models.h"
#include "table_writer.h"
#include "textures.h"

namespace {

// Gives every triangle its own three texture coordinates, copied in order from mesh.cornerUV, so
// triangle t uses entries 3t, 3t+1 and 3t+2; the face model's 3096 triangles thus need 9288
// coordinates.
TableModel perCorner(const std::string& name, const std::string& texture, TableMaterial material, const Mesh& mesh)
{
    // Stores only the address of mesh, so the mesh must outlive the returned model.
    TableModel m{name, texture, material, &mesh, {}, {}};
    for (std::size_t t = 0; t < mesh.cornerUV.size(); ++t) {
        const int base = static_cast<int>(m.texCoords.size());
        for (const UV& c : mesh.cornerUV[t])
            m.texCoords.push_back(c);
        m.triangleUV.push_back({base, base + 1, base + 2});
    }
    return m;
}

int writeTableFile(const char* path)
{
    // These locals outlive every use of the mesh pointers the models keep, through writeTables.
    const Mesh intro = buildIntroModel();
    const Mesh head = buildHeadModel();
    const Mesh eye = buildEyeModel();
    const SkyDome sky = buildSkyModel();

    std::vector<TableModel> models;
    models.push_back({"introModel", "", {0.2f, 0.4f, 0.502f, 0.0f, 1.0f, 2.0f, -1}, &intro, {}, {}});
    models.push_back(perCorner("faceModel", "face_0.bmp", {0.4f, 0.8f, 0.8f, 0.0f, 1.0f, 11.3137f, 0}, head));
    models.push_back(perCorner("eyeModel", "eye_0.bmp", {0.4f, 0.7f, 1.0f, 0.0f, 1.0f, 11.3137f, 0}, eye));
    models.push_back({"skyModel", "sky.bmp", {0.2f, 0.0f, 0.2471f, 1.0f, 1.0f, 128.0f, 0}, &sky.mesh,
                      sky.texCoords, sky.triangleUV});

    // Rows follow the order of models above as vertices, texCoords and triangles; the untextured
    // intro has no coordinates. Any mismatch returns before the file is opened, leaving it
    // untouched.
    const ModelCounts wanted[] = {{1731, 0, 2595}, {1597, 9288, 3096}, {146, 864, 288}, {201, 211, 380}};
    for (std::size_t i = 0; i < models.size(); ++i)
        if (!checkModel(models[i], wanted[i].vertices, wanted[i].texCoords, wanted[i].triangles))
            return 1;

    // Writing to a temporary name and then renaming means a failed run never replaces the existing
    // table file with part of one.
    const std::string temporary = std::string(path) + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", temporary.c_str());
        return 1;
    }
    writeTables(out, models);
    // fclose is checked because buffered output errors can first appear there.
    if (std::fclose(out) != 0 || std::rename(temporary.c_str(), path) != 0) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit codes are 0 when written, 1 on a failed check or write, and 2 on bad arguments.
    if (argc == 3 && std::strcmp(argv[1], "tables") == 0)
        return writeTableFile(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "bitmaps") == 0)
        return writeBitmaps(argv[2]) ? 0 : 1;
    std::fprintf(stderr, "usage: assetgen tables <file.cpp> | assetgen bitmaps <folder>\n");
    return 2;
}
