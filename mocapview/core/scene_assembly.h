// Builds every object of the scene once and hands the drawable ones to the
// viewer's draw list. Runs after the viewer exists (textures and display
// lists need its GL context) and before the GLUT loop starts.
#pragma once

#include "mesh_object.h"

class OXAfluRenderer;
class SceneGroup;
class WaterSurface;
class HeightMapTerrain;
class ParticleEngine;

// The scene's objects, each made once and kept until the program ends.
extern MeshObject* headModel;            // drawn by the marker-driven head only
extern MeshObject* eyeModel;             // drawn twice per frame by the head
extern OXAfluRenderer* markerRenderer;   // the figure; also the mirror's one child
extern SceneGroup* reflectedFigure;      // the figure mirrored in the plane y = -0.5
extern WaterSurface* waterSurface;       // stirred by the feet
extern HeightMapTerrain* terrain;
extern MeshObject sky;                   // built before main; its tables arrive in assembleScene
extern ParticleEngine* flame;            // the flame; reached otherwise only through the draw list

// Draw order: figure, mirrored figure, water, terrain, sky, flame. Ends the
// program with status 1 and no message of its own when "flame2.ope" cannot
// be opened; the other data files end it through their loaders.
void assembleScene();
