// The placement of one object on the modelview stack: a vertex is rotated
// about `axis` first, then scaled, then translated.
#pragma once

#include "hypervector.h"

class Transform {
public:
    hyperVector position{0.0f, 0.0f, 0.0f};
    hyperVector scale{1.0f, 1.0f, 1.0f};
    hyperVector axis{0.0f, 0.0f, 0.0f};
    float angle = 0.0f;  // degrees

    // Pushes the matrix, then translates, scales and rotates.
    void apply() const;
    // Pops the matrix pushed by apply.
    void restore() const;
};
