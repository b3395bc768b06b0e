/*
 * Holds the tracker's state between frames and runs each frame. runFrame paints and sends the
 * calibration target, rebuilds the models on request, sizes the mask to the half-resolution grid
 * and refuses larger frames. It then segments (learning on every fifth processed frame), chooses a
 * candidate, updates the emotions, draws the candidate marks and sends one tracking datagram. The
 * track globals also serve as scratch while the marks are drawn: each candidate is copied into
 * them, then the chosen one is copied back.
 */
#include "tracker.h"

#include <cstdio>

#include "candidate_choice.h"
#include "emotion.h"
#include "fatal.h"
#include "operator_message.h"
#include "random.h"
#include "segmentation.h"
#include "tracker_settings.h"

// Starts at 1, so the first frame that learns is the fifth processed one.
std::int32_t frameCounter = 1;
std::int32_t randomSeed = initialRandomSeed;
float trackX = 0.0f;
float trackY = 0.0f;
float trackSpreadX = 0.0f;
float trackSpreadY = 0.0f;
std::int32_t trackSize = 0;
std::int32_t chosenSlot = 0;
std::int32_t halfWidth = 0;
std::int32_t halfHeight = 0;

namespace {

TrackingBroadcaster* broadcaster = nullptr;

TrackingBroadcaster& connectedBroadcaster()
{
    // Reached when a datagram is sent before connectBroadcaster has been called.
    if (broadcaster == nullptr)
        fatalError("runFrame: no broadcast channel is connected");
    return *broadcaster;
}

// The logical height the pipeline works with.
int rowHeight(const ZNTrgbImage& frame)
{
    // A zero rowStep gives height 0 instead of dividing by zero; a 700-row frame with rowStep 2
    // gives 350.
    return frame.rowStep != 0 ? frame.height / frame.rowStep : 0;
}

void copyIntoTrackState(const TrackCandidate& c)
{
    trackX = c.x;
    trackY = c.y;
    trackSpreadX = c.spreadX;
    trackSpreadY = c.spreadY;
    trackSize = static_cast<std::int32_t>(c.size);
}

bool trackIsLarge()
{
    // Widening both to 64 bits compares the signed size with the unsigned setting without wrapping
    // a negative size. The test is strict: size 100 against 100 is not large.
    return static_cast<std::int64_t>(trackSize) > static_cast<std::int64_t>(minRegionSize);
}

}  // namespace

void connectBroadcaster(TrackingBroadcaster* b)
{
    broadcaster = b;
}

void rebuildAllPixelModels()
{
    PixelModelParameters p;
    p.componentCount = componentCount;
    p.matchThreshold = matchThreshold;
    p.learningRateFloor = learningRateFloor;
    p.backgroundPortion = backgroundPortion;
    p.initialSigma = initialSigma;
    p.shadowThreshold = shadowThreshold;
    rebuildPixelModels(p);
}

void setupPixelModels()
{
    componentCount = 5.0f;
    matchThreshold = 3.0f;
    learningRateFloor = 0.001f;
    backgroundPortion = 0.8f;
    initialSigma = 2.0f;
    minRegionSize = 100;
    shadowThreshold = 0.7f;
    drawBoxes = true;
    drawCross = false;
    drawBinary = false;
    emotionsEnabled = true;
    rebuildAllPixelModels();
    // Cleared after the rebuild so that the first runFrame does not rebuild a second time.
    reinitialiseRequested = false;
}

void sendTracking(const ZNTrgbImage& frame, int x, int y, int emotion, float intensity, int mode)
{
    connectedBroadcaster().sendTracking(frame.width, rowHeight(frame), x, y, emotion, intensity,
                                        mode);
}

void sendCalibrationTarget(ZNTrgbImage& frame)
{
    const int w = frame.width;
    const int h = rowHeight(frame);
    const CalibrationTarget target = calibrationTarget(calibrationMode, w, h);
    if (!target.valid)
        return;
    // The two lines cross at the target.
    frame.drawLine(0, target.y, w, target.y, 255, 0, 0);
    frame.drawLine(target.x, 0, target.x, h, 255, 0, 0);
    // Computes the target again and sends it as its own tracking datagram, ahead of this frame's
    // tracking datagram.
    connectedBroadcaster().sendCalibrationTarget(calibrationMode, w, h);
}

void runFrame(ZNTrgbImage& frame)
{
    // Comes before the processingEnabled check, so the target still goes out while processing is
    // off.
    if (calibrationMode != 0)
        sendCalibrationTarget(frame);
    if (!processingEnabled)
        return;
    if (reinitialiseRequested) {
        rebuildAllPixelModels();
        reinitialiseRequested = false;
    }

    halfWidth = frame.width / 2;
    halfHeight = rowHeight(frame) / 2;
    foregroundMask.setGeometry(0, 0, halfWidth, halfHeight);
    // A 1280 x 720 frame gives 640 > 400 and the message "got 1280x720, max 800x700". Processing
    // then stays off until something sets processingEnabled again.
    if (halfWidth > maxGridWidth || halfHeight > maxGridHeight) {
        processingEnabled = false;
        char text[128];
        std::snprintf(text, sizeof text, "Size incompatibility, got %ix%i, max %ix%i",
                      halfWidth * 2, halfHeight * 2, maxGridWidth * 2, maxGridHeight * 2);
        showOperatorMessage(text);
        return;
    }

    // frameCounter grows only for frames that get this far, so learning falls on the 5th, 10th,
    // ... processed frame.
    segmentAndFindCandidates(frame, frameCounter % 5 == 0, drawBinary);

    // trackX, trackY and chosenSlot still hold the candidate chosen on the previous frame, copied
    // there at the end of that run.
    chosenSlot = chooseCandidate(trackCandidates, trackX, trackY, minRegionSize, chosenSlot,
                                 randomSeed);

    if (emotionsEnabled) {
        drawEmotionGauges(frame);
        const TrackCandidate& chosen = trackCandidates[chosenSlot];
        const EmotionInputs inputs{trackX,
                                   trackY,
                                   trackSize,
                                   chosen.x,
                                   chosen.y,
                                   chosen.size,
                                   trackCandidates[0].size,
                                   trackCandidates[1].size,
                                   minRegionSize};
        updateEmotionLevels(inputs, randomSeed);
    }

    for (int i = 0; i < candidateCount; ++i) {
        copyIntoTrackState(trackCandidates[i]);
        if (trackIsLarge())
            drawCandidateMarks(frame, trackCandidates[i], 255 - 50 * i, i == chosenSlot, drawCross,
                               drawBoxes);
    }
    // Puts the chosen candidate back after the loop left the last slot in the track state.
    copyIntoTrackState(trackCandidates[chosenSlot]);

    // The centre is truncated to whole frame pixels.
    sendTracking(frame, static_cast<int>(trackX), static_cast<int>(trackY), emotionIndex,
                 emotionIntensity, calibrationMode);
    ++frameCounter;
}

void resetTrackerState()
{
    // Leaves the pixel models and the candidate table untouched.
    frameCounter = 1;
    randomSeed = initialRandomSeed;
    trackX = trackY = 0.0f;
    trackSpreadX = trackSpreadY = 0.0f;
    trackSize = 0;
    chosenSlot = 0;
    halfWidth = halfHeight = 0;
    resetEmotionModel();
    resetTrackerSettings();
}
