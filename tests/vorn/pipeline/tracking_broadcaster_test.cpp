/*
 * Checks that TrackingBroadcaster turns each calibration or tracking call into one NUL-terminated
 * text message on its MessageSink. Calibration and tracking messages share one sequence counter
 * that starts at 1 and goes up by one per message sent. A calibration step outside 1 to 3 sends
 * nothing and leaves the counter where it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracking_broadcaster.h"

namespace {

// Keeps each message as a std::string of exactly count bytes, so a trailing NUL the broadcaster
// sends is kept and compared.
class RecordingSink : public MessageSink {
public:
    void sendMessage(const char* bytes, std::size_t count) override
    {
        sent.emplace_back(bytes, count);
    }
    std::vector<std::string> sent;
};

// Appends the terminating NUL that sent messages include, so "1 0 0 9 0 0" becomes 12 bytes.
std::string bytes(const char* text) { return std::string(text) + '\0'; }

TEST(TrackingBroadcaster, FirstMessageCarriesSequenceOne)
{
    RecordingSink sink;
    TrackingBroadcaster b(sink);
    // sequence() gives the number the next message will carry, so it is 1 before anything is sent.
    EXPECT_EQ(b.sequence(), 1u);
    b.sendTracking(640, 480, 480, 240, 9, 0.0f, 0);
    b.sendTracking(640, 480, 320, 240, 2, 0.16f, 0);
    ASSERT_EQ(sink.sent.size(), 2u);
    // The first field is the sequence number, the fourth repeats the fifth argument and the last
    // repeats the final argument.
    EXPECT_EQ(sink.sent[0], bytes("1 0.374241 0 9 0 0"));
    EXPECT_EQ(sink.sent[1], bytes("2 0 0 2 0.16 0"));
    // Two messages sent leave the counter at 3.
    EXPECT_EQ(b.sequence(), 3u);
}

TEST(TrackingBroadcaster, CalibrationAndTrackingOfOneFrameAreConsecutive)
{
    RecordingSink sink;
    TrackingBroadcaster b(sink);
    // valid reports that a step in range was given and a message went out.
    const CalibrationTarget t = b.sendCalibrationTarget(2, 640, 480);
    EXPECT_TRUE(t.valid);
    b.sendTracking(640, 480, 320, 240, 9, 0.0f, 2);
    ASSERT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(sink.sent[0], bytes("1 -0.788111 0 0 0 2"));
    // The tracking message takes the next number, 2, after the calibration message.
    EXPECT_EQ(sink.sent[1], bytes("2 0 0 9 0 2"));
}

TEST(TrackingBroadcaster, CalibrationMessagesCarryNoEmotion)
{
    RecordingSink sink;
    TrackingBroadcaster b(sink);
    b.sendCalibrationTarget(1, 640, 480);
    b.sendCalibrationTarget(3, 640, 480);
    ASSERT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(sink.sent[0], bytes("1 0 0 0 0 1"));
    // Calibration messages put 0 in the fourth field where tracking messages carry their fifth
    // argument.
    EXPECT_EQ(sink.sent[1], bytes("2 0 0.219821 0 0 3"));
}

TEST(TrackingBroadcaster, NoCalibrationMessageOutsideTheSteps)
{
    RecordingSink sink;
    TrackingBroadcaster b(sink);
    // Steps 0 and 4 are both outside the range, so neither sends a message nor uses up a sequence
    // number.
    EXPECT_FALSE(b.sendCalibrationTarget(0, 640, 480).valid);
    EXPECT_FALSE(b.sendCalibrationTarget(4, 640, 480).valid);
    EXPECT_TRUE(sink.sent.empty());
    EXPECT_EQ(b.sequence(), 1u);
}

}  // namespace
