// The head and the feet of the walking figure, driven by its markers once per
// scene frame, right after the draw list: the textured head with two eyes is
// placed on the four head markers and turned to follow them, a foot that
// moves at floor level stirs the water under it, and the camera spin asked
// for by the space key advances one step.
#pragma once

#include "hypervector.h"

// Marker indices (0-based) of the head and of the two feet.
const int headMarkers[4] = {10, 11, 12, 13};
const int footAMarkers[2] = {32, 33};
const int footBMarkers[2] = {34, 35};

// Foot positions of the previous frame and how far each foot moved since
// (take units per frame).
extern hyperVector previousFootA;
extern hyperVector previousFootB;
extern float footSpeedA;
extern float footSpeedB;
// Progress of the current camera spin, degrees.
extern float spinAngle;

// Turns the 3-vector v in place about the vertical axis by a radians.
void rotateAboutY(hyperVector& v, float a);

// One glRotatef of the head: skipped when `apply` is false.
struct HeadTurn {
    bool apply = false;
    float degrees = 0.0f;
    float axis[3] = {0.0f, 0.0f, 0.0f};
};

// Where the head goes and how it turns, from the four head markers and the
// figure's placement offset. Every number in it is finite: marker data that
// leave a direction undefined turn nothing (see the .cpp).
struct HeadPose {
    bool valid = false;  // false: the markers are not finite; draw no head
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float yawRadians = 0.0f;
    HeadTurn yaw, pitch, roll;
};

HeadPose computeHeadPose(const hyperVector& m10, const hyperVector& m11, const hyperVector& m12,
                         const hyperVector& m13, const hyperVector& offset);

// One frame of one foot at position p: records its speed and position, and
// answers whether it stirs the water (below 0.01 and faster than 0.002).
bool footStep(hyperVector& previous, float& speed, const hyperVector& p);

// One frame of the camera spin: while a spin is requested, turns the camera
// yaw by 5 degrees; the 73rd step ends the spin.
void spinStep(float& cameraYaw);

// The whole routine, once per scene frame on the camera's modelview matrix,
// which it leaves as it found it. Uses the scene's head and eye meshes,
// figure and water, and the viewer's camera yaw.
void drawHeadAndFeet();
