// The particle configuration file (".ope"): twelve white-space separated
// tokens, line structure meaningless, nothing read after the twelfth:
//   OXA_Particle_Engine_Config  count  sprite-texture  fade-mode
//   mass-min  mass-max  longest-life  speed  exponent  rise-scale
//   switch (0 or 1, ignored)  sprite-size
#pragma once

#include <istream>
#include <string>

// More particles than any flame needs; the population is allocated up front.
constexpr int maxParticleCount = 100000;

struct ParticleSettings {
    int count = 0;
    std::string textureName;  // at most 103 characters
    int fadeMode = 1;
    float massMin = 0.0f;
    float massMax = 100.0f;
    float lifeMax = 1.0f;
    float speed = 1.0f;
    float exponent = 1.0f;
    float riseScale = 1.0f;
    float spriteSize = 0.1f;
};

// Reads the twelve tokens. A wrong header word ends the program with
// "OXA Particle Engine, error - incorect fiel format"; any other missing,
// malformed or unusable value with a line naming `source` and the field.
// `source` is the file name, or null when it is not known.
void readParticleSettings(std::istream& in, const char* source, ParticleSettings& out);
