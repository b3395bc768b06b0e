// Plays a loaded take back in the scene: every draw advances the take by
// scaled wall-clock time at a fixed 59.88 frames per second, then draws a
// sphere on every shown marker and the poly-lines of a line configuration.
#pragma once

#include <vector>

#include "clock.h"
#include "flu_loader.h"
#include "hypervector.h"
#include "scene_object.h"
#include "sphere_mesh.h"
#include "transform.h"

class OXAfluRenderer : public OXAfluLoader, public SceneObject {
public:
    static constexpr int maxLines = 30;

    int currentFrame = 0;
    int numLines = 0;
    // Poly-line i: 1-based marker numbers (as floats) in drawing order.
    std::vector<hyperVector> lines;
    std::vector<unsigned char> markerShown;  // one per marker: non-zero draws a sphere
    bool linesLoaded = false;
    float sphereRadius = 0.01f;
    Clock clock;
    Transform transform;
    SphereMesh sphere;  // the marker sphere, built once for sphereRadius

    // lineFileName may be null: then every marker gets a sphere and no lines
    // are drawn. A missing or malformed line configuration is fatal.
    OXAfluRenderer(const char* takeFileName, const char* lineFileName);

    void draw() override;
    // Position of a marker (0-based) in the frame shown by the last draw.
    hyperVector currentMarkerPosition(int marker) const;

private:
    void readLines(const char* lineFileName);
    void advance();
};
