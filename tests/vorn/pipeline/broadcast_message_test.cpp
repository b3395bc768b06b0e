/*
 * Checks the tracking datagram end to end: look angles computed from a tracked point and the frame
 * size, the six-significant-digit float text, the formatted message, calibration targets, and
 * parsing back with a stated reason for each rejection. A message has six space-separated fields
 * (sequence, yaw, pitch, emotion, intensity, mode) and ends in exactly one zero byte. Expected
 * texts are written with `bytes` so that they carry that terminator. Angles and floats are
 * compared as formatted text, so each case is checked to the six significant digits the message
 * carries.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "broadcast_message.h"

namespace {

// Appends the terminating zero byte: "17 0.374241 0 9 0 0" is 19 characters, so with the
// terminator the datagram is 20 bytes.
std::string bytes(const char* text) { return std::string(text) + '\0'; }

TEST(TrackingMessageFormat, ExampleDatagramIsTwentyBytes)
{
    // 640 x 480 frame, tracked point (480, 240), no emotion, sequence 17.
    const LookAngles a = lookAngles(640, 480, 480, 240);
    // Arguments follow the field order: sequence 17, yaw, pitch, emotion 9, intensity 0, mode 0.
    const std::string m = formatTrackingMessage(17, a.yaw, a.pitch, 9, 0.0f, 0);
    EXPECT_EQ(m, bytes("17 0.374241 0 9 0 0"));
    EXPECT_EQ(m.size(), 20u);
}

// One look-angle case: a point in a 640 x 480 frame and the expected yaw and pitch as
// formatMessageFloat writes them.
struct AngleCase {
    const char* name;
    int x, y;
    const char* yaw;
    const char* pitch;
};

// Lets gtest name a failing case by its label instead of dumping the struct's bytes.
void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }

class LookAngleTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(LookAngleTest, MatchesTheDocumentedValues)
{
    const AngleCase& c = GetParam();
    const LookAngles a = lookAngles(640, 480, c.x, c.y);
    EXPECT_EQ(formatMessageFloat(a.yaw), c.yaw);
    EXPECT_EQ(formatMessageFloat(a.pitch), c.pitch);
}

// Centre gives 0 on both axes; the edges are symmetric, with x = 0 and row 0 negative and x = 640
// and row 480 positive. The generator turns each label into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    Positions, LookAngleTest,
    ::testing::Values(AngleCase{"Centre", 320, 240, "0", "0"},
                      AngleCase{"LeftEdge", 0, 240, "-1.00394", "0"},
                      AngleCase{"RightEdge", 640, 240, "1.00394", "0"},
                      AngleCase{"FirstRow", 320, 0, "0", "-0.335883"},
                      AngleCase{"LastRow", 320, 480, "0", "0.335883"},
                      AngleCase{"Example", 480, 240, "0.374241", "0"}),
    [](const ::testing::TestParamInfo<AngleCase>& i) { return std::string(i.param.name); });

// Pitch depends on the row relative to the height passed in, so row 240 of a 240-row image gives
// the same pitch as row 480 of a 480-row one.
TEST(TrackingMessageFormat, RowStepHalvesTheVerticalRange)
{
    // With a row step of 2 the processed height is 240: row 240 is its end.
    EXPECT_EQ(formatMessageFloat(lookAngles(640, 240, 320, 240).pitch), "0.335883");
}

struct FloatCase {
    float value;
    const char* text;
};

void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.text; }

class MessageFloatTest : public ::testing::TestWithParam<FloatCase> {};

// Expected texts follow printf's %g rule: six significant digits, no trailing zeros, and exponent
// form below 1e-4 or from 1e6 up (0.0001 stays fixed, 0.00001 becomes 1e-05, 1234567 becomes
// 1.23457e+06).
TEST_P(MessageFloatTest, SixSignificantDigitsWithoutTrailingZeros)
{
    EXPECT_EQ(formatMessageFloat(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, MessageFloatTest,
                         ::testing::Values(FloatCase{0.0f, "0"}, FloatCase{1.0f, "1"},
                                           FloatCase{0.5f, "0.5"}, FloatCase{1.2f, "1.2"},
                                           FloatCase{-0.25f, "-0.25"},
                                           FloatCase{1.0f / 3.0f, "0.333333"},
                                           FloatCase{123456.7f, "123457"},
                                           FloatCase{1234567.0f, "1.23457e+06"},
                                           FloatCase{0.00001f, "1e-05"},
                                           FloatCase{0.0001f, "0.0001"}));

TEST(TrackingMessageFormat, SingleSpacesOneZeroByteNoTrailingSpace)
{
    // Extremes in one message: the largest 32-bit sequence and a negative emotion. Fields are
    // joined by single spaces, and the only byte after the last field is the zero byte.
    const std::string m = formatTrackingMessage(4294967295u, -1.00394f, 0.335883f, -1, 1.2f, 3);
    EXPECT_EQ(m, bytes("4294967295 -1.00394 0.335883 -1 1.2 3"));
}

// Mode 1 targets the centre, mode 2 a tenth of the width on the centre row (64), and mode 3 nine
// tenths of the height on the centre column (432).
TEST(CalibrationTargets, ThreeStepsFor640By480)
{
    struct Case {
        int mode, x, y;
        const char* yaw;
        const char* pitch;
    };
    const Case cases[] = {{1, 320, 240, "0", "0"},
                          {2, 64, 240, "-0.788111", "0"},
                          {3, 320, 432, "0", "0.219821"}};
    for (const Case& c : cases) {
        // Tags every failure with the mode; ASSERT_TRUE leaves the whole test, so later modes go
        // unchecked once one is invalid.
        SCOPED_TRACE(c.mode);
        const CalibrationTarget t = calibrationTarget(c.mode, 640, 480);
        ASSERT_TRUE(t.valid);
        EXPECT_EQ(t.x, c.x);
        EXPECT_EQ(t.y, c.y);
        const LookAngles a = lookAngles(640, 480, t.x, t.y);
        EXPECT_EQ(formatMessageFloat(a.yaw), c.yaw);
        EXPECT_EQ(formatMessageFloat(a.pitch), c.pitch);
    }
}

TEST(CalibrationTargets, IntegerDivisionsTowardZero)
{
    // With width 801 the centre column is 801 / 2 = 400 and the mode 2 column is 801 / 10 = 80.1,
    // truncated to 80.
    const CalibrationTarget t = calibrationTarget(3, 801, 599);
    EXPECT_EQ(t.x, 400);
    EXPECT_EQ(t.y, 539);  // 9 * 599 / 10 = 539.1
    EXPECT_EQ(calibrationTarget(2, 801, 599).x, 80);
}

TEST(CalibrationTargets, OtherModesHaveNoTarget)
{
    // Only modes 1 to 3 have a target; zero, negatives and larger modes report valid false.
    for (int mode : {0, 4, -1, 9})
        EXPECT_FALSE(calibrationTarget(mode, 640, 480).valid) << mode;
}

TEST(TrackingMessageParse, ReadsBackWhatIsFormatted)
{
    // EXPECT_FLOAT_EQ allows a few ULPs because the text keeps only six significant digits of each
    // float.
    const std::string m = formatTrackingMessage(17, 0.374241f, -0.335883f, 2, 1.2f, 1);
    TrackingMessage t;
    std::string problem;
    ASSERT_TRUE(parseTrackingMessage(m.data(), m.size(), t, problem)) << problem;
    EXPECT_EQ(t.sequence, 17u);
    EXPECT_FLOAT_EQ(t.yaw, 0.374241f);
    EXPECT_FLOAT_EQ(t.pitch, -0.335883f);
    EXPECT_EQ(t.emotion, 2);
    EXPECT_FLOAT_EQ(t.intensity, 1.2f);
    EXPECT_EQ(t.mode, 1);
}

struct MalformedCase {
    const char* name;
    std::string datagram;
    const char* problem;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedMessageTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedMessageTest, IsRejectedWithItsReason)
{
    const MalformedCase& c = GetParam();
    TrackingMessage t;
    std::string problem;
    EXPECT_FALSE(parseTrackingMessage(c.datagram.data(), c.datagram.size(), t, problem));
    EXPECT_EQ(problem, c.problem);
}

// The terminator is required even for an empty datagram. DoubleSpace and LeadingSpace each split
// into six fields with one empty, so emptiness is reported. TrailingSpace splits into seven, so
// its count is reported. Sequences must fit an unsigned 32-bit value. Floats reject nan, hex
// notation and a bare exponent. Integer fields reject a fraction. Each problem quotes the
// offending field.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, MalformedMessageTest,
    ::testing::Values(
        MalformedCase{"Empty", "", "does not end in a zero byte"},
        MalformedCase{"NoTerminator", "1 0 0 9 0 0", "does not end in a zero byte"},
        MalformedCase{"TwoZeroBytes", bytes("1 0 0 9 0 0") + '\0', "zero byte before the end"},
        MalformedCase{"TrailingSpace", bytes("1 0 0 9 0 0 "), "expected 6 fields, got 7"},
        MalformedCase{"DoubleSpace", bytes("1 0  0 9 0"), "empty field (leading, trailing or double space)"},
        MalformedCase{"LeadingSpace", bytes(" 1 0 0 9 0"), "empty field (leading, trailing or double space)"},
        MalformedCase{"FiveFields", bytes("1 0 0 9 0"), "expected 6 fields, got 5"},
        MalformedCase{"NegativeSequence", bytes("-1 0 0 9 0 0"), "bad sequence \"-1\""},
        MalformedCase{"SequenceTooLarge", bytes("4294967296 0 0 9 0 0"), "bad sequence \"4294967296\""},
        MalformedCase{"NotANumber", bytes("1 nan 0 9 0 0"), "bad yaw \"nan\""},
        MalformedCase{"HexFloat", bytes("1 0 0x1p3 9 0 0"), "bad pitch \"0x1p3\""},
        MalformedCase{"FloatEmotion", bytes("1 0 0 9.5 0 0"), "bad emotion \"9.5\""},
        MalformedCase{"BadIntensity", bytes("1 0 0 9 1e 0"), "bad intensity \"1e\""},
        MalformedCase{"BadMode", bytes("1 0 0 9 0 x"), "bad mode \"x\""}),
    [](const ::testing::TestParamInfo<MalformedCase>& i) { return std::string(i.param.name); });

}  // namespace
