// The shipped polygon models and the facts their textures are painted from.
#pragma once

#include "geometry.h"

// Counts each model must have: the viewer and scene set-up build meshes of
// exactly these sizes.
struct ModelCounts {
    int vertices, texCoords, triangles;
};

// The intro: nine spheres joined along a cube's edges and diagonals, standing
// on a corner on three legs (y up, about 1.07 tall, centred on the origin).
Mesh buildIntroModel();

// Head and neck (z up, face towards -y), ears as separate closed pieces.
// Texture coordinates per corner: u = 0.5 + azimuth / 2 pi (face at 0.5),
// v = height between headBottom and headTop.
Mesh buildHeadModel();
constexpr double headTop = 0.70;
constexpr double headBottom = -0.70;
constexpr double headAxisY = 0.16;  // the vertical axis the azimuth is taken about
// Eye centres in head coordinates: (+-eyeX, eyeY, eyeZ).
constexpr double eyeX = 0.16, eyeY = -0.18, eyeZ = 0.097;

// The marker-driven head leans the model forward by the tilt of the head
// markers plus a fixed 20 degrees, and head markers lean forward by about 28
// degrees (the front ones, on the temples, sit lower than the back ones), so
// the head and the eyes are stored looking up by as much: on the figure they
// then look ahead. The head turns about its eyes' centre line, so the eyes
// stay in their sockets.
constexpr double headLiftDegrees = 48.0;
// Turns the points about the line through (0, y, z) along x, lifting -y
// towards +z by headLiftDegrees.
void liftFace(Mesh& mesh, double y, double z);

// Eyeball of radius eyeRadius (z up, pupil towards -y); texture coordinates
// map the angle from the pupil to the distance from the image centre.
Mesh buildEyeModel();
constexpr double eyeRadius = 0.4;
// Distance from the texture centre (0..0.5) for an angle from the pupil.
double eyeTextureRadius(double angleFromPupil);

// Sky dome seen from inside: texture u around, v from the lowest ring
// (v = 0.5) to the zenith (v = 1); scene set-up stretches v to 0..1.
struct SkyDome {
    Mesh mesh;
    std::vector<UV> texCoords;                 // 211 shared coordinates
    std::vector<std::array<int, 3>> triangleUV;  // per triangle
};
SkyDome buildSkyModel();
constexpr double skyLowestElevation = -20.0;  // degrees
