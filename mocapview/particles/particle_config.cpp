/*
 * Replaces an engine's configuration from a stream. load() releases the old particles and sprite,
 * reads and checks every setting, copies them into the engine, then launches a new population,
 * builds the sprite and restarts the clock. Because of that restart, the first step after loading
 * does not include the time spent loading.
 */
#include <cstring>
#include <fstream>

#include "particle_engine.h"
#include "particle_settings.h"

namespace {
void load(std::istream& in, const char* source, ParticleEngine& engine)
{
    engine.discard();
    ParticleSettings settings;
    readParticleSettings(in, source, settings);
    engine.count = settings.count;
    // Copies the terminating null too; the reader caps the name at 103 characters, so it fits the
    // engine's 104-byte buffer.
    std::memcpy(engine.textureName, settings.textureName.c_str(), settings.textureName.size() + 1);
    engine.fadeMode = settings.fadeMode;
    engine.massMin = settings.massMin;
    engine.massMax = settings.massMax;
    engine.lifeMax = settings.lifeMax;
    engine.speed = settings.speed;
    engine.exponent = settings.exponent;
    engine.riseScale = settings.riseScale;
    engine.spriteSize = settings.spriteSize;
    engine.launchAll();
    engine.createSprite();
    engine.clock.restart();
}
}  // namespace

std::istream& operator>>(std::istream& in, ParticleEngine& engine)
{
    // No file name is known here, so error lines carry the generic "particle configuration:"
    // prefix.
    load(in, nullptr, engine);
    return in;
}

bool readParticleConfigFile(const char* fileName, ParticleEngine& engine)
{
    std::ifstream in(fileName, std::ios::in | std::ios::binary);
    // Returns before load(), so an engine whose file cannot be opened keeps its particles and
    // sprite.
    if (!in.is_open())
        return false;
    load(in, fileName, engine);
    return true;
}
