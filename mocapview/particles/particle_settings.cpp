/*
 * Parses the twelve-token particle configuration. The header word is checked first, then a
 * SettingsReader reads each field in file order, checks it and stores it in `out`. Every failure
 * goes through fatalClassError and ends the program. Messages after the header name the source, or
 * a generic prefix when the source is null.
 */
#include "particle_settings.h"

#include "fatal.h"
#include "text_tokens.h"

namespace {
const char* const tag = "OXA Particle Engine";
const char* const headerWord = "OXA_Particle_Engine_Config";
constexpr std::size_t headerLimit = 99;
// 103 characters plus the terminator fill the engine's 104-byte texture name buffer exactly.
constexpr std::size_t nameLimit = 103;
constexpr std::size_t numberLimit = 64;  // longer words are not numbers

class SettingsReader {
public:
    SettingsReader(std::istream& in, const char* source)
        : in(in), prefix(std::string(source ? source : "particle configuration") + ":")
    {
    }

    // Never returns, so the callers below need no value after a failed read.
    [[noreturn]] void fail(const std::string& problem) { fatalClassError(tag, prefix.c_str(), problem.c_str()); }

    // The next word, which must be there.
    std::string word(const char* field, std::size_t limit)
    {
        std::string w;
        // The end case returns only through fail(); a word over the limit drops to the length
        // message below.
        switch (readToken(in, w, limit)) {
        case TokenRead::ok:
            return w;
        case TokenRead::end:
            fail(std::string("the file ends before the ") + field);
        case TokenRead::tooLong:
            break;
        }
        fail(std::string(field) + " longer than " + std::to_string(limit) + " characters");
    }

    int integer(const char* field)
    {
        int value = 0;
        // A number word is capped at 64 characters before parsing, so an endless word fails as too
        // long rather than being parsed.
        if (!parseDecimalInt(word(field, numberLimit), value))
            fail(std::string(field) + " is not a decimal integer");
        return value;
    }

    float real(const char* field)
    {
        float value = 0.0f;
        if (!parseDecimalFloat(word(field, numberLimit), value))
            fail(std::string(field) + " is not a decimal number");
        return value;
    }

private:
    std::istream& in;
    std::string prefix;
};
}  // namespace

void readParticleSettings(std::istream& in, const char* source, ParticleSettings& out)
{
    // The header is checked before the reader exists, so its error line carries no source name.
    std::string header;
    // A word longer than the header limit cannot be the header.
    if (readToken(in, header, headerLimit) != TokenRead::ok || header != headerWord)
        fatalClassError(tag, "incorect fiel format");

    SettingsReader read(in, source);
    out.count = read.integer("particle count");
    // Both bounds match the engine constructor's own checks.
    if (out.count < 0)
        read.fail("particle count is negative");
    if (out.count > maxParticleCount)
        read.fail("particle count is above " + std::to_string(maxParticleCount));
    out.textureName = read.word("sprite texture name", nameLimit);
    out.fadeMode = read.integer("fade mode");
    out.massMin = read.real("minimum mass");
    out.massMax = read.real("maximum mass");
    // A draw never lands on either bound, so only a negative bound or two
    // zero bounds allow a mass of 0 or below.
    if (out.massMin < 0.0f || out.massMax < 0.0f || (out.massMin == 0.0f && out.massMax == 0.0f))
        read.fail("mass range allows a mass of 0 or below");
    out.lifeMax = read.real("longest lifetime");
    if (!(out.lifeMax > 0.0f))
        read.fail("longest lifetime must be above 0");
    out.speed = read.real("launch speed");
    // randomEmission() divides by the speed; a negative speed is accepted.
    if (out.speed == 0.0f)
        read.fail("launch speed must not be 0");
    out.exponent = read.real("vertical exponent");
    out.riseScale = read.real("vertical scale");
    // Read and checked but not stored anywhere.
    const int flag = read.integer("switch");
    if (flag != 0 && flag != 1)
        read.fail("switch is not 0 or 1");
    // The last token read; anything after it in the stream stays unread.
    out.spriteSize = read.real("sprite size");
}
