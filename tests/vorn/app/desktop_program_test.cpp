// The desktop program end to end: started on the test pattern, it opens its
// window and sends one datagram per processed frame to a local reader.
#include <gtest/gtest.h>

#include "broadcast_message.h"
#include "child_process.h"
#include "datagram_receiver.h"

namespace {

// With no X display the window cannot open, so the test is skipped rather than failed.
TEST(DesktopProgram, RunsOnTheTestPatternAndBroadcasts)
{
    if (getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    const std::string dir = makeTemporaryDirectory();
    ASSERT_FALSE(dir.empty());
    std::string problem;
    // The reader binds its socket inside this folder, and the station is sent to the same folder
    // through VORN_MAILSLOT_DIR.
    ASSERT_TRUE(ensureMailslotDirectory(dir + "/mailslot", problem)) << problem;
    DatagramReceiver reader;
    ASSERT_TRUE(reader.bindLocal(dir + "/mailslot/zuzezo", problem)) << problem;
    {
        // These values replace any inherited ones in the child's environment.
        ChildProcess station(VORN_DESKTOP_PROGRAM, {"--source", "test"},
                             {{"VORN_MAILSLOT_DIR", dir + "/mailslot"},
                              {"VORN_BROADCAST", "127.0.0.1:29753"},
                              {"XDG_CONFIG_HOME", dir + "/config"}},
                             dir, "station");
        ASSERT_TRUE(station.started());
        // Sequence numbers start at 1 and rise by one per datagram, so the first five must read 1
        // to 5.
        for (std::uint32_t n = 1; n <= 5; ++n) {
            std::string datagram;
            ASSERT_EQ(reader.receive(datagram, 120000), DatagramReceiver::Receive::datagram)
                << "datagram " << n;
            TrackingMessage m;
            ASSERT_TRUE(parseTrackingMessage(datagram.data(), datagram.size(), m, problem))
                << problem;
            EXPECT_EQ(m.sequence, n);
            EXPECT_EQ(m.mode, 0);
        }
        EXPECT_NE(station.outputSoFar().find("local connection open"), std::string::npos);
    }
    // Leaving the block has already killed the station, before the reader closes and the folder
    // goes.
    reader.close();
    removeDirectory(dir);
}

}  // namespace
