// The program's static vision storage, built during static initialisation.
#include "segmentation.h"

BinaryImage foregroundMask(maxGridWidth, maxGridHeight, 0, 0);
pixelModelGS pixelModels[pixelModelCount];  // each with the station's parameters
List<PixelRegion> regionList;
TrackCandidate trackCandidates[candidateCount] = {};
