/*
 * Runs vorn-listen as a forked child with pipes on its output and checks what it prints: each
 * datagram from its local socket or from UDP, echoed raw and then decoded, plus the exit code and
 * error line for bad options or environment. Listener reads standard output line by line against a
 * deadline and drains it before reaping the child. ListenFixture makes a temporary folder in which
 * the program creates its socket folder, and removes the socket and folders afterwards.
 * freeUdpPort finds a loopback port by binding a probe to it.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "channel_names.h"
#include "datagram_channel.h"
#include "datagram_receiver.h"
#include "tracking_broadcaster.h"

namespace {

constexpr int generousMs = 20000;
using Clock = std::chrono::steady_clock;

// vorn-listen as a child process with its output on pipes.
class Listener {
public:
    Listener(const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::string>>& env)
    {
        int out[2], err[2];
        // Both pipes must exist before the fork, so failing to make them ends the test process at
        // once.
        if (pipe(out) != 0 || pipe(err) != 0)
            std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            // In the child the write ends become stdout and stderr and the read ends are closed.
            // The variables are set in the child only, before exec.
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            close(out[0]);
            close(err[0]);
            for (const auto& e : env)
                setenv(e.first.c_str(), e.second.c_str(), 1);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(VORN_LISTEN));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(VORN_LISTEN, argv.data());
            // If execv fails the child leaves with 127 through _exit, so it runs none of the exit
            // handlers it inherited.
            _exit(127);
        }
        // The parent closes its copies of the write ends, so a read sees end of output once the
        // child has closed them.
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Listener()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(err_);
    }

    // One line of standard output without its line end; false on time-out
    // or end of output.
    bool readLine(std::string& line)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(generousMs);
        for (;;) {
            // A full buffered line is returned first. Otherwise poll waits at most for the time
            // left until the deadline, and each read appends up to 4096 bytes.
            const std::size_t end = buffered_.find('\n');
            if (end != std::string::npos) {
                line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char chunk[4096];
            const ssize_t n = read(out_, chunk, sizeof chunk);
            // A read of zero means the child closed its output, so no further line can come.
            if (n <= 0)
                return false;
            buffered_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Waits for the end of the process: its exit status, or -1.
    int waitForExit()
    {
        std::string rest;
        // Drained lines are kept in extra_, so tests can check that nothing was printed beyond
        // what they read.
        while (readLine(rest))  // drain, so that the child never blocks on a full pipe
            extra_.push_back(rest);
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_)
            return -1;
        // pid_ is cleared once the child is reaped, so the destructor does not kill a process that
        // is gone. A killed or crashed child gives -1, like a failed waitpid.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string errorOutput()
    {
        std::string text;
        char chunk[4096];
        ssize_t n;
        // read blocks until the child closes stderr, so this returns only after the child ends;
        // the tests call it after waitForExit.
        while ((n = read(err_, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<std::size_t>(n));
        return text;
    }

    void signal(int number) { kill(pid_, number); }
    const std::vector<std::string>& extraLines() const { return extra_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string buffered_;
    std::vector<std::string> extra_;
};

struct ListenFixture : ::testing::Test {
    ListenFixture()
    {
        char pattern[] = "/tmp/vorn-listen-XXXXXX";
        dir = mkdtemp(pattern);
        // path is where the listener announces its socket: the slots folder plus a fixed name.
        slots = dir + "/slots";  // vorn-listen makes this folder itself
        path = slots + "/zuzezo";
    }
    ~ListenFixture() override
    {
        unlink(path.c_str());
        rmdir(slots.c_str());
        rmdir(dir.c_str());
    }
    std::string dir, slots, path;
};

unsigned short freeUdpPort()
{
    DatagramReceiver probe;
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string problem;
    // Port 0 on failure lets the caller assert before starting a listener.
    if (!probe.bindUdp(a, problem))
        return 0;
    return ntohs(probe.boundAddress().sin_port);
}

TEST_F(ListenFixture, PrintsEachLocalDatagramRawThenDecoded)
{
    Listener listener({"--count", "3"}, {{"VORN_MAILSLOT_DIR", slots}});
    std::string line;
    ASSERT_TRUE(listener.readLine(line));
    EXPECT_EQ(line, "listening on " + path);

    DatagramChannel channel;
    int error = 0;
    ASSERT_TRUE(channel.openLocal(path, error)) << error;
    TrackingBroadcaster broadcaster(channel);
    // Two tracking messages go through the broadcaster. A raw seven-byte datagram follows, with an
    // embedded zero and tab and no final zero byte.
    broadcaster.sendCalibrationTarget(3, 640, 480);
    broadcaster.sendTracking(640, 480, 0, 480, 2, 1.2f, 0);
    channel.sendMessage("7 1\0" "2\t3", 7);

    ASSERT_TRUE(listener.readLine(line));
    EXPECT_EQ(line, "1 0 0.219821 0 0 3 -> sequence=1 yaw=0 pitch=0.219821 emotion=0 "
                    "intensity=0 mode=3");
    ASSERT_TRUE(listener.readLine(line));
    EXPECT_EQ(line, "2 -1.00394 0.335883 2 1.2 0 -> sequence=2 yaw=-1.00394 pitch=0.335883 "
                    "emotion=2 intensity=1.2 mode=0");
    ASSERT_TRUE(listener.readLine(line));
    // Non-printing bytes are echoed as \x escapes, and the datagram is reported malformed because
    // it lacks a final zero byte.
    EXPECT_EQ(line, "7 1\\x002\\x093 -> malformed (7 bytes): does not end in a zero byte");

    EXPECT_EQ(listener.waitForExit(), 0);
    EXPECT_TRUE(listener.extraLines().empty());
    // After its count of three the listener exits with 0 and removes its socket file.
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "the socket must be removed";
}

TEST_F(ListenFixture, ListensOnUdpWhenAsked)
{
    const unsigned short port = freeUdpPort();
    ASSERT_NE(port, 0);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    Listener listener({"--udp", "--count", "1"}, {{"VORN_BROADCAST", address}});
    std::string line;
    ASSERT_TRUE(listener.readLine(line));
    EXPECT_EQ(line, "listening on udp " + address);

    sockaddr_in to;
    std::string problem;
    ASSERT_TRUE(parseHostPort(address, to, problem)) << problem;
    DatagramChannel channel;
    int error = 0;
    ASSERT_TRUE(channel.openBroadcast(to, error)) << error;
    // A temporary broadcaster sends one tracking message over UDP to the listener's port.
    TrackingBroadcaster(channel).sendTracking(640, 480, 480, 240, 9, 0.0f, 0);
    ASSERT_TRUE(listener.readLine(line));
    EXPECT_EQ(line, "1 0.374241 0 9 0 0 -> sequence=1 yaw=0.374241 pitch=0 emotion=9 "
                    "intensity=0 mode=0");
    EXPECT_EQ(listener.waitForExit(), 0);
}

TEST_F(ListenFixture, StopsCleanlyOnTerminate)
{
    Listener listener({}, {{"VORN_MAILSLOT_DIR", slots}});
    std::string line;
    ASSERT_TRUE(listener.readLine(line));
    // SIGTERM ends the listener with status 0, and its socket is removed as on a normal end.
    listener.signal(SIGTERM);
    EXPECT_EQ(listener.waitForExit(), 0);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(ListenFixture, RefusesToShareALiveSocket)
{
    Listener first({}, {{"VORN_MAILSLOT_DIR", slots}});
    std::string line;
    ASSERT_TRUE(first.readLine(line));
    Listener second({}, {{"VORN_MAILSLOT_DIR", slots}});
    // A second listener on the same folder finds a live socket, prints one error line and exits
    // with 1.
    EXPECT_EQ(second.waitForExit(), 1);
    EXPECT_EQ(second.errorOutput(), "vorn-listen: " + path + ": another reader is listening there\n");
}

struct BadCall {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string error;
};

// PrintTo makes gtest show a parameter by its name instead of its bytes.
void PrintTo(const BadCall& c, std::ostream* os) { *os << c.name; }

class ListenBadCallTest : public ::testing::TestWithParam<BadCall> {};

TEST_P(ListenBadCallTest, PrintsOneLineAndExitsWithOne)
{
    Listener listener(GetParam().args, GetParam().env);
    EXPECT_EQ(listener.waitForExit(), 1);
    EXPECT_EQ(listener.errorOutput(), GetParam().error);
    EXPECT_TRUE(listener.extraLines().empty());
}

// Every option error ends with this usage text. The environment errors below do not.
const std::string usageTail = " (usage: vorn-listen [--udp] [--count N])\n";

// The last argument names each generated case after its BadCall name.
INSTANTIATE_TEST_SUITE_P(
    Calls, ListenBadCallTest,
    ::testing::Values(
        BadCall{"ZeroCount", {"--count", "0"}, {},
                std::string("vorn-listen: --count needs a whole number from 1 up, got \"0\"") + usageTail},
        BadCall{"MissingCount", {"--count"}, {},
                std::string("vorn-listen: --count needs a whole number from 1 up, got \"\"") + usageTail},
        BadCall{"NegativeCount", {"--count", "-3"}, {},
                std::string("vorn-listen: --count needs a whole number from 1 up, got \"-3\"") + usageTail},
        BadCall{"UnknownOption", {"--frames", "3"}, {},
                std::string("vorn-listen: unknown option \"--frames\"") + usageTail},
        BadCall{"BadBroadcastAddress", {"--udp"}, {{"VORN_BROADCAST", "127.0.0.1:http"}},
                "vorn-listen: VORN_BROADCAST: \"http\" is not a port number (1 ... 65535)\n"},
        BadCall{"FolderInAMissingFolder", {}, {{"VORN_MAILSLOT_DIR", "/nonexistent-vorn/slots"}},
                "vorn-listen: /nonexistent-vorn/slots: No such file or directory\n"}),
    [](const ::testing::TestParamInfo<BadCall>& i) { return std::string(i.param.name); });

}  // namespace
