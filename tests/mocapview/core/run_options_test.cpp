// The program's own options, read from what GLUT leaves of the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_options.h"

namespace {

// Bundles the parser's result, the options it filled and its error text, so each test can check
// all three from one call.
struct Parsed {
    bool ok;
    RunOptions options;
    std::string error;
};

// Takes the words by value so it can put the program name in front as argv[0]; parse({"--frames",
// "250"}) passes argc 3 and a null-terminated argv of four pointers.
Parsed parse(std::vector<std::string> words)
{
    // The insert must come before the pointers are taken: inserting can move the strings and leave
    // earlier data() pointers dangling.
    words.insert(words.begin(), "mocapview");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    Parsed p;
    // The argv pointers point into the local strings, which live until this call returns.
    p.ok = parseRunOptions(static_cast<int>(words.size()), argv.data(), p.options, p.error);
    return p;
}

TEST(RunOptions, NoneLeaveTheProgramAsItWas)
{
    // With no words past the program name, the options keep their defaults: zero frames, no
    // screenshot and no bench ceiling.
    const Parsed p = parse({});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.frames, 0);
    EXPECT_EQ(p.options.screenshot, "");
    EXPECT_FALSE(p.options.benchCeiling);
    // Words that are not our options are left for others, as before.
    EXPECT_TRUE(parse({"some", "-x"}).ok);
}

TEST(RunOptions, ReadsAllThree)
{
    // Options may come in any order, and --bench-ceiling takes no value.
    const Parsed p = parse({"--frames", "250", "--screenshot", "out.png", "--bench-ceiling", "--frame-time", "0.04"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_DOUBLE_EQ(p.options.frameTime, 0.04);
    EXPECT_EQ(p.options.frames, 250);
    EXPECT_EQ(p.options.screenshot, "out.png");
    EXPECT_TRUE(p.options.benchCeiling);
}

TEST(RunOptions, RejectsBadValuesWithOneLine)
{
    // Each case pairs the words with the exact one-line error, which starts with the program name.
    // The cases cover a missing value, zero, negative, trailing characters, overflow, a name that
    // is close but wrong, nan, and --screenshot given without --frames.
    const struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"--frames"}, "mocapview: --frames needs a number of frames from 1 to 1000000000"},
        {{"--frames", "0"}, "mocapview: --frames needs a number of frames from 1 to 1000000000, not \"0\""},
        {{"--frames", "-5"}, "mocapview: --frames needs a number of frames from 1 to 1000000000, not \"-5\""},
        {{"--frames", "12x"}, "mocapview: --frames needs a number of frames from 1 to 1000000000, not \"12x\""},
        {{"--frames", "99999999999999999999"},
         "mocapview: --frames needs a number of frames from 1 to 1000000000, not \"99999999999999999999\""},
        {{"--frames", "10", "--screenshot"}, "mocapview: --screenshot needs a file name"},
        {{"--screenshot", "a.png"}, "mocapview: --screenshot needs --frames N (the picture is the last of N frames)"},
        {{"--frame", "10"}, "mocapview: unknown option --frame"},
        {{"--frame-time"}, "mocapview: --frame-time needs seconds per frame above 0 and at most 10"},
        {{"--frame-time", "0"}, "mocapview: --frame-time needs seconds per frame above 0 and at most 10, not \"0\""},
        {{"--frame-time", "nan"}, "mocapview: --frame-time needs seconds per frame above 0 and at most 10, not \"nan\""},
        {{"--frame-time", "0.1s"}, "mocapview: --frame-time needs seconds per frame above 0 and at most 10, not \"0.1s\""},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.words);
        // The expected text is the failure message, so a case that wrongly passes can be told
        // apart from the others.
        EXPECT_FALSE(p.ok) << c.error;
        EXPECT_EQ(p.error, c.error);
    }
}

}  // namespace
