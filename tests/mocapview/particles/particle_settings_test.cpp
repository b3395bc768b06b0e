/*
 * Tests the reader of the particle configuration. A valid stream of twelve whitespace-separated
 * tokens fills a ParticleSettings, and any bad stream ends the process with status 1 and exactly
 * one line on standard error. The error paths run in a child process through runInChild, which
 * lets the test check the exit status and both streams. The helpers read and problem both use the
 * stream name "test.ope", so the expected messages carry that name.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "exit_capture.h"
#include "particle_settings.h"

namespace {

// Reads from an in-memory stream named "test.ope"; a bad text never returns here because the
// reader ends the process.
ParticleSettings read(const std::string& text)
{
    std::istringstream in(text);
    ParticleSettings s;
    readParticleSettings(in, "test.ope", s);
    return s;
}

// Compares the ten stored fields. The header word and the 0/1 switch token are read but not
// compared, because they leave no field to compare.
void expectSame(const ParticleSettings& a, const ParticleSettings& b)
{
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.textureName, b.textureName);
    EXPECT_EQ(a.fadeMode, b.fadeMode);
    EXPECT_EQ(a.massMin, b.massMin);
    EXPECT_EQ(a.massMax, b.massMax);
    EXPECT_EQ(a.lifeMax, b.lifeMax);
    EXPECT_EQ(a.speed, b.speed);
    EXPECT_EQ(a.exponent, b.exponent);
    EXPECT_EQ(a.riseScale, b.riseScale);
    EXPECT_EQ(a.spriteSize, b.spriteSize);
}

// The twelve tokens are the header word, count, texture name, fade mode, minimum and maximum mass,
// longest lifetime, speed, exponent, rise scale, switch and sprite size.
TEST(ParticleSettings, ReadsTheTwelveTokensInOrderWhateverTheLineBreaks)
{
    // Words after the twelfth token are not read, and "-0" as the minimum mass compares equal to
    // 0.0f.
    const ParticleSettings one =
        read("OXA_Particle_Engine_Config 250 flame.bmp 0 -0 7.5 1.25 0.5 2 3e-1 0 0.2 trailing words");
    EXPECT_EQ(one.count, 250);
    EXPECT_EQ(one.textureName, "flame.bmp");
    EXPECT_EQ(one.fadeMode, 0);
    EXPECT_EQ(one.massMin, 0.0f);
    EXPECT_EQ(one.massMax, 7.5f);
    EXPECT_EQ(one.lifeMax, 1.25f);
    EXPECT_EQ(one.speed, 0.5f);
    EXPECT_EQ(one.exponent, 2.0f);
    // The last two fields use float-tolerant comparison, because "3e-1" and "0.2" have no exact
    // binary value.
    EXPECT_FLOAT_EQ(one.riseScale, 0.3f);
    EXPECT_FLOAT_EQ(one.spriteSize, 0.2f);
    // The same tokens split by newlines, tabs, CRLF and blank lines must give the same settings as
    // the one-line form.
    expectSame(one, read("\n\tOXA_Particle_Engine_Config\n250\nflame.bmp 0\r\n-0\n\n7.5 1.25\t0.5 2\n3e-1\n0\n0.2"));
    // The switch is read and changes nothing.
    expectSame(one, read("OXA_Particle_Engine_Config 250 flame.bmp 0 -0 7.5 1.25 0.5 2 3e-1 1 0.2"));
}

// A 103-character name is the longest one accepted, since 104 fails below. A count of 0, a fade
// mode of 7 and a negative speed all pass, because only a zero speed is refused.
TEST(ParticleSettings, AcceptsTheLongestSpriteNameAndUnusualFadeModes)
{
    const std::string name(103, 'n');
    const ParticleSettings s = read("OXA_Particle_Engine_Config 0 " + name + " 7 1 1 1 -1 1 1 0 0.1");
    EXPECT_EQ(s.textureName, name);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.fadeMode, 7);
    EXPECT_EQ(s.speed, -1.0f);
}

// name labels a failing case, text is the whole stream and message is the exact standard error
// output expected.
struct BadConfig {
    const char* name;
    std::string text;
    std::string message;
};

const std::string header = "OXA_Particle_Engine_Config ";
const std::string fields = " 1 EXPLO_V_.bmp 1 0 100 1 1 1 1 0 0.1";
// A header that fails gives this fixed line, without the stream name.
const std::string wrongFormat = "OXA Particle Engine, error - incorect fiel format \n";
// Every later failure prefixes the stream name to the reason.
std::string problem(const std::string& text) { return "OXA Particle Engine, error - test.ope: " + text + "\n"; }

TEST(ParticleSettings, EveryBadConfigurationEndsTheProgramWithOneLine)
{
    // The cases follow the order of the tokens, and each stream is cut or broken at the token
    // under test, so the message names the first token that fails. Examples: "99999999999"
    // overflows int and counts as not a decimal integer, hex and "inf" are not decimal numbers,
    // and a token over 64 characters is refused before it is parsed.
    const std::vector<BadConfig> cases = {
        {"header with one extra character", "OXA_Particle_Engine_Configx" + fields, wrongFormat},
        {"header in other letter case", "oxa_particle_engine_config" + fields, wrongFormat},
        {"header missing", fields, wrongFormat},
        {"empty file", "", wrongFormat},
        {"very long first word", std::string(5000, 'O') + fields, wrongFormat},
        {"binary file", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), wrongFormat},
        {"count missing", header, problem("the file ends before the particle count")},
        {"count not a number", header + "many", problem("particle count is not a decimal integer")},
        {"count glued to a word", header + "12abc EXPLO_V_.bmp", problem("particle count is not a decimal integer")},
        {"count with a fraction", header + "1.5", problem("particle count is not a decimal integer")},
        {"count beyond int", header + "99999999999", problem("particle count is not a decimal integer")},
        {"negative count", header + "-1 EXPLO_V_.bmp", problem("particle count is negative")},
        {"huge count", header + "2000000000 EXPLO_V_.bmp", problem("particle count is above 100000")},
        {"sprite name missing", header + "1", problem("the file ends before the sprite texture name")},
        {"sprite name over 103 characters", header + "1 " + std::string(104, 'n') + " 1",
         problem("sprite texture name longer than 103 characters")},
        {"fade mode not a number", header + "1 s.bmp yes", problem("fade mode is not a decimal integer")},
        {"minimum mass not a number", header + "1 s.bmp 1 light", problem("minimum mass is not a decimal number")},
        {"hexadecimal mass", header + "1 s.bmp 1 0x10", problem("minimum mass is not a decimal number")},
        {"infinite mass", header + "1 s.bmp 1 inf", problem("minimum mass is not a decimal number")},
        {"mass beyond float", header + "1 s.bmp 1 0 1e39", problem("maximum mass is not a decimal number")},
        {"maximum mass missing", header + "1 s.bmp 1 0", problem("the file ends before the maximum mass")},
        {"negative minimum mass", header + "1 s.bmp 1 -1 100 1", problem("mass range allows a mass of 0 or below")},
        {"negative maximum mass", header + "1 s.bmp 1 5 -100 1", problem("mass range allows a mass of 0 or below")},
        {"both masses zero", header + "1 s.bmp 1 0 0 1", problem("mass range allows a mass of 0 or below")},
        {"zero lifetime", header + "1 s.bmp 1 0 100 0 1", problem("longest lifetime must be above 0")},
        {"negative lifetime", header + "1 s.bmp 1 0 100 -2 1", problem("longest lifetime must be above 0")},
        {"zero speed", header + "1 s.bmp 1 0 100 1 0 1", problem("launch speed must not be 0")},
        {"negative zero speed", header + "1 s.bmp 1 0 100 1 -0.0 1", problem("launch speed must not be 0")},
        {"exponent not a number", header + "1 s.bmp 1 0 100 1 1 x", problem("vertical exponent is not a decimal number")},
        {"rise scale missing", header + "1 s.bmp 1 0 100 1 1 1", problem("the file ends before the vertical scale")},
        {"switch not 0 or 1", header + "1 s.bmp 1 0 100 1 1 1 1 2 0.1", problem("switch is not 0 or 1")},
        {"switch as a word", header + "1 s.bmp 1 0 100 1 1 1 1 true 0.1", problem("switch is not a decimal integer")},
        {"sprite size missing", header + "1 s.bmp 1 0 100 1 1 1 1 0", problem("the file ends before the sprite size")},
        {"sprite size not a number", header + "1 s.bmp 1 0 100 1 1 1 1 0 big",
         problem("sprite size is not a decimal number")},
        {"very long number", header + std::string(100000, '1'), problem("particle count longer than 64 characters")},
    };
    // A bad stream ends the process, so each case runs in its own child. The child must exit
    // normally with status 1, print nothing on standard output and print exactly the expected line
    // on standard error.
    for (const BadConfig& c : cases) {
        // The returned settings are discarded; only the way the child ends matters.
        const ExitCapture r = runInChild([&] { read(c.text); });
        EXPECT_TRUE(r.exited) << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, c.message) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

// With a null stream name, messages use "particle configuration" in place of a file name.
TEST(ParticleSettings, AStreamWithoutANameSaysSo)
{
    const ExitCapture r = runInChild([] {
        // "-4" passes as an integer but fails the negativity check, which shows how the name
        // appears in a message.
        std::istringstream in(header + "-4");
        ParticleSettings s;
        readParticleSettings(in, nullptr, s);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "OXA Particle Engine, error - particle configuration: particle count is negative\n");
}

}  // namespace
