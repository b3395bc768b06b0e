// A motion-capture take read whole from a ".flu" trajectory file: the x, y, z
// of every marker in every frame, with queries by index and the two
// whole-take adjustments the scene needs (re-centring and unit scaling).
#pragma once

#include <vector>

#include "hypervector.h"

class OXAfluLoader {
public:
    int numFrames = 0;
    int numMarkers = 0;
    int extraCount = 0;  // third header count; nothing reads it
    // One vector of 3 * numMarkers floats per frame: marker m at 3m, 3m+1, 3m+2.
    std::vector<hyperVector> frames;

    // Loads the whole file and reports progress on standard output. A file
    // that cannot be opened or whose header is unusable is fatal; numbers
    // missing or unreadable after the header load as 0.
    explicit OXAfluLoader(const char* fileName);
    OXAfluLoader(const OXAfluLoader&) = delete;
    OXAfluLoader& operator=(const OXAfluLoader&) = delete;

    // x, y, z of one marker in one frame (0-based); bad indices are fatal.
    hyperVector markerPosition(int frame, int marker) const;
    // Moves the whole take so that the mean position of the marker becomes
    // the origin. A bad marker index is fatal.
    bool subtractDatum(int marker);
    // Scales the take so that its largest single-frame extent, measured on a
    // box that always holds the origin, becomes 1. An all-zero take is left as it is.
    void normalise();
};
