// The station's shared settings: plain globals written by the control panel
// and the configuration between frames, read by the tracker. All of them run
// on the one thread that processes frames, so nothing is locked.
#pragma once

#include <cstdint>

extern bool processingEnabled;       // false: only the calibration target is sent
extern bool reinitialiseRequested;   // true: rebuild every pixel model, then clear
extern bool emotionsEnabled;         // evaluate and draw the emotion model
extern bool drawBinary;              // paint the classification map and the mask
extern bool drawCross;               // a cross on each candidate
extern bool drawBoxes;               // a box around each candidate
extern std::int32_t calibrationMode; // 1, 2, 3: calibration step in progress
extern std::uint32_t minRegionSize;  // candidates this small are neither drawn nor picked at random

// Parameters every pixel model is built with.
extern float componentCount;  // truncated to an integer when used
extern float matchThreshold;
extern float learningRateFloor;
extern float backgroundPortion;
extern float initialSigma;
extern float shadowThreshold;

// Puts every setting above back to its value after start-up.
void resetTrackerSettings();
