/*
 * Checks the model tables that ship with the viewer. A parametrised suite runs one row per table
 * to test counts, texture name, material, index ranges, vertex use, non-flat triangles and normal
 * orientation. Further tests check per-corner texture slots for the face and eye, the sky's
 * coordinate range, the intro's size and fade, and drawing each textured table with its bitmap
 * from the data folder. Normals come from loading each table into a MeshObject, so these tests
 * also depend on setData.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "gl_context.h"
#include "gl_warm_up.h"
#include "mesh_object.h"
#include "model_table.h"

namespace {

// One expected row per table; seenFromInside flips the sign the normal test counts as correct.
struct Expected {
    const char* name;
    ModelTable* table;
    int vertices, texCoords, triangles;
    const char* texture;
    float ambient, diffuse, specular, emission, shininess;
    int textureIndex;
    bool seenFromInside;
};

// Makes gtest print a row by its name instead of by its raw bytes.
void PrintTo(const Expected& e, std::ostream* os) { *os << e.name; }

const Expected models[] = {
    {"intro", &introModelTable, 1731, 0, 2595, "", 0.2f, 0.4f, 0.502f, 0.0f, 2.0f, -1, false},
    {"face", &faceModelTable, 1597, 9288, 3096, "face_0.bmp", 0.4f, 0.8f, 0.8f, 0.0f, 11.3137f, 0, false},
    {"eye", &eyeModelTable, 146, 864, 288, "eye_0.bmp", 0.4f, 0.7f, 1.0f, 0.0f, 11.3137f, 0, false},
    {"sky", &skyModelTable, 201, 211, 380, "sky.bmp", 0.2f, 0.0f, 0.2471f, 1.0f, 128.0f, 0, true},
};

class ModelTables : public ::testing::TestWithParam<Expected> {};

TEST_P(ModelTables, CountsTextureAndMaterialAreTheShippedOnes)
{
    const Expected& e = GetParam();
    const ModelTable& t = *e.table;
    EXPECT_EQ(t.vertexCount, e.vertices);
    EXPECT_EQ(t.texCoordCount, e.texCoords);
    EXPECT_EQ(t.triangleCount, e.triangles);
    EXPECT_EQ(t.group.material, 0);
    EXPECT_EQ(t.group.triangleCount, e.triangles);
    EXPECT_STREQ(t.textureName, e.texture);
    const Material& m = t.material;
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(m.ambient[k], e.ambient);
        EXPECT_FLOAT_EQ(m.diffuse[k], e.diffuse);
        EXPECT_FLOAT_EQ(m.specular[k], e.specular);
        EXPECT_FLOAT_EQ(m.emission[k], e.emission);
    }
    EXPECT_FLOAT_EQ(m.alpha, 1.0f);
    EXPECT_FLOAT_EQ(m.shininess, e.shininess);
    EXPECT_EQ(m.textureIndex, e.textureIndex);
}

TEST_P(ModelTables, IndicesAreInRangeEveryVertexIsUsedAndNoTriangleIsFlat)
{
    const ModelTable& t = *GetParam().table;
    std::vector<int> uses(t.vertexCount, 0);
    for (int i = 0; i < t.triangleCount; ++i) {
        // Each triangle is 9 ints. When texture coordinates exist, slots 3..5 must equal the
        // texture slots 6..8.
        const int* tri = t.triangles + 9 * i;
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(tri[k], 0);
            ASSERT_LT(tri[k], t.vertexCount);
            ++uses[tri[k]];
            if (t.texCoordCount > 0) {
                ASSERT_GE(tri[6 + k], 0);
                ASSERT_LT(tri[6 + k], t.texCoordCount);
                EXPECT_EQ(tri[3 + k], tri[6 + k]);
            }
        }
        const float* a = t.vertices + 3 * tri[0];
        const float* b = t.vertices + 3 * tri[1];
        const float* c = t.vertices + 3 * tri[2];
        // Two edges from corner c. Their cross product has twice the triangle's area as its
        // length, and it must exceed 1e-7.
        const double e1[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
        const double e2[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        EXPECT_GT(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1e-7) << "triangle " << i;
    }
    for (int v = 0; v < t.vertexCount; ++v)
        EXPECT_GT(uses[v], 0) << "vertex " << v;
}

TEST_P(ModelTables, NormalsFaceTheViewer)
{
    // Outwards for solid models, inwards for the sky seen from its middle.
    // The model's centre of mass is a fair inside point for the head and the
    // eye; the intro is tested piece by piece by the generator itself, so here
    // only most of its normals are asked to point away from the centre.
    const Expected& e = GetParam();
    const ModelTable& t = *e.table;
    MeshObject mesh(t.vertexCount, 0, t.triangleCount);
    mesh.setData(t.group, TextureRef{"", 0}, t.material, t.vertices, t.triangles, nullptr);
    // The centre is the mean vertex position, divided per term so the sum stays small.
    double centre[3] = {0, 0, 0};
    for (int v = 0; v < t.vertexCount; ++v)
        for (int k = 0; k < 3; ++k)
            centre[k] += t.vertices[3 * v + k] / t.vertexCount;
    int outward = 0;
    for (int v = 0; v < t.vertexCount; ++v) {
        const MeshVertex& n = mesh.normals[v];
        const double d = n.x * (mesh.vertices[v].x - centre[0]) + n.y * (mesh.vertices[v].y - centre[1]) +
                         n.z * (mesh.vertices[v].z - centre[2]);
        // A vertex counts when its normal points away from the centre, or towards it for the sky.
        outward += (e.seenFromInside ? d < 0 : d > 0);
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0, 1e-5);
    }
    const double share = static_cast<double>(outward) / t.vertexCount;
    // The intro only needs 60 percent because a single centre does not sit inside every piece of
    // it.
    EXPECT_GE(share, std::string(e.name) == "intro" ? 0.6 : 0.97) << e.name;
}

TEST(ModelTablesPerCorner, FaceAndEyeGiveEveryCornerItsOwnCoordinate)
{
    // Texture slot 3i+k gives every corner its own coordinate, which matches the counts 9288 = 3 *
    // 3096 and 864 = 3 * 288.
    for (const ModelTable* t : {&faceModelTable, &eyeModelTable})
        for (int i = 0; i < t->triangleCount; ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(t->triangles[9 * i + 6 + k], 3 * i + k);
}

TEST(ModelTablesSky, CoordinatesBecomeZeroToOneAfterTheSceneStretch)
{
    for (int i = 0; i < skyModelTable.texCoordCount; ++i) {
        // Maps the stored v range 0.5..1 onto 0..1.
        const float v = (skyModelTable.texCoords[2 * i + 1] - 0.5f) * 2;
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

// Names each instance after its row, for example Shipped/ModelTables.X/sky.
INSTANTIATE_TEST_SUITE_P(Shipped, ModelTables, ::testing::ValuesIn(models),
                         [](const ::testing::TestParamInfo<Expected>& i) { return std::string(i.param.name); });

TEST(IntroModel, FitsTheViewerAndFadesWhenExploded)
{
    MeshObject intro(1731, 0, 2595);
    intro.setData(introModelTable);
    float lo = 1e9f, hi = -1e9f;
    for (int v = 0; v < intro.vertexCount; ++v) {
        lo = std::min(lo, intro.vertices[v].y);
        hi = std::max(hi, intro.vertices[v].y);
    }
    // The camera starts 2 units away with a 40 degree field of view.
    EXPECT_LT(hi, 0.7f);
    EXPECT_GT(lo, -0.7f);
    for (int step = 0; step < 39; ++step)
        intro.explodeStep();
    // Each step multiplies alpha by 0.96, so 39 steps leave 0.96^39, about 0.20.
    EXPECT_NEAR(intro.material.alpha, std::pow(0.96f, 39.0f), 1e-5);
}

TEST(ShippedMeshes, DrawThroughTheirListWithTheShippedTextures)
{
    REQUIRE_GL_CONTEXT();
    warmUpGlDriver();
    // The data folder comes from a compile-time macro.
    const std::string data = ZEVALON_DATA_DIR;
    const std::string face = data + "/face_0.bmp", eye = data + "/eye_0.bmp", sky = data + "/sky.bmp";
    const struct {
        ModelTable* table;
        const std::string* file;
    } shipped[] = {{&faceModelTable, &face}, {&eyeModelTable, &eye}, {&skyModelTable, &sky}};
    for (const auto& s : shipped) {
        const ModelTable& t = *s.table;
        MeshObject mesh(t.vertexCount, t.texCoordCount, t.triangleCount);
        mesh.setData(t.group, TextureRef{s.file->c_str(), 0}, t.material, t.vertices, t.triangles, t.texCoords);
        // Blending stays off when the loaded picture has no alpha.
        EXPECT_FALSE(mesh.blend);  // the shipped pictures have no alpha
        EXPECT_GT(mesh.imageWidth, 0);
        mesh.draw();
        EXPECT_NE(mesh.displayList, -1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Turns texturing off so the textured meshes leave no state for later tests.
    glDisable(GL_TEXTURE_2D);
}

}  // namespace
