// One particle of the flame: launched at the engine's origin, it flies under
// a constant downward force and a velocity drag until its life ends.
#pragma once

#include "hypervector.h"

class Particle {
public:
    hyperVector position;      // relative to the engine's origin
    hyperVector velocity;      // units per second
    hyperVector acceleration;  // the last one computed
    float mass;                // divides the force
    float gravity;             // subtracted from the force's y
    float lifetime;            // seconds of life
    float age;                 // seconds since launch

    Particle(float mass, const hyperVector& velocity, float lifetime);

    // Advances the particle by dt seconds under the force; true when its
    // life has ended.
    bool update(hyperVector force, float dt);
};

// A 3-vector from three numbers. The (x, y, z) constructor of hyperVector
// takes a z of -9999 for "no third element", which a computed z may be.
hyperVector vector3(float x, float y, float z);
