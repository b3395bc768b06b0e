/*
 * Tests DatagramChannel, which sends over a local Unix datagram socket or UDP, together with
 * DatagramReceiver and the address helpers that choose the mailslot path and broadcast address
 * from the environment. Code that prints status lines or may end the process runs through
 * runInChild, which captures its exit status, stdout and stderr. Each fixture test gets its own
 * folder through VORN_MAILSLOT_DIR, so the local mailslot path resolves inside it. Receivers bind
 * before the child sends, so the datagrams wait in the socket queue until receive reads them after
 * the child has finished.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "channel_names.h"
#include "datagram_channel.h"
#include "datagram_receiver.h"
#include "exit_capture.h"
#include "tracking_broadcaster.h"

namespace {

// Receive timeout in milliseconds for datagrams a test expects; only a datagram that never came
// should use it all up.
constexpr int generousMs = 20000;

std::string bytes(const char* text) { return std::string(text) + '\0'; }

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied into a std::string at once, because setenv may reuse the storage
        // getenv pointed to.
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        // A null value means the variable must be absent for the test, not set to an empty string.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back exactly what was there: the old text, or no variable at all.
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Port 0 lets the kernel pick a free port at bind time; the memset clears the padding bytes of
// sockaddr_in.
sockaddr_in loopback(unsigned short port)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// A mailslot folder of its own for each test.
struct ChannelFixture : ::testing::Test {
    ChannelFixture()
    {
        // mkdtemp rewrites the X's in place inside this local array, so its result is copied into
        // dir before the array goes out of scope.
        char pattern[] = "/tmp/vorn-mailslot-XXXXXX";
        dir = mkdtemp(pattern);
        // Created in the body because it needs dir; held in a unique_ptr, and as the last member
        // it is destroyed first, so the environment is restored after the destructor body has
        // cleaned up.
        env.reset(new ScopedEnv("VORN_MAILSLOT_DIR", dir.c_str()));
        // The same file name localMailslotPath() uses, for tests that work on the path directly.
        path = dir + "/zuzezo";
    }
    ~ChannelFixture() override
    {
        // The socket file goes first, because rmdir only removes an empty folder.
        unlink(path.c_str());
        rmdir(dir.c_str());
    }
    // A missing datagram is recorded as a failure without stopping the test, and the empty string
    // returned then fails the comparison that follows as well.
    std::string receive(DatagramReceiver& receiver)
    {
        std::string datagram;
        EXPECT_EQ(receiver.receive(datagram, generousMs), DatagramReceiver::Receive::datagram);
        return datagram;
    }
    std::string dir;
    std::string path;
    std::unique_ptr<ScopedEnv> env;
};

TEST_F(ChannelFixture, LocalReaderGetsTheExactDatagrams)
{
    DatagramReceiver receiver;
    std::string problem;
    // The reader must exist at the local mailslot path before the child opens, or the child would
    // fall back to UDP.
    ASSERT_TRUE(receiver.bindLocal(localMailslotPath(), problem)) << problem;
    // Both datagrams are sent and the child exits before either is read; they are kept in the
    // receiver's queue in order.
    const ExitCapture r = runInChild([] {
        DatagramChannel channel;
        openStationChannel(channel);
        TrackingBroadcaster broadcaster(channel);
        broadcaster.sendCalibrationTarget(2, 640, 480);
        broadcaster.sendTracking(640, 480, 480, 240, 9, 0.0f, 2);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "local connection open\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(receive(receiver), bytes("1 -0.788111 0 0 0 2"));
    // The second message takes sequence number 2 after the calibration message.
    EXPECT_EQ(receive(receiver), bytes("2 0.374241 0 9 0 2"));
}

TEST_F(ChannelFixture, WithoutALocalReaderFallsBackToUdp)
{
    DatagramReceiver receiver;
    std::string problem;
    // Bound to port 0, so boundAddress() is needed to learn the port actually given.
    ASSERT_TRUE(receiver.bindUdp(loopback(0), problem)) << problem;
    const std::string address = formatHostPort(receiver.boundAddress());
    // Set before the child runs, so openStationChannel sends to this receiver.
    ScopedEnv broadcastEnv("VORN_BROADCAST", address.c_str());
    const ExitCapture r = runInChild([] {
        DatagramChannel channel;
        openStationChannel(channel);
        TrackingBroadcaster(channel).sendTracking(640, 480, 320, 240, 9, 0.0f, 0);
    });
    EXPECT_EQ(r.status, 0);
    // The fixture folder is empty, so the local attempt fails with ENOENT and is reported on
    // stderr before the UDP fallback.
    EXPECT_EQ(r.err, "ERROR: Unable to create local mailslot " + std::to_string(ENOENT) + "\n");
    EXPECT_EQ(r.out, "broadcasting to network\n");
    EXPECT_EQ(receive(receiver), bytes("1 0 0 9 0 0"));
}

TEST_F(ChannelFixture, AnUnusableBroadcastAddressEndsTheStation)
{
    // Both the host and the port are unusable; the expected text names the host, so the host is
    // checked before the port.
    ScopedEnv broadcastEnv("VORN_BROADCAST", "localhost:99999");
    const ExitCapture r = runInChild([] {
        DatagramChannel channel;
        openStationChannel(channel);
    });
    EXPECT_TRUE(r.exited);
    // Exit status 1, with nothing on stdout, since no channel was opened.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ERROR: Unable to create local mailslot " + std::to_string(ENOENT) +
                         "\nERROR: Unable to create broadcast mailslot " +
                         std::to_string(EINVAL) +
                         " (VORN_BROADCAST: \"localhost\" is not a numeric IPv4 address)\n");
}

TEST_F(ChannelFixture, UdpWithoutAReaderIsNoWriteFailure)
{
    unsigned short port;
    {
        DatagramReceiver gone;
        std::string problem;
        ASSERT_TRUE(gone.bindUdp(loopback(0), problem)) << problem;
        port = ntohs(gone.boundAddress().sin_port);
    }
    const ExitCapture r = runInChild([port] {
        DatagramChannel channel;
        int error = 0;
        // Exit code 3 tells an open failure apart from a write failure, which ends the process
        // with status 1.
        if (!channel.openBroadcast(loopback(port), error))
            std::exit(3);
        // A connected socket would see the refusal of the first datagram
        // on the second.
        for (int i = 0; i < 3; ++i)
            channel.sendMessage("x", 2);
    });
    // Status 0 and an empty stderr show that refusals of UDP datagrams are not treated as write
    // failures.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(ChannelFixture, AFailedWriteEndsTheStation)
{
    auto receiver = std::make_unique<DatagramReceiver>();
    std::string problem;
    ASSERT_TRUE(receiver->bindLocal(path, problem)) << problem;
    DatagramChannel channel;
    int error = 0;
    // Opening succeeds only while the reader is live.
    ASSERT_TRUE(channel.openLocal(path, error)) << error;
    receiver.reset();  // the reader goes away
    // The channel opened in the parent is used in the child; 12 bytes is the 11 characters plus
    // their NUL.
    const ExitCapture r = runInChild([&channel] { channel.sendMessage("1 0 0 9 0 0", 12); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The reader's socket is gone, so the send fails with ECONNREFUSED, which is printed, and the
    // process exits with 1.
    EXPECT_EQ(r.err, "ERROR: Unable to write to mailslot " + std::to_string(ECONNREFUSED) + "\n");
}

TEST_F(ChannelFixture, OpensOnlyAnExistingLiveSocket)
{
    DatagramChannel channel;
    int error = 0;
    // With no file at the path, openLocal fails with ENOENT and the channel stays closed.
    EXPECT_FALSE(channel.openLocal(path, error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(channel.kind(), DatagramChannel::closed);
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "opening must not create the socket";

    // A socket file left behind by a reader that has gone.
    const int s = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un a;
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    // The socket file stays on disk after close, with nothing reading from it.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(s);
    // A file that exists but has no reader gives ECONNREFUSED, not ENOENT.
    EXPECT_FALSE(channel.openLocal(path, error));
    EXPECT_EQ(error, ECONNREFUSED);

    // A new reader replaces the stale file.
    DatagramReceiver receiver;
    std::string problem;
    // bindLocal succeeds even though the stale socket file is still at the path.
    ASSERT_TRUE(receiver.bindLocal(path, problem)) << problem;
    EXPECT_TRUE(channel.openLocal(path, error));
    EXPECT_EQ(channel.kind(), DatagramChannel::local);
}

TEST_F(ChannelFixture, ASecondReaderDoesNotTakeOverALiveSocket)
{
    DatagramReceiver first, second;
    std::string problem;
    ASSERT_TRUE(first.bindLocal(path, problem)) << problem;
    // The second bind is refused while the first reader is live, and problem names the path.
    EXPECT_FALSE(second.bindLocal(path, problem));
    EXPECT_EQ(problem, path + ": another reader is listening there");
}

TEST_F(ChannelFixture, ReaderRemovesItsSocketWhenClosed)
{
    {
        DatagramReceiver receiver;
        std::string problem;
        ASSERT_TRUE(receiver.bindLocal(path, problem)) << problem;
        EXPECT_EQ(access(path.c_str(), F_OK), 0);
    }
    // Destroying the receiver removed its socket file.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(ChannelFixture, TooLongAPathIsRefused)
{
    DatagramChannel channel;
    int error = 0;
    // 200 bytes is longer than sockaddr_un's sun_path can hold, so openLocal refuses the path with
    // ENAMETOOLONG.
    EXPECT_FALSE(channel.openLocal(std::string(200, 'a'), error));
    EXPECT_EQ(error, ENAMETOOLONG);
}

TEST_F(ChannelFixture, ReceiveTimesOut)
{
    DatagramReceiver receiver;
    std::string problem, datagram;
    ASSERT_TRUE(receiver.bindLocal(path, problem)) << problem;
    // Nothing was sent, so the 50 ms wait ends with timedOut, not with an error.
    EXPECT_EQ(receiver.receive(datagram, 50), DatagramReceiver::Receive::timedOut);
}

TEST(ChannelNames, MailslotFolderDefaults)
{
    {
        ScopedEnv a("VORN_MAILSLOT_DIR", "/x/slots");
        ScopedEnv b("XDG_RUNTIME_DIR", "/run/user/7");
        // A non-empty VORN_MAILSLOT_DIR wins over XDG_RUNTIME_DIR and is used without a mailslot
        // subfolder.
        EXPECT_EQ(localMailslotPath(), "/x/slots/zuzezo");
    }
    {
        ScopedEnv a("VORN_MAILSLOT_DIR", nullptr);
        ScopedEnv b("XDG_RUNTIME_DIR", "/run/user/7");
        // Without VORN_MAILSLOT_DIR, a mailslot folder under XDG_RUNTIME_DIR is used.
        EXPECT_EQ(localMailslotPath(), "/run/user/7/mailslot/zuzezo");
    }
    {
        ScopedEnv a("VORN_MAILSLOT_DIR", "");
        ScopedEnv b("XDG_RUNTIME_DIR", nullptr);
        // An empty VORN_MAILSLOT_DIR counts as unset, and with no XDG_RUNTIME_DIR the folder is
        // /tmp/mailslot.
        EXPECT_EQ(localMailslotPath(), "/tmp/mailslot/zuzezo");
    }
}

TEST(ChannelNames, BroadcastAddressDefaultsToLoopback)
{
    ScopedEnv a("VORN_BROADCAST", nullptr);
    sockaddr_in address;
    std::string text, problem;
    ASSERT_TRUE(broadcastAddress(address, text, problem)) << problem;
    // The text form and the formatted address agree.
    EXPECT_EQ(text, "127.0.0.1:29753");
    EXPECT_EQ(formatHostPort(address), "127.0.0.1:29753");
}

struct HostPortCase {
    const char* text;
    // The exact problem text expected, or nullptr when the text must be accepted.
    const char* problem;  // nullptr: accepted
};

// Makes gtest show the case's text in its output instead of raw bytes.
void PrintTo(const HostPortCase& c, std::ostream* os) { *os << c.text; }

class HostPortTest : public ::testing::TestWithParam<HostPortCase> {};

TEST_P(HostPortTest, ReadsNumericHostAndPort)
{
    sockaddr_in address;
    std::string problem;
    const bool ok = parseHostPort(GetParam().text, address, problem);
    if (!GetParam().problem) {
        ASSERT_TRUE(ok) << problem;
        // Accepted texts must come back unchanged from formatHostPort, so they are written in that
        // exact form.
        EXPECT_EQ(formatHostPort(address), GetParam().text);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(problem, GetParam().problem);
    }
}

// The ports 1 and 65535 at the two ends of the range are accepted; 0, 65536, an empty port,
// trailing letters and a sign are refused, as are a missing colon, an empty host and a part above
// 255.
INSTANTIATE_TEST_SUITE_P(
    Texts, HostPortTest,
    ::testing::Values(HostPortCase{"127.0.0.1:1", nullptr},
                      HostPortCase{"192.168.1.255:65535", nullptr},
                      HostPortCase{"127.0.0.1", "\"127.0.0.1\" is not host:port"},
                      HostPortCase{"127.0.0.1:", "\"\" is not a port number (1 ... 65535)"},
                      HostPortCase{"127.0.0.1:0", "\"0\" is not a port number (1 ... 65535)"},
                      HostPortCase{"127.0.0.1:65536", "\"65536\" is not a port number (1 ... 65535)"},
                      HostPortCase{"127.0.0.1:80x", "\"80x\" is not a port number (1 ... 65535)"},
                      HostPortCase{"127.0.0.1:-5", "\"-5\" is not a port number (1 ... 65535)"},
                      HostPortCase{"300.0.0.1:80", "\"300.0.0.1\" is not a numeric IPv4 address"},
                      HostPortCase{":80", "\"\" is not a numeric IPv4 address"}));

}  // namespace
