// The flame: a fixed population of particles launched from the engine's
// origin and re-launched when their life ends, each drawn as a small
// camera-facing textured square, blended additively and fading with age.
// It updates and draws its particles in the same call, once per frame, with
// the frame time of its own clock.
#pragma once

#include <cstdint>
#include <istream>

#include "clock.h"
#include "particle.h"
#include "particle_quad.h"
#include "scene_object.h"
#include "transform.h"

// The one seed of every random draw in mocapview; starts at initialRandomSeed.
extern std::int32_t randomSeed;

class ParticleEngine : public SceneObject {
public:
    static const int textureNameSize = 104;

    Particle** particles;  // owned, `count` owned particles
    int count;
    char textureName[textureNameSize];  // sprite texture file
    Clock clock;                        // frame timer
    ParticleSprite* sprite;             // owned; the shape of every particle
    int fadeMode;     // 1: brightness falls with the remaining life; other: material untouched
    float massMin;
    float massMax;
    float lifeMax;    // lifetimes lie between lifeMax / 2 and lifeMax
    float speed;      // launch speed scale
    float exponent;   // shapes the vertical launch component
    float riseScale;  // scales the vertical launch component of re-launches
    float spriteSize; // height of the particle square
    Transform transform;

    // Launches `count` particles and loads the sprite "EXPLO_V_.bmp" (needs
    // a current GL context).
    ParticleEngine(int count, float lifeMax);
    ~ParticleEngine() override;
    ParticleEngine(const ParticleEngine&) = delete;
    ParticleEngine& operator=(const ParticleEngine&) = delete;

    // Advances every particle by the frame time and draws it.
    void draw() override;
    // Launch velocity of a re-launched particle: with exponent and riseScale
    // 1, evenly spread over the upper half of a sphere of radius `speed`.
    hyperVector randomEmission();

    // Loading a configuration: releases the particles and the sprite, ...
    void discard();
    // ... then launches `count` particles and builds the sprite again.
    void launchAll();
    void createSprite();
};

// Reads a particle configuration (".ope") into the engine, replacing its
// whole population and sprite. Bad content ends the program with one line.
std::istream& operator>>(std::istream& in, ParticleEngine& engine);

// The same from a named file, whose name the error lines then carry. False,
// with nothing read or printed, when the file cannot be opened.
bool readParticleConfigFile(const char* fileName, ParticleEngine& engine);
