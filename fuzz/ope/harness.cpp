// ".ope" particle configurations: the reading of the twelve settings as the
// engine's loader runs it, and the copy of the sprite name into the engine's
// fixed buffer. Launching the particles and building the sprite need a GL
// context (the sprite loads its texture) and are not fuzzed here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "fatal_unwind.h"
#include "input_file.h"
#include "particle_engine.h"
#include "particle_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = writeInput("t.ope", data, size);
    runReader([&] {
        std::ifstream in(path, std::ios::in | std::ios::binary);
        ParticleSettings settings;
        readParticleSettings(in, path.c_str(), settings);
        char textureName[ParticleEngine::textureNameSize];
        std::memcpy(textureName, settings.textureName.c_str(), settings.textureName.size() + 1);
    });
    return 0;
}
