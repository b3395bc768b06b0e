// The vision station's per-frame head tracker: segmentation, candidate
// choice, emotions, overlay and one datagram per processed frame. Everything
// runs on the one thread that processes frames.
#pragma once

#include <cstdint>

#include "rgb_image.h"
#include "tracking_broadcaster.h"

// Tracker state kept between frames.
extern std::int32_t frameCounter;  // frames processed; learning on multiples of 5
extern std::int32_t randomSeed;    // the one seed of the tracker and the emotion model
extern float trackX, trackY;       // centre of the tracked candidate (frame pixels)
extern float trackSpreadX, trackSpreadY;
extern std::int32_t trackSize;     // its pixel count, truncated
extern std::int32_t chosenSlot;
extern std::int32_t halfWidth, halfHeight;  // processing grid of the last frame

// The channel the datagrams go out on; the program connects one before the
// first frame.
void connectBroadcaster(TrackingBroadcaster* broadcaster);

// Start-up configuration: the settings' start values and fresh pixel models.
void setupPixelModels();

// Gives every pixel model a fresh state with the current parameters.
void rebuildAllPixelModels();

// Processes one frame in place: analyses it, paints the overlay into its
// pixels and sends the datagrams.
void runFrame(ZNTrgbImage& frame);

// Sends one tracking datagram for the frame pixel (x, y).
void sendTracking(const ZNTrgbImage& frame, int x, int y, int emotion, float intensity, int mode);

// For calibration steps 1, 2 and 3: paints the target's two red lines and
// sends its fixed position; for any other mode does nothing.
void sendCalibrationTarget(ZNTrgbImage& frame);

// Puts the tracker state, the emotion model and the settings back to their
// start values (the pixel models and candidate table are left alone).
void resetTrackerState();
