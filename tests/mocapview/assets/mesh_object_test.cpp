/*
 * Tests MeshObject on hand-made triangles: the progress lines written on construction and
 * destruction, per-vertex normals from setData, explodeStep, the count check in
 * setData(ModelTable), and drawing through a GL context. Each triangle takes 9 ints, the first
 * three being vertex indices. Drawing tests share a fixture that checks the modelview stack depth
 * and the GL error flag afterwards, so draw must pop everything it pushes.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>

#include "bmp_builder.h"
#include "exit_capture.h"
#include "gl_context.h"
#include "gl_warm_up.h"
#include "mesh_object.h"

namespace {

// The trailing -1 is the same texture index that the untextured terrain test expects.
const Material grey{{0.2f, 0.2f, 0.2f}, {0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, 1.0f, 2.0f, -1};

// The right triangle (0,0,0), (1,0,0), (0,1,0) listed as corners (1, 2, 0),
// which is counter-clockwise seen from +z.
const float triangleVertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
// Nine ints per triangle: the three vertex indices, then six more slots, left at 0 here.
const int rightTriangle[] = {1, 2, 0, 0, 0, 0, 0, 0, 0};

// The search restarts one character past each match, so overlapping matches are counted too.
std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Returns a heap mesh with an empty texture name and no texture coordinates; the caller deletes
// it.
MeshObject* untexturedTriangle()
{
    auto* mesh = new MeshObject(3, 0, 1);
    mesh->setData(MaterialGroup{0, 1}, TextureRef{"", 0}, grey, triangleVertices, rightTriangle, nullptr);
    return mesh;
}

TEST(MeshConstruction, WritesItsProgressAndStartsWithTheDocumentedState)
{
    StdoutCapture out;
    MeshObject mesh(3, 0, 1);
    EXPECT_EQ(out.text(), "\nInitialising Object\n");
    EXPECT_TRUE(mesh.texturePending);
    EXPECT_FALSE(mesh.blend);
    EXPECT_EQ(mesh.blendDst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_TRUE(mesh.useDisplayList);
    EXPECT_EQ(mesh.displayList, -1);
    EXPECT_EQ(mesh.group.material, 0);
    EXPECT_EQ(mesh.group.triangleCount, 1);
}

TEST(MeshConstruction, DestructionWritesBothLines)
{
    auto* mesh = new MeshObject(3, 0, 1);
    // Capture starts after construction, so only the destructor's two lines are seen.
    StdoutCapture out;
    delete mesh;
    EXPECT_EQ(out.text(), "here\nhere deleted\n");
}

TEST(MeshNormals, RightTriangleGetsThePlusZNormalAtEveryCorner)
{
    MeshObject* mesh = untexturedTriangle();
    for (int v = 0; v < 3; ++v) {
        EXPECT_FLOAT_EQ(mesh->normals[v].x, 0.0f);
        EXPECT_FLOAT_EQ(mesh->normals[v].y, 0.0f);
        EXPECT_FLOAT_EQ(mesh->normals[v].z, 1.0f);
        EXPECT_EQ(mesh->faceCounts[v], 1);
    }
    delete mesh;
}

TEST(MeshNormals, LargerTrianglesWeighMoreAndNormalsAreUnitLength)
{
    // Two triangles sharing vertex 0: a big one facing +z and a small one
    // facing +x; the shared normal leans towards +z.
    const float v[] = {0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0.1f, 0, 0, 0, 0.1f};
    // The big triangle's edge cross product has length 16 and the small one's 0.01. If the normals
    // are weighted that way, the shared normal is about (0.0006, 0, 1): unit length, with a small
    // positive x.
    const int t[] = {1, 2, 0, 0, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0};
    MeshObject mesh(5, 0, 2);
    mesh.setData(MaterialGroup{0, 2}, TextureRef{"", 0}, grey, v, t, nullptr);
    const MeshVertex n = mesh.normals[0];
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-6);
    EXPECT_GT(n.z, 0.99f);
    EXPECT_GT(n.x, 0.0f);
    EXPECT_EQ(mesh.faceCounts[0], 2);
}

TEST(MeshNormals, UnusedAndDegenerateVerticesPointUp)
{
    // Vertex 3 is used by nothing; vertices 4..6 only by a triangle with no area.
    const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    const int t[] = {1, 2, 0, 0, 0, 0, 0, 0, 0, 4, 5, 6, 0, 0, 0, 0, 0, 0};
    MeshObject mesh(7, 0, 2);
    mesh.setData(MaterialGroup{0, 2}, TextureRef{"", 0}, grey, v, t, nullptr);
    for (int i : {3, 4, 5, 6}) {
        EXPECT_EQ(mesh.normals[i].x, 0.0f) << i;
        EXPECT_EQ(mesh.normals[i].y, 1.0f) << i;
        EXPECT_EQ(mesh.normals[i].z, 0.0f) << i;
    }
    // An unused vertex is counted in no face, yet it still gets the up normal instead of a zero
    // vector.
    EXPECT_EQ(mesh.faceCounts[3], 0);
}

TEST(MeshExplode, MovesOnlyTheFirstCornerAlongTheUnitNormalAndFades)
{
    MeshObject* mesh = untexturedTriangle();
    mesh->material.alpha = 0.5f;
    // Alpha goes from 0.5 to 0.48, a factor of 0.96 per step. Corner a moves by 1/300 along +z,
    // the unit normal of the triangle.
    mesh->explodeStep();
    // Corner a is vertex 1.
    EXPECT_FLOAT_EQ(mesh->vertices[1].x, 1.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[1].y, 0.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[1].z, 1.0f / 300.0f);
    for (int v : {0, 2})
        EXPECT_FLOAT_EQ(mesh->vertices[v].z, 0.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[2].y, 1.0f);
    EXPECT_FLOAT_EQ(mesh->material.alpha, 0.48f);
    // The normals are not recomputed.
    EXPECT_FLOAT_EQ(mesh->normals[1].z, 1.0f);
    delete mesh;
}

TEST(MeshExplode, DegenerateTriangleLeavesItsVertexInPlace)
{
    const float v[] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
    const int t[] = {0, 1, 2, 0, 0, 0, 0, 0, 0};
    MeshObject mesh(3, 0, 1);
    mesh.setData(MaterialGroup{0, 1}, TextureRef{"", 0}, grey, v, t, nullptr);
    mesh.explodeStep();
    EXPECT_FLOAT_EQ(mesh.vertices[0].x, 1.0f);
    // A triangle with no area must not produce NaN when its normal would be normalised.
    EXPECT_FALSE(std::isnan(mesh.vertices[0].y));
}

TEST(MeshTables, SetDataRejectsATableOfOtherCounts)
{
    // The table declares 3 vertices while the mesh has 4, and that mismatch is what the fatal line
    // reports.
    ModelTable table{3, 0, 1, {0, 1}, "", grey, const_cast<float*>(triangleVertices),
                     const_cast<int*>(rightTriangle), nullptr};
    // The fatal-path variant is used because it leaves with _exit, as the helper's header
    // explains.
    const ExitCapture r = runFatalInChild([&] {
        MeshObject mesh(4, 0, 1);
        mesh.setData(table);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error  :  MeshObject::setData - model table does not match the mesh counts\n");
}

class MeshDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        warmUpGlDriver();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Records the starting stack depth so TearDown can prove draw left the modelview stack
        // balanced.
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    }
    void TearDown() override
    {
        // Checks are skipped when no context can be had.
        if (ensureGlContext()) {
            GLint after = 0;
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
            EXPECT_EQ(after, depth);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
    GLint depth = 0;
};

TEST_F(MeshDrawing, CompilesItsDisplayListOnceAndReplaysIt)
{
    MeshObject* mesh = untexturedTriangle();
    StdoutCapture out;
    mesh->draw();
    // The first draw compiles the list, and later draws replay it without printing the message
    // again.
    const int list = mesh->displayList;
    mesh->draw();
    mesh->draw();
    EXPECT_EQ(occurrences(out.text(), "Generating Object List\n"), 1u);
    EXPECT_NE(list, -1);
    EXPECT_EQ(mesh->displayList, list);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(list)));
    // Later vertex changes are not seen through the list.
    mesh->vertices[0].x = 7;
    mesh->draw();
    EXPECT_EQ(mesh->displayList, list);
    delete mesh;
    // Deleting the mesh frees its display list.
    EXPECT_FALSE(glIsList(static_cast<GLuint>(list)));
}

TEST_F(MeshDrawing, UntexturedMeshLoadsNothingAndDrawsWithTexturingOff)
{
    StdoutCapture out;
    MeshObject* mesh = untexturedTriangle();
    // setData prints the texture line even for an empty name, but loads nothing and clears
    // texturePending.
    EXPECT_EQ(out.text(), "\nInitialising Object\nInitialising Texture\n");
    EXPECT_EQ(mesh->texture.textureName, 0u);
    EXPECT_FALSE(mesh->texturePending);
    // Texturing is switched on first so the test can show that draw turns it off for an untextured
    // mesh.
    glEnable(GL_TEXTURE_2D);
    mesh->useDisplayList = false;
    mesh->draw();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    delete mesh;
}

TEST_F(MeshDrawing, BlendingFollowsTheFlagAndItsDestinationFactor)
{
    MeshObject* mesh = untexturedTriangle();
    mesh->useDisplayList = false;
    mesh->blend = true;
    mesh->blendDst = GL_ONE;
    mesh->draw();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint dst = 0;
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(dst, GL_ONE);
    // Blending is turned off again so later tests start without it.
    glDisable(GL_BLEND);
    delete mesh;
}

TEST_F(MeshDrawing, EmitsEveryTriangleAndNormalLinesThroughFeedback)
{
    MeshObject* mesh = untexturedTriangle();
    mesh->useDisplayList = false;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_CULL_FACE);
    GLfloat buffer[256];
    // In GL_3D feedback each vertex is 3 floats, so a polygon record is a token, a count and 9
    // floats, and a line record is a token and 6 floats.
    glFeedbackBuffer(256, GL_3D, buffer);
    glRenderMode(GL_FEEDBACK);
    mesh->draw();
    GLint n = glRenderMode(GL_RENDER);
    ASSERT_GE(n, 1);
    // The first record must be the polygon token with a vertex count of 3.
    EXPECT_EQ(buffer[0], static_cast<GLfloat>(GL_POLYGON_TOKEN));
    EXPECT_EQ(buffer[1], 3.0f);

    glRenderMode(GL_FEEDBACK);
    mesh->drawNormals(0.0f);
    n = glRenderMode(GL_RENDER);
    // One line per triangle corner, each from the vertex to itself.
    EXPECT_EQ(n, 3 * 7);
    for (int line = 0; line < 3; ++line) {
        const GLfloat* l = buffer + 7 * line;
        EXPECT_EQ(l[1], l[4]);
        EXPECT_EQ(l[2], l[5]);
    }
    // Resets the projection so the orthographic box does not leak into later tests.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    delete mesh;
}

}  // namespace
