/*
 * Tests runFrame, the tracker's per-frame entry point, through the globals it reads and writes:
 * processingEnabled, frameCounter, trackCandidates, trackX and trackY, calibrationMode, the
 * drawing flags and the emotion state. The fixture resets the tracker, clears the candidates and
 * sets up the models. It also connects a broadcaster that records each datagram and routes
 * operator messages into a vector, and TearDown restores the handler and disconnects. Datagrams
 * are checked either as raw text ending in a NUL or after parseTrackingMessage. The overlay is
 * painted into the frame, so repeated runs use fresh copies.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "broadcast_message.h"
#include "emotion.h"
#include "operator_message.h"
#include "segmentation.h"
#include "tracker.h"
#include "tracker_settings.h"

namespace {

// Each datagram is kept as a string of exactly count bytes, including its trailing NUL.
class RecordingSink : public MessageSink {
public:
    void sendMessage(const char* bytes, std::size_t count) override
    {
        sent.emplace_back(bytes, count);
    }
    std::vector<std::string> sent;
};

// A global, because the handler is a plain function pointer with no context.
std::vector<std::string> operatorMessages;
void recordOperatorMessage(const char* text) { operatorMessages.emplace_back(text); }

// A four-byte frame of one colour that owns its pixels.
struct Frame {
    std::vector<std::uint8_t> pixels;
    ZNTrgbImage image;

    Frame(int width, int height, int red = 40, int green = 80, int blue = 120)
        : pixels(static_cast<std::size_t>(width) * height * 4)
    {
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = static_cast<std::uint8_t>(blue);
            pixels[i + 1] = static_cast<std::uint8_t>(green);
            pixels[i + 2] = static_cast<std::uint8_t>(red);
        }
        // image points into this Frame's own pixels. A copied Frame copies that pointer too, so
        // each copy must repoint data, as runOnCopy does.
        image = ZNTrgbImage{pixels.data(), width, height, 1.0f, 1.0f, 1.0f, 0, 1, 4};
    }

    struct Rgb {
        int r, g, b;
        bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    };
    Rgb at(int x, int y) const
    {
        Rgb c;
        image.getPixel(x, y, c.r, c.g, c.b);
        return c;
    }
};

class TrackerTest : public ::testing::Test {
protected:
    // The loop tests also call this by hand to reset the globals between cases.
    void SetUp() override
    {
        resetTrackerState();
        for (TrackCandidate& c : trackCandidates)
            c = TrackCandidate{};
        setupPixelModels();
        connectBroadcaster(&broadcaster);
        operatorMessages.clear();
        // The earlier handler is kept so TearDown can restore it.
        previousHandler = setOperatorMessageHandler(recordOperatorMessage);
    }
    void TearDown() override
    {
        setOperatorMessageHandler(previousHandler);
        // Disconnects so the global does not keep pointing at this fixture's broadcaster after it
        // is destroyed.
        connectBroadcaster(nullptr);
    }

    // Five plain frames: the fifth teaches every model the colour, so the
    // sixth finds no foreground at all.
    void learnBackground(const Frame& frame)
    {
        for (int i = 0; i < 5; ++i)
            runOnCopy(frame);
    }

    // The overlay is painted into the frame, so a frame shown twice would
    // show the first overlay as foreground: each run gets a clean copy.
    static void runOnCopy(const Frame& frame)
    {
        Frame copy = frame;
        // Without this line the copy would still draw into the original frame's pixels.
        copy.image.data = copy.pixels.data();
        runFrame(copy.image);
    }

    // Parses the newest datagram and fails the test with the parser's problem text if it does not
    // parse.
    TrackingMessage lastMessage() const
    {
        TrackingMessage m;
        std::string problem;
        EXPECT_TRUE(parseTrackingMessage(sink.sent.back().data(), sink.sent.back().size(), m,
                                         problem))
            << problem;
        return m;
    }

    RecordingSink sink;
    // Declared after sink, so the sink is constructed before the broadcaster that receives it.
    TrackingBroadcaster broadcaster{sink};
    OperatorMessageHandler previousHandler = nullptr;
};

TEST_F(TrackerTest, FrameSizesAgainstTheGrid)
{
    struct Case {
        int width, height;
        bool accepted;
        int gridWidth, gridHeight;
        const char* message;
    };
    // The grid is width / 2 x height / 2, and the largest grid allowed is 400 x 350. Width 801
    // gives 400 and is accepted, while 802 gives 401 and is refused.
    const Case cases[] = {
        {640, 480, true, 320, 240, nullptr},
        {801, 600, true, 400, 300, nullptr},
        {800, 700, true, 400, 350, nullptr},
        {802, 600, false, 401, 300, "Size incompatibility, got 802x600, max 800x700"},
        {640, 702, false, 320, 351, "Size incompatibility, got 640x702, max 800x700"},
    };
    for (const Case& c : cases) {
        // Each case starts from reset tracker state.
        SetUp();
        sink.sent.clear();
        Frame frame(c.width, c.height);
        const std::vector<std::uint8_t> before = frame.pixels;
        runFrame(frame.image);
        EXPECT_EQ(halfWidth, c.gridWidth) << c.width << "x" << c.height;
        EXPECT_EQ(halfHeight, c.gridHeight) << c.width << "x" << c.height;
        EXPECT_EQ(processingEnabled, c.accepted) << c.width << "x" << c.height;
        if (c.accepted) {
            EXPECT_TRUE(operatorMessages.empty());
            EXPECT_EQ(sink.sent.size(), 1u);
            // One accepted frame moves the counter from 1 to 2, while a refused frame leaves it at
            // 1.
            EXPECT_EQ(frameCounter, 2);
        } else {
            ASSERT_EQ(operatorMessages.size(), 1u);
            EXPECT_EQ(operatorMessages[0], c.message);
            EXPECT_TRUE(sink.sent.empty());
            EXPECT_EQ(frameCounter, 1);
            EXPECT_TRUE(frame.pixels == before) << "a refused frame is shown unprocessed";
            // Processing stays off: the next frame, even a good one, is ignored.
            Frame next(640, 480);
            runFrame(next.image);
            EXPECT_TRUE(sink.sent.empty());
            EXPECT_EQ(operatorMessages.size(), 1u);
        }
    }
}

TEST_F(TrackerTest, WhileStoppedOnlyTheCalibrationTargetIsDrawnAndSent)
{
    // Processing is stopped with calibration mode 2.
    processingEnabled = false;
    calibrationMode = 2;
    for (int i = 0; i < 2; ++i) {
        Frame frame(640, 480, 0, 0, 0);
        runFrame(frame.image);
        // The horizontal line runs at h / 2 = 240 and the vertical one at x = 640 / 10 = 64.
        EXPECT_TRUE(frame.at(300, 240) == (Frame::Rgb{255, 0, 0})) << "horizontal line";
        EXPECT_TRUE(frame.at(64, 100) == (Frame::Rgb{255, 0, 0})) << "vertical line at w / 10";
        EXPECT_TRUE(frame.at(300, 241) == (Frame::Rgb{0, 0, 0}));
        EXPECT_TRUE(frame.at(630, 50) == (Frame::Rgb{0, 0, 0})) << "no gauges";
    }
    ASSERT_EQ(sink.sent.size(), 2u);
    // The sequence numbers run 1 and 2 while frameCounter stays 1. The last field is the
    // calibration mode.
    EXPECT_EQ(sink.sent[0], std::string("1 -0.788111 0 0 0 2") + '\0');
    EXPECT_EQ(sink.sent[1], std::string("2 -0.788111 0 0 0 2") + '\0');
    EXPECT_EQ(frameCounter, 1);
}

TEST_F(TrackerTest, CalibrationWhileProcessingSendsTargetThenTracking)
{
    // Index 0 is never read, because the modes run from 1 to 3.
    const char* expectedTarget[] = {"", "1 0 0 0 0 1", "1 -0.788111 0 0 0 2",
                                    "1 0 0.219821 0 0 3"};
    for (int mode = 1; mode <= 3; ++mode) {
        SetUp();
        sink.sent.clear();
        // A new broadcaster for each mode, so the target datagram carries sequence 1 every time.
        TrackingBroadcaster fresh(sink);
        connectBroadcaster(&fresh);
        calibrationMode = mode;
        Frame frame(640, 480);
        runFrame(frame.image);
        // Each mode sends the target datagram first and then the tracking datagram.
        ASSERT_EQ(sink.sent.size(), 2u) << "mode " << mode;
        EXPECT_EQ(sink.sent[0], std::string(expectedTarget[mode]) + '\0');
        const TrackingMessage m = lastMessage();
        EXPECT_EQ(m.sequence, 2u);
        EXPECT_EQ(m.mode, mode);
    }
}

TEST_F(TrackerTest, LearningStartsOnTheFifthFrame)
{
    Frame frame(640, 480);
    for (int i = 1; i <= 5; ++i) {
        Frame copy = frame;
        copy.image.data = copy.pixels.data();
        runFrame(copy.image);
        // Until the first learning pass the whole grid is foreground.
        EXPECT_EQ(trackCandidates[0].size, 20000.0f) << "frame " << i;
    }
    // Clears the candidates so that only the sixth frame's findings show.
    for (TrackCandidate& c : trackCandidates)
        c = TrackCandidate{};
    // The original frame is used here because no later run reads it.
    runFrame(frame.image);
    for (const TrackCandidate& c : trackCandidates)
        EXPECT_EQ(c.size, 0.0f) << "nothing left in the foreground";
    // Six frames moved the counter from 1 to 7.
    EXPECT_EQ(frameCounter, 7);
    ASSERT_EQ(sink.sent.size(), 6u);
    for (std::size_t i = 0; i < sink.sent.size(); ++i)
        EXPECT_EQ(sink.sent[i].substr(0, 2), std::to_string(i + 1) + " ");
}

TEST_F(TrackerTest, WithoutRegionsTheStaleCandidatesAreStillReported)
{
    Frame frame(640, 480);
    learnBackground(frame);
    // Only slot 2 has a size, 400, so it is the only weighted choice.
    const TrackCandidate stale[candidateCount] = {
        {500, 400, 20, 10, 0}, {120, 60, 20, 10, 0}, {300, 200, 20, 10, 400}, {}, {}};
    std::memcpy(trackCandidates, stale, sizeof stale);
    trackX = 290;
    trackY = 190;
    emotionsEnabled = false;
    randomSeed = 1;  // the switch may fire; slot 2 holds all the weight
    runFrame(frame.image);
    // A frame with no regions leaves the candidate table exactly as it was.
    EXPECT_EQ(std::memcmp(trackCandidates, stale, sizeof stale), 0);
    // The track jumps to the chosen slot's position.
    EXPECT_EQ(chosenSlot, 2);
    EXPECT_EQ(trackX, 300.0f);
    EXPECT_EQ(trackY, 200.0f);
    const LookAngles a = lookAngles(640, 480, 300, 200);
    // Sequence 6 follows the five learning datagrams, and emotion 9 is sent while emotions are
    // off.
    EXPECT_EQ(sink.sent.back(), formatTrackingMessage(6, a.yaw, a.pitch, 9, 0.0f, 0));
}

TEST_F(TrackerTest, DatagramsCarryTheTrackedPosition)
{
    Frame frame(640, 480);
    learnBackground(frame);  // datagrams 1 ... 5
    emotionsEnabled = false;
    struct Case {
        float x, y;
        const char* text;  // without the sequence number
    };
    // Fields after the sequence number are yaw, pitch, emotion 9 and two zeros. x = 0 gives a yaw
    // of -1.00394 and the bottom edge a pitch of +0.335883.
    const Case cases[] = {
        {320, 240, "0 0 9 0 0"},
        {0, 240, "-1.00394 0 9 0 0"},
        {320, 480, "0 0.335883 9 0 0"},
        {320, 0, "0 -0.335883 9 0 0"},
    };
    for (const Case& c : cases) {
        for (TrackCandidate& slot : trackCandidates)
            slot = TrackCandidate{};
        trackCandidates[0] = TrackCandidate{c.x, c.y, 20, 20, 500};
        trackX = c.x;
        trackY = c.y;
        runOnCopy(frame);
        // The sequence number equals the number of datagrams sent so far.
        EXPECT_EQ(sink.sent.back(), std::to_string(sink.sent.size()) + " " + c.text + '\0');
    }
    // Up to the seventeenth datagram, which carries the documented example.
    trackCandidates[0] = TrackCandidate{480, 240, 20, 20, 500};
    trackX = 480;
    trackY = 240;
    // Frames are repeated until the seventeenth datagram is sent.
    while (sink.sent.size() < 17)
        runOnCopy(frame);
    EXPECT_EQ(sink.sent[16], std::string("17 0.374241 0 9 0 0") + '\0');
    // 19 characters plus the trailing NUL.
    EXPECT_EQ(sink.sent[16].size(), 20u);
}

TEST_F(TrackerTest, ReinitialiseForgetsTheBackground)
{
    Frame frame(640, 480);
    learnBackground(frame);
    // The request is consumed by one frame.
    reinitialiseRequested = true;
    runFrame(frame.image);
    EXPECT_FALSE(reinitialiseRequested);
    // With the models forgotten, the size returns to the value seen before any learning.
    EXPECT_EQ(trackCandidates[0].size, 20000.0f);
}

// One candidate of a given size where the tracker will choose it, on a
// learned background, so the overlay can be checked pixel by pixel.
class OverlayTest : public TrackerTest {
protected:
    // On a learned background, only the overlay changes the frame's pixels, so they can be
    // compared with the plain colour.
    void runWithCandidate(float size, bool boxes, bool cross, bool binary)
    {
        Frame background(640, 480);
        learnBackground(background);
        // The copy must be repointed at its own pixels before it is drawn into.
        frame = background;
        frame.image.data = frame.pixels.data();
        for (TrackCandidate& c : trackCandidates)
            c = TrackCandidate{};
        // The candidate at (200, 150) has spreads 20 x 10, and the track starts on it so that it
        // is chosen.
        trackCandidates[0] = TrackCandidate{200, 150, 20, 10, size};
        trackX = 200;
        trackY = 150;
        drawBoxes = boxes;
        drawCross = cross;
        drawBinary = binary;
        emotionsEnabled = false;
        runFrame(frame.image);
    }
    // Replaced by each runWithCandidate call.
    Frame frame{1, 1};
};

TEST_F(OverlayTest, MarksFollowTheFlagsAndTheSizeBound)
{
    const Frame::Rgb plain{40, 80, 120}, grey{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255};
    struct Case {
        const char* what;
        float size;
        bool boxes, cross;
        Frame::Rgb boxEdge, crossArm, diagonalCorner;
    };
    // Size 101 is drawn but 100 is not, so the bound is strict. The box top edge is at y = 150 -
    // 10, the diagonals start at (200 - 20, 150 - 10) and the cross arm is at x = 193.
    const Case cases[] = {
        {"defaults", 101, true, false, grey, plain, blue},
        {"cross and box", 101, true, true, grey, red, blue},
        {"all flags off: diagonals only", 101, false, false, plain, plain, blue},
        {"exactly the bound: nothing drawn", 100, true, true, plain, plain, plain},
    };
    for (const Case& c : cases) {
        // Resets the tracker between cases.
        SetUp();
        runWithCandidate(c.size, c.boxes, c.cross, false);
        EXPECT_TRUE(frame.at(200, 140) == c.boxEdge) << c.what << ": top edge of the box";
        EXPECT_TRUE(frame.at(193, 150) == c.crossArm) << c.what << ": left arm of the cross";
        EXPECT_TRUE(frame.at(180, 140) == c.diagonalCorner) << c.what << ": diagonal start";
        EXPECT_TRUE(frame.at(180, 160) == c.diagonalCorner) << c.what << ": other diagonal";
        // Even when it is not drawn, the chosen candidate is reported.
        const TrackingMessage m = lastMessage();
        const LookAngles a = lookAngles(640, 480, 200, 150);
        EXPECT_NEAR(m.yaw, a.yaw, 1e-5) << c.what;
        // trackSize holds the chosen size truncated to an int.
        EXPECT_EQ(trackSize, static_cast<int>(c.size));
    }
}

TEST_F(OverlayTest, GreyLevelFallsWithTheSlot)
{
    Frame background(640, 480);
    learnBackground(background);
    for (int slot = 0; slot < candidateCount; ++slot)
        trackCandidates[slot] = TrackCandidate{60.0f + 100 * slot, 300, 20, 10, 500};
    // The track starts on slot 0.
    trackX = 60;
    trackY = 300;
    emotionsEnabled = false;
    runFrame(background.image);
    for (int slot = 0; slot < candidateCount; ++slot) {
        // The grey level falls by 50 per slot: 255 for slot 0 down to 55 for slot 4.
        const int g = 255 - 50 * slot;
        // Point (x + 5, 290) lies on each box's top edge, at y = 300 - 10.
        EXPECT_TRUE(background.at(60 + 100 * slot + 5, 290) == (Frame::Rgb{g, g, g}))
            << "slot " << slot;
    }
}

TEST_F(TrackerTest, EmotionsOffFreezeTheModelAndSendNine)
{
    emotionsEnabled = false;
    Frame frame(640, 480);
    runFrame(frame.image);
    // Emotion 9 is sent while emotions are off.
    EXPECT_EQ(lastMessage().emotion, 9);
    EXPECT_TRUE(frame.at(630, 50) == (Frame::Rgb{40, 80, 120})) << "no gauges";
    // The emotion levels stay at 0 while emotions are off.
    EXPECT_EQ(emotionLevel[2], 0.0f);

    emotionsEnabled = true;
    Frame second(640, 480);
    runFrame(second.image);
    // Gauges show the levels before the update: level 0 at 0 is all blue.
    EXPECT_TRUE(second.at(630, 50) == (Frame::Rgb{0, 0, 255}));
    EXPECT_TRUE(second.at(590, 109) == (Frame::Rgb{0, 0, 255}));
}

TEST_F(TrackerTest, NothingInViewBecomesEmotionTwo)
{
    Frame frame(640, 480);
    learnBackground(frame);
    for (TrackCandidate& c : trackCandidates)
        c = TrackCandidate{};
    // Starts at 9 so that the final check depends on a message actually received.
    int index = 9;
    for (int i = 0; i < 10; ++i) {
        Frame copy = frame;
        copy.image.data = copy.pixels.data();
        runFrame(copy.image);
        index = lastMessage().emotion;
    }
    // Ten frames with no candidates change the emotion to index 2.
    EXPECT_EQ(index, 2);
    // The level 2 gauge (column w - 20) shows a red part by now.
    Frame last = frame;
    last.image.data = last.pixels.data();
    runFrame(last.image);
    EXPECT_TRUE(last.at(620, 20) == (Frame::Rgb{255, 0, 0}));
}

}  // namespace
