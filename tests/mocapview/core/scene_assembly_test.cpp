// The scene as assembly leaves it, built in the shipped data folder with the
// real viewer (its own test program: the viewer initialises GLUT itself).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "flu_renderer.h"
#include "height_map_terrain.h"
#include "marker_head.h"
#include "model_table.h"
#include "particle_engine.h"
#include "scene_assembly.h"
#include "scene_group.h"
#include "viewer.h"
#include "water_surface.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Defined only under AddressSanitizer, so the leak-check disabler below is compiled only there.
#define HAVE_LSAN_INTERFACE 1
#endif

namespace {

// The ASSERT on size returns from this helper only, not from the test, so the component checks are
// skipped for a vector that does not have three components.
void expectVector(const hyperVector& v, float x, float y, float z, const char* what)
{
    ASSERT_EQ(v.size, 3) << what;
    EXPECT_FLOAT_EQ(v[0], x) << what;
    EXPECT_FLOAT_EQ(v[1], y) << what;
    EXPECT_FLOAT_EQ(v[2], z) << what;
}

TEST(SceneAssembly, DrawListOrderPlacementsAndTheSkyStretch)
{
    // The viewer opens a real window, so without a display the test is skipped rather than failed.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X display: run the tests under Xvfb (make test)";
    // Assembly runs from the data folder, so the files it opens by relative name are found there.
    ASSERT_EQ(chdir(ZEVALON_DATA_DIR), 0);
    // The sky's v texture coordinates are copied before assembly because assembly stretches them.
    // They are the second float of each of the 211 pairs.
    float skyV[211];
    for (int i = 0; i < 211; ++i)
        skyV[i] = skyModelTable.texCoords[2 * i + 1];

    int argc = 1;
    char name[] = "scene_assembly_tests";
    char* argv[] = {name, nullptr};
    // assembleScene fills this global viewer's draw list, so the viewer must exist first.
    theViewer = new Viewer(argc, argv, "test window", 640, 480);
    {
#ifdef HAVE_LSAN_INTERFACE
        // Texture uploads leave the driver's own blocks behind.
        __lsan::ScopedDisabler driverAllocations;
#endif
        // The braces limit the leak-check disabler to assembly alone.
        assembleScene();
    }

    List<SceneObject*>& list = theViewer->drawList;
    // The draw list order is checked entry by entry. The ASSERT_NE also makes sure every global
    // that assembly should have set is non-null.
    ASSERT_EQ(list.count, 6);
    SceneObject* const expected[6] = {markerRenderer, reflectedFigure, waterSurface, terrain, &sky, flame};
    list.gotoFirst();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(list.current(), expected[i]) << "entry " << i;
        ASSERT_NE(expected[i], nullptr) << "entry " << i;
        list.advance();
    }
    // The mirrored group holds the same marker renderer as entry 0, so the figure is drawn a
    // second time through the mirror's -1 y scale.
    ASSERT_EQ(reflectedFigure->children.count, 1);
    reflectedFigure->children.gotoFirst();
    EXPECT_EQ(reflectedFigure->children.current(), static_cast<SceneObject*>(markerRenderer));
    EXPECT_EQ(theViewer->afterDrawList, &drawHeadAndFeet);

    // Head and eye share one placement: 0.02 down and turned -90 degrees about x.
    for (MeshObject* mesh : {headModel, eyeModel}) {
        expectVector(mesh->transform.position, 0.0f, -0.02f, 0.0f, "head and eye position");
        expectVector(mesh->transform.axis, 1.0f, 0.0f, 0.0f, "head and eye axis");
        EXPECT_FLOAT_EQ(mesh->transform.angle, -90.0f);
    }
    EXPECT_EQ(headModel->vertexCount, 1597);
    EXPECT_EQ(eyeModel->vertexCount, 146);
    expectVector(markerRenderer->transform.position, 0.0f, -0.5f, 0.5f, "figure position");
    expectVector(reflectedFigure->transform.scale, 1.0f, -1.0f, 1.0f, "mirror scale");
    expectVector(reflectedFigure->transform.position, 0.0f, -1.0f, 0.0f, "mirror position");
    expectVector(waterSurface->transform.position, 0.0f, -0.5f, 0.0f, "water position");
    expectVector(waterSurface->transform.scale, 2.3f, 1.0f, 2.3f, "water scale");
    EXPECT_EQ(waterSurface->columns, 50);
    EXPECT_EQ(terrain->columns, 100);
    expectVector(terrain->transform.scale, 18.0f, 40.0f, 18.0f, "terrain scale");
    expectVector(terrain->transform.position, -0.5f, -0.85f, 0.0f, "terrain position");
    for (float e : terrain->material.emission)
        EXPECT_FLOAT_EQ(e, 0.3f);
    EXPECT_FALSE(terrain->useDisplayList);
    expectVector(sky.transform.scale, 20.0f, 20.0f, 20.0f, "sky scale");
    expectVector(sky.transform.position, 0.0f, 2.0f, 0.0f, "sky position");
    // Each v becomes (v - 0.5) * 2, so a table v of 0.75 ends up as 0.5 and 0.25 as -0.5.
    for (int i = 0; i < 211; ++i)
        EXPECT_FLOAT_EQ(sky.texCoords[i].v, (skyV[i] - 0.5f) * 2.0f) << i;
    expectVector(flame->transform.axis, 0.0f, 1.0f, 0.0f, "flame axis");
    EXPECT_FLOAT_EQ(flame->transform.angle, 3.142f);
    expectVector(flame->transform.position, 0.0f, -0.5f, 0.7f, "flame position");
    expectVector(flame->transform.scale, 0.4f, 0.4f, 0.4f, "flame scale");

    // Quitting deletes what the draw list owns and leaves the sky, which
    // lives in static storage, to the end of the process.
    delete theViewer;
    // The global is cleared so nothing uses the deleted viewer.
    theViewer = nullptr;
    // The sky object itself outlives the viewer, but its display list is gone and marked -1.
    EXPECT_EQ(sky.displayList, -1);
}

}  // namespace
