/*
 * Builds the scene's objects in a fixed order and appends most of them to the viewer's draw list.
 * Globals keep pointers to them for the head-and-feet routine. The figure renderer is shared: the
 * mirrored group holds the same object as its only child, so it is drawn twice per frame. The sky
 * is a static object filled from its table here. The head-and-feet routine is installed last as
 * the viewer's after-draw hook.
 */
#include "scene_assembly.h"

#include <cstdlib>

#include "camera_angles.h"
#include "flu_renderer.h"
#include "height_map_terrain.h"
#include "marker_head.h"
#include "model_table.h"
#include "particle_engine.h"
#include "scene_group.h"
#include "viewer.h"
#include "water_surface.h"

MeshObject* headModel = nullptr;
MeshObject* eyeModel = nullptr;
OXAfluRenderer* markerRenderer = nullptr;
SceneGroup* reflectedFigure = nullptr;
WaterSurface* waterSurface = nullptr;
HeightMapTerrain* terrain = nullptr;
MeshObject sky(201, 211, 380);
ParticleEngine* flame = nullptr;

namespace {
void setVector(hyperVector& v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

// The head and the eyes face +z once turned upright.
MeshObject* markerHeadMesh(const ModelTable& table)
{
    MeshObject* mesh = new MeshObject(table.vertexCount, table.texCoordCount, table.triangleCount);
    mesh->setData(table);
    // Stands the mesh upright by -90 degrees about x and lowers it slightly. drawHeadAndFeet adds
    // its own turns on top.
    setVector(mesh->transform.position, 0.0f, -0.02f, 0.0f);
    setVector(mesh->transform.axis, 1.0f, 0.0f, 0.0f);
    mesh->transform.angle = -90.0f;
    return mesh;
}

CameraAngles viewerCameraAngles()
{
    CameraAngles angles;
    if (theViewer != nullptr) {
        // Read on every call, so the flame follows the current orbit; without a viewer,
        // CameraAngles keeps its defaults.
        angles.yaw = theViewer->cameraYaw;
        angles.pitch = theViewer->cameraPitch;
    }
    return angles;
}
}  // namespace

void assembleScene()
{
    // theViewer must already exist; it is dereferenced without a check.
    List<SceneObject*>& drawList = theViewer->drawList;

    headModel = markerHeadMesh(faceModelTable);
    eyeModel = markerHeadMesh(eyeModelTable);

    markerRenderer = new OXAfluRenderer("Tov_04.flu", "Tov_lines_no_head.cfg");
    markerRenderer->subtractDatum(36);
    markerRenderer->normalise();
    setVector(markerRenderer->transform.position, 0.0f, -0.5f, 0.5f);
    drawList.append(markerRenderer);

    // The same figure again, mirrored in the plane y = -0.5.
    reflectedFigure = new SceneGroup;
    // The same pointer as in the draw list. The group does not own it, so at quit it is deleted
    // once, as a draw-list entry.
    reflectedFigure->children.append(markerRenderer);
    // Scaling y by -1 and then moving down by 1 sends height y to -1 - y, a mirror about y = -0.5;
    // for example, y = 0 lands at -1.
    setVector(reflectedFigure->transform.scale, 1.0f, -1.0f, 1.0f);
    setVector(reflectedFigure->transform.position, 0.0f, -1.0f, 0.0f);
    drawList.append(reflectedFigure);

    waterSurface = new WaterSurface(50, 50, "reflection.bmp");
    setVector(waterSurface->transform.position, 0.0f, -0.5f, 0.0f);
    setVector(waterSurface->transform.scale, 2.3f, 1.0f, 2.3f);
    drawList.append(waterSurface);

    terrain = new HeightMapTerrain(100, 100, "4b.pgm", "4b.bmp");
    for (float& e : terrain->material.emission)
        e = 0.3f;
    setVector(terrain->transform.scale, 18.0f, 40.0f, 18.0f);
    setVector(terrain->transform.position, -0.5f, -0.85f, 0.0f);
    terrain->useDisplayList = false;
    drawList.append(terrain);

    // The dome's texture covers only its upper half: stretch v from 0.5 .. 1
    // over the whole picture.
    for (int i = 0; i < skyModelTable.texCoordCount; ++i) {
        // The table is changed in place, so this must run only once. For example, v = 0.75 becomes
        // 0.5, and v = 0.5 becomes 0.
        float& v = skyModelTable.texCoords[2 * i + 1];
        v = (v - 0.5f) * 2.0f;
    }
    sky.setData(skyModelTable);
    sky.transform.scale *= 20.0f;
    setVector(sky.transform.position, 0.0f, 2.0f, 0.0f);
    drawList.append(&sky);
    // The sky lives in static storage: the viewer must not delete it at quit.
    theViewer->keepOnQuit(&sky);

    flame = new ParticleEngine(1, 1.0f);
    // The flame reads the camera through viewerCameraAngles.
    setCameraAnglesSource(viewerCameraAngles);
    if (!readParticleConfigFile("flame2.ope", *flame))
        std::exit(1);
    setVector(flame->transform.axis, 0.0f, 1.0f, 0.0f);
    flame->transform.angle = 3.142f;
    setVector(flame->transform.position, 0.0f, -0.5f, 0.7f);
    flame->transform.scale *= 0.4f;
    drawList.append(flame);

    // Installed only after markerRenderer, headModel, eyeModel and waterSurface exist, because the
    // routine dereferences all four.
    theViewer->afterDrawList = drawHeadAndFeet;
}
