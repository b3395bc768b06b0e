#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "broadcast_message.h"
#include "child_process.h"
#include "shared_data.h"

namespace {

const std::string vorn = VORN_PROGRAM;
const std::string listener = VORN_LISTEN_PROGRAM;

// Every run gets its own socket folder and a loopback broadcast address, so
// nothing a test sends can leave the machine.
class VornProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = makeTemporaryDirectory();
        ASSERT_FALSE(dir.empty());
        env = {{"VORN_MAILSLOT_DIR", dir + "/mailslot"}, {"VORN_BROADCAST", "127.0.0.1:29753"}};
    }
    void TearDown() override { removeDirectory(dir); }

    std::vector<TrackingMessage> listenWhileStationRuns(const std::vector<std::string>& args,
                                                        int count, ChildRun& station)
    {
        std::vector<TrackingMessage> messages;
        ChildProcess listen(listener, {"--count", std::to_string(count)}, env, dir, "listen");
        EXPECT_TRUE(listen.started());
        const std::string socketPath = dir + "/mailslot/zuzezo";
        struct stat st;
        EXPECT_TRUE(waitFor([&] { return stat(socketPath.c_str(), &st) == 0; }, 60.0))
            << "the listener did not create " << socketPath;
        station = runProgram(vorn, args, env, dir, 300.0);
        const ChildRun heard = listen.wait(60.0);
        EXPECT_TRUE(heard.exited) << "the listener did not receive " << count << " datagrams";
        EXPECT_EQ(heard.status, 0) << heard.err;

        std::istringstream lines(heard.out);
        std::string line;
        std::getline(lines, line);  // "listening on ..."
        while (std::getline(lines, line)) {
            // The raw text comes first, up to " -> ".
            const std::string raw = line.substr(0, line.find(" -> ")) + '\0';
            TrackingMessage m;
            std::string problem;
            EXPECT_TRUE(parseTrackingMessage(raw.data(), raw.size(), m, problem))
                << line << ": " << problem;
            messages.push_back(m);
        }
        return messages;
    }

    // Datagrams numbered 1 ... count, well formed, within the angle ranges
    // and without calibration.
    static void expectWellFormedTracking(const std::vector<TrackingMessage>& messages, int count)
    {
        ASSERT_EQ(static_cast<int>(messages.size()), count);
        for (int i = 0; i < count; ++i) {
            const TrackingMessage& m = messages[i];
            EXPECT_EQ(m.sequence, static_cast<std::uint32_t>(i + 1));
            EXPECT_LE(std::fabs(m.yaw), 1.00394f);
            EXPECT_LE(std::fabs(m.pitch), 0.335883f);
            EXPECT_TRUE(m.emotion == 9 || (m.emotion >= 0 && m.emotion <= 3)) << m.emotion;
            EXPECT_GE(m.intensity, 0.0f);
            EXPECT_EQ(m.mode, 0);
        }
    }

    // Once the background is learned the look angles move with what moves:
    // at least `distinct` different positions in the last `last` datagrams.
    static void expectAnglesMove(const std::vector<TrackingMessage>& messages, std::size_t last,
                                 std::size_t distinct)
    {
        ASSERT_GE(messages.size(), last);
        std::set<std::pair<float, float>> positions;
        for (std::size_t i = messages.size() - last; i < messages.size(); ++i)
            positions.insert({messages[i].yaw, messages[i].pitch});
        EXPECT_GE(positions.size(), distinct) << "the look angles should follow the motion";
    }

    std::string dir;
    std::vector<std::pair<std::string, std::string>> env;
};

TEST_F(VornProgram, TestPatternSendsOneDatagramPerFrame)
{
    ChildRun station;
    const std::vector<TrackingMessage> messages =
        listenWhileStationRuns({"--headless", "--source", "test", "--frames", "50"}, 50, station);
    ASSERT_TRUE(station.exited);
    EXPECT_EQ(station.status, 0) << station.err;
    EXPECT_EQ(station.out.rfind("local connection open\n", 0), 0u) << station.out;
    EXPECT_NE(station.out.find("processed=50 seconds="), std::string::npos) << station.out;
    // Which frames are processed depends on the machine's speed, and the
    // tracker may stay with a stale candidate left by the first frames, so
    // only the form is checked here; the next test checks the motion.
    expectWellFormedTracking(messages, 50);
}

TEST_F(VornProgram, TestPatternWithAllFramesFollowsTheBall)
{
    ChildRun station;
    const std::vector<TrackingMessage> messages = listenWhileStationRuns(
        {"--headless", "--source", "test", "--frames", "50", "--all-frames"}, 50, station);
    ASSERT_TRUE(station.exited);
    EXPECT_EQ(station.status, 0) << station.err;
    expectWellFormedTracking(messages, 50);
    // Every frame is processed, so the run is the same on every machine: by
    // the last ten frames the tracker is on the ball, which never stops.
    expectAnglesMove(messages, 10, 10);
}

TEST_F(VornProgram, RealVideoSendsOneDatagramPerFrame)
{
    REQUIRE_SHARED_FILE(video, "video/vtest.avi");
    ChildRun station;
    const std::vector<TrackingMessage> messages = listenWhileStationRuns(
        {"--headless", "--source", video, "--frames", "50", "--all-frames"}, 50, station);
    ASSERT_TRUE(station.exited);
    EXPECT_EQ(station.status, 0) << station.err;
    // Every frame handed over is processed, none skipped; the capture
    // thread may have handed over one more while the station stopped.
    long frames = 0, processed = 0;
    const std::size_t end = station.out.find("frames=");
    ASSERT_NE(end, std::string::npos) << station.out;
    ASSERT_EQ(std::sscanf(station.out.c_str() + end, "frames=%ld processed=%ld", &frames, &processed), 2);
    EXPECT_EQ(processed, 50);
    EXPECT_TRUE(frames == 50 || frames == 51) << station.out;
    expectWellFormedTracking(messages, 50);
    expectAnglesMove(messages, 35, 8);
}

TEST_F(VornProgram, WholeFileWithAllFramesEndsAtTheEndOfTheFile)
{
    // 40 raw frames of 320 x 240 through a GStreamer description.
    const std::string raw = dir + "/frames.raw";
    {
        std::vector<char> bytes(320 * 240 * 4 * 40, 0);
        for (std::size_t i = 0; i < bytes.size(); i += 4)
            bytes[i] = static_cast<char>((i / (320 * 4 * 8)) * 7);
        FILE* f = std::fopen(raw.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    const ChildRun run = runProgram(
        vorn,
        {"--headless", "--all-frames", "--source",
         "gst:filesrc location=" + raw + " ! rawvideoparse width=320 height=240 format=bgrx framerate=30/1"},
        env, dir);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("frames=40 processed=40 "), std::string::npos) << run.out;
    // No reader made the local socket: the station falls back to loopback UDP.
    EXPECT_NE(run.err.find("ERROR: Unable to create local mailslot "), std::string::npos);
    EXPECT_NE(run.out.find("broadcasting to network\n"), std::string::npos);
}

TEST_F(VornProgram, OversizedFramesAreReportedOnTheErrorStream)
{
    const ChildRun run = runProgram(
        vorn,
        {"--headless", "--all-frames", "--frames", "3", "--source",
         "gst:videotestsrc num-buffers=3 ! video/x-raw,width=802,height=600,framerate=30/1"},
        env, dir);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Size incompatibility, got 802x600, max 800x700\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("processed=3 "), std::string::npos) << run.out;
}

TEST_F(VornProgram, CommandLineMistakesEndWithOneLineAndStatusOne)
{
    const std::string usage = "(usage: vorn --headless [--source S] [--frames N] [--all-frames])";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{}, "vorn: the desktop window is not built yet; run \"vorn --headless\" " + usage + "\n"},
        {{"--headless", "--fast"}, "vorn: unknown option \"--fast\" " + usage + "\n"},
        {{"--headless", "--frames", "0"},
         "vorn: --frames needs a whole number from 1 up, got \"0\" " + usage + "\n"},
        {{"--headless", "--frames"},
         "vorn: --frames needs a whole number from 1 up, got \"\" " + usage + "\n"},
        {{"--headless", "--source"},
         "vorn: --source needs a camera device, a video file, \"test\" or gst:DESCRIPTION " +
             usage + "\n"},
    };
    for (const Case& c : cases) {
        const ChildRun run = runProgram(vorn, c.args, env, dir);
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(VornProgram, AMissingVideoFileIsNamedInOneLine)
{
    const std::string missing = dir + "/no-such-video.avi";
    const ChildRun run = runProgram(vorn, {"--headless", "--source", missing}, env, dir);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    // The channel's own lines come first; the last line names the file.
    const std::string lastLine = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    EXPECT_NE(lastLine.find(missing), std::string::npos) << run.err;
}

}  // namespace
