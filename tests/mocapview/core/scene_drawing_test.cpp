/*
 * Checks, with a live GL context, how Transform pushes and pops the modelview matrix and how
 * SceneGroup draws its children. Probe objects record the order they are drawn in and the stack
 * depth and matrix they see while drawing. SetUp starts every test from an identity modelview and
 * records its base depth, so depths are read relative to it. TearDown fails the test on any
 * pending GL error. The last test shows that destroying a SceneObject deletes a display list only
 * when it holds one.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "scene_group.h"
#include "transform.h"

namespace {

GLint modelviewDepth()
{
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}

// The 16 floats are column-major, so elements 12 to 14 hold the translation.
std::vector<float> modelview()
{
    std::vector<float> m(16);
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

// Compared exactly with modelview(), so any stray push without a load, or any leftover transform,
// shows up.
const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Records the order it is drawn in and the stack depth and matrix it sees.
struct Probe : SceneObject {
    std::string name;
    // Shared by all probes in a test and not owned by them.
    std::vector<std::string>* order;
    GLint depthSeen = 0;
    std::vector<float> matrixSeen;
    Probe(std::string n, std::vector<std::string>* o) : name(std::move(n)), order(o) {}
    void draw() override
    {
        order->push_back(name);
        depthSeen = modelviewDepth();
        matrixSeen = modelview();
    }
};

class SceneDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        baseDepth = modelviewDepth();
    }
    void TearDown() override
    {
        // glGetError is called only when a context is there; SetUp may have stopped without one.
        if (ensureGlContext()) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
    GLint baseDepth = 0;
};

TEST_F(SceneDrawing, FreshTransformAppliesTheIdentityAndRestoresTheStack)
{
    Transform t;
    t.apply();
    // apply pushes exactly one level and restore pops it.
    EXPECT_EQ(modelviewDepth(), baseDepth + 1);
    EXPECT_EQ(modelview(), identity);
    t.restore();
    EXPECT_EQ(modelviewDepth(), baseDepth);
}

TEST_F(SceneDrawing, TransformRotatesThenScalesThenTranslates)
{
    Transform t;
    t.position = hyperVector(1, 2, 3);
    t.scale = hyperVector(2, 2, 2);
    t.axis = hyperVector(0, 0, 1);
    t.angle = 90;
    t.apply();
    const std::vector<float> m = modelview();
    t.restore();
    // The x axis goes to y (rotate 90 degrees about z), doubles, then moves by (1, 2, 3).
    const float x = 1.0f;
    // The point (1, 0, 0) has zero y and z, so only column 0 and the translation column
    // contribute: rotating gives (0, 1, 0), doubling gives (0, 2, 0), and moving gives (1, 4, 3).
    const float mapped[3] = {m[0] * x + m[12], m[1] * x + m[13], m[2] * x + m[14]};
    EXPECT_NEAR(mapped[0], 1.0f, 1e-5f);
    EXPECT_NEAR(mapped[1], 4.0f, 1e-5f);
    EXPECT_NEAR(mapped[2], 3.0f, 1e-5f);
    EXPECT_EQ(modelviewDepth(), baseDepth);
}

TEST_F(SceneDrawing, GroupDrawsChildrenInAppendOrderUnderItsTransform)
{
    std::vector<std::string> order;
    Probe a("A", &order), b("B", &order);
    SceneGroup group;
    group.transform.position = hyperVector(5, 0, 0);
    group.children.append(&a);
    group.children.append(&b);
    group.draw();
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
    // One level above the base: the group's own transform push, seen from inside the child's draw.
    EXPECT_EQ(a.depthSeen, baseDepth + 1);
    // The group's x translation of 5 reaches the child.
    EXPECT_FLOAT_EQ(a.matrixSeen[12], 5.0f);
    EXPECT_EQ(modelviewDepth(), baseDepth);

    group.draw();  // the walk starts again from the first child every time
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "A", "B"}));
}

TEST_F(SceneDrawing, NestedAndEmptyGroupsLeaveTheStackAsFound)
{
    std::vector<std::string> order;
    Probe leaf("leaf", &order);
    SceneGroup inner, outer, empty;
    inner.children.append(&leaf);
    outer.children.append(&empty);
    outer.children.append(&inner);
    outer.draw();
    // Two levels, one for the outer group and one for the inner group. The empty group pushes and
    // pops without drawing anything.
    EXPECT_EQ(leaf.depthSeen, baseDepth + 2);
    EXPECT_EQ(modelviewDepth(), baseDepth);
    empty.draw();
    EXPECT_EQ(modelviewDepth(), baseDepth);
}

TEST_F(SceneDrawing, DestructionDeletesOnlyAnOwnedDisplayList)
{
    // An empty compiled list is enough for glIsList to report that the list exists.
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    ASSERT_TRUE(glIsList(list));
    {
        SceneObject owner;
        owner.displayList = static_cast<int>(list);
    }
    // The owner's destructor deleted the list it held.
    EXPECT_FALSE(glIsList(list));
    { SceneObject none; }  // displayList -1: no GL call, so no GL error either
}

}  // namespace
