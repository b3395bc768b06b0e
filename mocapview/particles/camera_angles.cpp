/*
 * Keeps one function pointer, set by setCameraAnglesSource and called on each query; when it is
 * null the query returns zero yaw and pitch.
 */
#include "camera_angles.h"

namespace {
CameraAnglesSource angleSource = nullptr;
}

void setCameraAnglesSource(CameraAnglesSource source) { angleSource = source; }

CameraAngles currentCameraAngles() { return angleSource ? angleSource() : CameraAngles{}; }
