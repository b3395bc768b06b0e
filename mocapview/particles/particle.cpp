/*
 * Builds particles and steps them forward. update() uses a constant-acceleration step with the
 * force handed in, less gravity on y, divided by mass.
 */
#include "particle.h"

#include "clock.h"

// Sets each element separately, so a z of -9999 stays as the third element.
hyperVector vector3(float x, float y, float z)
{
    hyperVector v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

Particle::Particle(float m, const hyperVector& v, float life)
    : position(vector3(0, 0, 0)),
      velocity(v),
      acceleration(vector3(0, 0, 0)),
      mass(m),
      gravity(9.81f),
      lifetime(life),
      age(0.0f)
{
}

// The force arrives by value, so subtracting gravity leaves the caller's vector alone. Position
// moves with the velocity from before this step, and only then does the velocity take the new
// acceleration.
bool Particle::update(hyperVector force, float dt)
{
    // Drag once per call, whatever the step; exactly 1 when time stands still.
    velocity *= static_cast<float>(1.0 - 0.01 * timeScale);
    force[1] -= gravity;
    acceleration = force / mass;
    position += velocity * dt + acceleration * dt * dt * 0.5f;
    velocity += acceleration * dt;
    age += dt;
    return age > lifetime;
}
