// The mouse-driven camera angles (degrees) that camera-facing particles turn
// by. They belong to the viewer; the scene hands the viewer's angles over
// with setCameraAnglesSource, so this library does not depend on the viewer.
#pragma once

struct CameraAngles {
    float yaw = 0.0f;
    float pitch = 0.0f;
};

using CameraAnglesSource = CameraAngles (*)();

// Null (the start-up state) gives yaw 0 and pitch 0.
void setCameraAnglesSource(CameraAnglesSource source);
CameraAngles currentCameraAngles();
