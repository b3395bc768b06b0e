#include "marker_head.h"

#include <GL/gl.h>

#include <cmath>

#include "flu_renderer.h"
#include "global_keys.h"
#include "scene_assembly.h"
#include "viewer.h"
#include "water_surface.h"

hyperVector previousFootA(0.0f, 0.0f, 0.0f);
hyperVector previousFootB(0.0f, 0.0f, 0.0f);
float footSpeedA = 0.0f;
float footSpeedB = 0.0f;
float spinAngle = 0.0f;

namespace {
const float degreesPerRadian = 180.0f / 3.142f;

// Rounding can put the dot product of two unit vectors just past +-1.
float clampedAcos(float cosine)
{
    if (cosine > 1.0f)
        cosine = 1.0f;
    if (cosine < -1.0f)
        cosine = -1.0f;
    return std::acos(cosine);
}

// The rotation that takes the reference direction onto v about d = v x
// reference. When v is parallel to the reference, d has no length: at 0
// degrees nothing needs turning, and at 180 degrees any axis across the
// reference will do, so the step's own axis (`across`, the limit of d) is
// taken. A v without length (the markers give no direction in this plane)
// turns nothing.
HeadTurn turnFor(float vLength, float dLength, const hyperVector& d, float degrees, const float across[3])
{
    HeadTurn turn;
    turn.degrees = degrees;
    if (!(vLength > 0.0f))
        return turn;
    if (dLength > 0.0f) {
        turn.apply = true;
        for (int i = 0; i < 3; ++i)
            turn.axis[i] = d[static_cast<unsigned>(i)];
    } else if (std::fabs(degrees) > 90.0f) {
        turn.apply = true;
        for (int i = 0; i < 3; ++i)
            turn.axis[i] = across[i];
    }
    return turn;
}

bool finite(const hyperVector& v)
{
    for (int i = 0; i < v.size; ++i)
        if (!std::isfinite(v.data[i]))
            return false;
    return true;
}

bool finite(const HeadTurn& t)
{
    return std::isfinite(t.degrees) && std::isfinite(t.axis[0]) && std::isfinite(t.axis[1]) &&
           std::isfinite(t.axis[2]);
}
}  // namespace

void rotateAboutY(hyperVector& v, float a)
{
    const float x = v[0], z = v[2];
    v[0] = x * std::cos(a) - z * std::sin(a);
    v[2] = z * std::cos(a) + x * std::sin(a);
}

HeadPose computeHeadPose(const hyperVector& m10, const hyperVector& m11, const hyperVector& m12,
                         const hyperVector& m13, const hyperVector& offset)
{
    HeadPose pose;
    const hyperVector centre = (m10 + m11 + m12 + m13) / 4.0f + offset;
    const hyperVector front = ((m11 - m10) + (m12 - m13)) / 2.0f;
    const hyperVector side = m12 - m11;
    if (!finite(centre) || !finite(front) || !finite(side))
        return pose;
    for (int i = 0; i < 3; ++i)
        pose.centre[i] = centre[static_cast<unsigned>(i)];

    // Yaw: the horizontal front direction, turned from +z about the vertical.
    const hyperVector zAxis(0.0f, 0.0f, 1.0f);
    hyperVector f = front;
    f[1] = 0.0f;
    const float fLength = f.normalise();
    hyperVector d = f.crossProduct(zAxis);
    const float dLength = d.normalise();
    float yaw = -clampedAcos(f.dotProduct(zAxis));
    float yawDegrees = yaw * degreesPerRadian;
    if (d[1] < 0.0f) {
        d = d * -1.0f;
        yawDegrees = -yawDegrees;
        yaw = -yaw;
    }
    const float vertical[3] = {0.0f, 1.0f, 0.0f};
    pose.yaw = turnFor(fLength, dLength, d, yawDegrees, vertical);
    // Without a horizontal direction the head is not turned, and the pitch
    // and roll are measured in the unturned frame.
    if (!pose.yaw.apply)
        yaw = 0.0f;
    pose.yawRadians = yaw;

    // Pitch: the front direction in the head's turned frame, from +y about x.
    const hyperVector yAxis(0.0f, 1.0f, 0.0f);
    f = front;
    rotateAboutY(f, yaw);
    f[0] = 0.0f;
    const float pLength = f.normalise();
    d = f.crossProduct(yAxis);
    const float pdLength = d.normalise();
    const float sideways[3] = {1.0f, 0.0f, 0.0f};
    pose.pitch = turnFor(pLength, pdLength, d, -clampedAcos(f.dotProduct(yAxis)) * degreesPerRadian, sideways);

    // Roll: the left-to-right direction in the turned frame, from -x about z.
    const hyperVector minusX(-1.0f, 0.0f, 0.0f);
    hyperVector s = side;
    rotateAboutY(s, yaw);
    s[2] = 0.0f;
    const float sLength = s.normalise();
    d = s.crossProduct(minusX);
    const float sdLength = d.normalise();
    const float forward[3] = {0.0f, 0.0f, 1.0f};
    pose.roll = turnFor(sLength, sdLength, d, -clampedAcos(s.dotProduct(minusX)) * degreesPerRadian, forward);

    pose.valid = std::isfinite(pose.yawRadians) && finite(pose.yaw) && finite(pose.pitch) && finite(pose.roll);
    return pose;
}

bool footStep(hyperVector& previous, float& speed, const hyperVector& p)
{
    speed = (previous - p).length();
    previous = p;
    return p[1] < 0.01f && speed > 0.002f;
}

void spinStep(float& cameraYaw)
{
    if (!spinRequested)
        return;
    cameraYaw += 5.0f;
    if (cameraYaw > 360.0f)
        cameraYaw -= 360.0f;
    spinAngle += 5.0f;
    if (spinAngle > 360.0f) {
        spinAngle = 0.0f;
        spinRequested = false;
    }
}

namespace {
void rotate(const HeadTurn& turn)
{
    if (turn.apply)
        glRotatef(turn.degrees, turn.axis[0], turn.axis[1], turn.axis[2]);
}

hyperVector footPosition(int first, int second)
{
    return (markerRenderer->currentMarkerPosition(first) + markerRenderer->currentMarkerPosition(second)) / 2.0f;
}
}  // namespace

void drawHeadAndFeet()
{
    glPushMatrix();
    const HeadPose pose = computeHeadPose(
        markerRenderer->currentMarkerPosition(headMarkers[0]), markerRenderer->currentMarkerPosition(headMarkers[1]),
        markerRenderer->currentMarkerPosition(headMarkers[2]), markerRenderer->currentMarkerPosition(headMarkers[3]),
        markerRenderer->transform.position);
    if (pose.valid) {
        glTranslatef(pose.centre[0], pose.centre[1], pose.centre[2]);
        rotate(pose.yaw);
        rotate(pose.pitch);
        rotate(pose.roll);
        glRotatef(-70.0f, 1.0f, 0.0f, 0.0f);
        glScalef(0.15f, 0.15f, 0.15f);
        headModel->draw();
        // The offsets are in the head's scaled frame, so each eye is scaled twice.
        for (const double x : {0.16, -0.16}) {
            glPushMatrix();
            glTranslated(x, 0.08, 0.18);
            glScalef(0.15f, 0.15f, 0.15f);
            eyeModel->draw();
            glPopMatrix();
        }
    }
    glPopMatrix();

    // Feet in the take's own coordinates: the figure's placement is not added.
    const hyperVector footA = footPosition(footAMarkers[0], footAMarkers[1]);
    if (footStep(previousFootA, footSpeedA, footA))
        waterSurface->disturb(footA[0] - 1.0f, footA[2] - 0.5f, 200.0f);
    const hyperVector footB = footPosition(footBMarkers[0], footBMarkers[1]);
    if (footStep(previousFootB, footSpeedB, footB))
        waterSurface->disturb(footB[0] - 1.0f, footB[2] - 0.5f, 200.0f);

    if (theViewer != nullptr)
        spinStep(theViewer->cameraYaw);
}
