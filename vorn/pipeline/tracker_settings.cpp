/*
 * Defines the settings with their start values. resetTrackerSettings writes the same values back,
 * and setupPixelModels sets most of them again, so a changed default must be changed in each
 * place.
 */
#include "tracker_settings.h"

bool processingEnabled = true;
bool reinitialiseRequested = false;
bool emotionsEnabled = true;
bool drawBinary = false;
bool drawCross = false;
bool drawBoxes = true;
std::int32_t calibrationMode = 0;
// Unsigned; tracker.cpp widens it before comparing it with the signed track size.
std::uint32_t minRegionSize = 100;

float componentCount = 5.0f;
float matchThreshold = 3.0f;
float learningRateFloor = 0.001f;
float backgroundPortion = 0.8f;
float initialSigma = 2.0f;
float shadowThreshold = 0.7f;

void resetTrackerSettings()
{
    processingEnabled = true;
    reinitialiseRequested = false;
    emotionsEnabled = true;
    drawBinary = false;
    drawCross = false;
    drawBoxes = true;
    calibrationMode = 0;
    minRegionSize = 100;
    componentCount = 5.0f;
    matchThreshold = 3.0f;
    learningRateFloor = 0.001f;
    backgroundPortion = 0.8f;
    initialSigma = 2.0f;
    shadowThreshold = 0.7f;
}
